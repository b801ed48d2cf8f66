# SPDX-License-Identifier: GPL-3.0-or-later
# The harmonic number H(2000) as an exact fraction: the same as harmonic.tvr.
from fractions import Fraction

h = Fraction(0)
for i in range(1, 2001):
    h = h + Fraction(1, i)
print(h)
