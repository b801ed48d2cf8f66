# SPDX-License-Identifier: GPL-3.0-or-later
# The transitive closure of a relation held as a set of pairs: the same as relclosure.tvr.
n = 3000
r = {(i, i + 1) for i in range(1, n + 1) if i % 30 != 0}
grow, rounds = True, 0
while grow:
    img = {}
    for (x, y) in r:
        img.setdefault(x, set()).add(y)
    s = r | {(x, z) for (x, y) in r for z in img.get(y, ())}
    grow = len(s) > len(r)
    r = s
    rounds += 1
print(len(r), rounds)
