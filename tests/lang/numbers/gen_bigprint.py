#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes bigprint.out: the digits of 1000!, 2 ** 100000 and -(100!) from Python, laid out
as the value printer does it. print: the text (sign included) goes through the line
buffer, which at 75 characters without a space appends a backslash and breaks, so every
full line holds 75 characters and a backslash and the value ends with ";". printf with the
default precision 50 of a bignum: a break after every 49 digits, none after the last."""
import math
import sys

if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)


def printed(text, width=75):
    lines = [text[i:i + width] for i in range(0, len(text), width)]
    return "\\\n".join(lines) + ";\n"


def printf_field(text, prec=50):
    n = prec - 1
    return "\\\n".join(text[i:i + n] for i in range(0, len(text), n))


out = printed(str(math.factorial(1000)))
out += printed(str(2 ** 100000))
out += printf_field(str(math.factorial(1000))) + "\n"
out += printed(str(-math.factorial(100)))
out += "\n"  # the end of input
with open(sys.argv[1] if len(sys.argv) > 1 else "bigprint.out", "w") as f:
    f.write(out)
