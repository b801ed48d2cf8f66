# SPDX-License-Identifier: GPL-3.0-or-later
# The power set of a 16-element set as a set of frozensets: the same as powerset.tvr.
s = set(range(1, 17))
p = {frozenset()}
for x in s:
    p = p | {y | {x} for y in p}
print(len(p), len({y for y in p if len(y) == 8}))
