# SPDX-License-Identifier: GPL-3.0-or-later
# Recursive Fibonacci numbers: the same as fib.tvr.
def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)
print(fib(27))
