# SPDX-License-Identifier: GPL-3.0-or-later
# Decimal output of long integers: the same values as bigprint.tvr.
import sys

if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)
r = 1
for i in range(2, 10001):
    r *= i
print(r)
print(2 ** 1000000)
