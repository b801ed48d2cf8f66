# SPDX-License-Identifier: GPL-3.0-or-later
# A set of integers and membership tests: the same as setmember.tvr.
n = 300000
s = {i * 3 for i in range(1, n + 1)}
c = 0
for k in range(1, n + 1):
    if k in s:
        c = c + 1
print(len(s), c)
