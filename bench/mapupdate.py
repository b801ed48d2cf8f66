# SPDX-License-Identifier: GPL-3.0-or-later
# m[k] = m[k] + 1: the same as mapupdate.tvr.
n = 200000
m = {k: 0 for k in range(1000)}
for i in range(1, n + 1):
    k = i * 7 % 1000
    m[k] = m[k] + 1
print(len(m), m[0], m[999])
