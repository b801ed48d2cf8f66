# SPDX-License-Identifier: GPL-3.0-or-later
# A set of 200000 integers built and searched: the same as setsearch.tvr.
s = {i * 3 for i in range(1, 200001)}
print(len(s))
c = 0
for k in range(1, 200001):
    if k in s:
        c = c + 1
print(c)
