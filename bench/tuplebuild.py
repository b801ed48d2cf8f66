# SPDX-License-Identifier: GPL-3.0-or-later
# Tuples of 100000 elements built by assignment and by a comprehension: as tuplebuild.tvr.
n = 100000
t = []
for i in range(1, n + 1):
    t.append(i)
print(len(t), t[n - 1])
u = [i * 2 for i in range(1, n + 1)]
print(len(u), u[n - 1])
