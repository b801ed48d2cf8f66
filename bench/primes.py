# SPDX-License-Identifier: GPL-3.0-or-later
# Primes below 6000 by a comprehension with all(): the same as primes.tvr.
ps = [p for p in range(2, 6001) if all(p % d != 0 for d in range(2, p))]
print(len(ps), ps[-1])
