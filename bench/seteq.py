# SPDX-License-Identifier: GPL-3.0-or-later
# Equality of two equal sets built in different orders: the same as seteq.tvr.
n = 200000
a = {i for i in range(1, n + 1)}
b = {n + 1 - i for i in range(1, n + 1)}
c = 0
for k in range(20):
    if a == b:
        c = c + 1
print(len(a), c)
