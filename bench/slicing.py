# SPDX-License-Identifier: GPL-3.0-or-later
# Slices of a long string: the same as slicing.tvr.
n = 200000
s = "abcdefghij" * 10000
c = 0
for i in range(1, n + 1):
    k = i * 7 % 99000
    t = s[k:k + 200]
    c = c + len(t)
print(c)
