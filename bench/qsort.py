# SPDX-License-Identifier: GPL-3.0-or-later
# Quicksort with list comprehensions, slices and +: the same as qsort.tvr.
import sys
sys.setrecursionlimit(100000)
n = 100000
def qs(t):
    if len(t) <= 1:
        return t
    p = t[0]
    r = t[1:]
    return qs([x for x in r if x < p]) + [p] + qs([x for x in r if x >= p])
x = 1
t = []
for i in range(n):
    x = (x * 75 + 74) % 65537
    t.append(x)
s = qs(t)
print(len(s), s[0], s[n // 2 - 1], s[n - 1])
