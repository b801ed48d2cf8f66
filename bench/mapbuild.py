# SPDX-License-Identifier: GPL-3.0-or-later
# A map built by m[i] = v: the same as mapbuild.tvr.
n = 200000
m = {}
for i in range(1, n + 1):
    m[i] = i * i
print(len(m), m[n])
