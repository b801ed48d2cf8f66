# SPDX-License-Identifier: GPL-3.0-or-later
# The primes by set difference: the same as sieve.tvr.
n = 300000
s = set(range(2, n + 1))
p = 2
while p * p <= n:
    if p in s:
        s = s - set(range(p * p, n + 1, p))
    p = p + 1
print(len(s))
