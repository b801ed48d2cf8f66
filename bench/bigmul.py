# SPDX-License-Identifier: GPL-3.0-or-later
# The product of two numbers of a million decimal digits: the same as bigmul.tvr.
x = 3 ** 2095903
y = 7 ** 1183294
z = x * y
print(z % 1000000007)
