# SPDX-License-Identifier: GPL-3.0-or-later
# A set built one element at a time: the same as setbuild.tvr.
n = 200000
s = set()
for i in range(1, n + 1):
    s.add(i * 7 % 1000003)
print(len(s))
