# SPDX-License-Identifier: GPL-3.0-or-later
# A map built by assignment and applied in a loop: the same as maplookup.tvr.
f = {}
for i in range(1, 2001):
    f[i] = i * i
s = 0
for k in range(1, 101):
    for x in range(1, 2001):
        s = s + f[x]
print(s)
