# SPDX-License-Identifier: GPL-3.0-or-later
# The transitive closure of a relation on 200 points: the same as closure.tvr.
n = 200
succ = {}
for i in range(1, n + 1):
    b = (i - 1) // 25 * 25
    succ[i] = {b + i % 25 + 1, b + (i + 6) % 25 + 1}
reach = dict(succ)
while any(k not in reach[i] for i in range(1, n + 1) for j in reach[i] for k in reach[j]):
    for i in range(1, n + 1):
        reach[i] = reach[i].union(*[reach[j] for j in reach[i]])
print(sum(len(reach[i]) for i in range(1, n + 1)))
print(len({i for i in range(1, n + 1)
           if all((j in reach[i]) == ((j - 1) // 25 == (i - 1) // 25) for j in range(1, n + 1))}))
print(any(i not in reach[i] for i in range(1, n + 1)))
