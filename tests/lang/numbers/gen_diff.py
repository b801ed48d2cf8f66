#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Differential test of the numbers: writes a TAVRO script of several thousand cases
(integer, bignum, rational and real arithmetic, powers, division and printing; with
--compare the relational operators instead), runs the interpreter on it and compares its
console text with what Python's integers and fractions give.

usage: gen_diff.py TAVRO [--compare] [--seed N] [--keep DIR]
Exit status 0 on agreement, 1 on the first disagreement (which is shown)."""

import argparse
import math
import os
import random
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

BASE = 16384
MAX_LINE = 75  # the printer's initial line length
OM = object()


class Fault(Exception):
    """An error report of the interpreter: the message after "!Error: "."""


# ---------------------------------------------------------------------------------------
# The interpreter's number model

def is_int(v):
    return type(v) is int


def is_real(v):
    return type(v) is float


def rat(v):
    """A normalised rational result: an integral one is the integer."""
    v = Fraction(v)
    return v.numerator if v.denominator == 1 else v


def digits_of(n):
    n, out = abs(n), []
    while n:
        out.append(n & (BASE - 1))
        n >>= 14
    return out


def big_double(n):
    """Integer to double as the interpreter does it: from the top digit down."""
    f = 0.0
    for d in reversed(digits_of(n)):
        f = d + f * 16384.0
    return -f if n < 0 else f


def to_double(v):
    if is_real(v):
        return v
    if is_int(v):
        return big_double(v)
    return big_double(v.numerator) / big_double(v.denominator)


def real_of(v):
    d = to_double(v)
    if not math.isfinite(d):
        raise Fault("Floating point error")
    return d


def real_result(d):
    if not math.isfinite(d):
        raise Fault("Floating point error")
    return d


def sum_(a, b, add):
    if is_real(a) or is_real(b):
        x, y = real_of(a), real_of(b)
        return real_result(x + y if add else x - y)
    return rat(Fraction(a) + Fraction(b)) if add else rat(Fraction(a) - Fraction(b))


def times(a, b):
    if is_real(a) or is_real(b):
        return real_result(real_of(a) * real_of(b))
    return rat(Fraction(a) * Fraction(b))


def real_divide(a, b):
    x, y = real_of(a), real_of(b)
    if y == 0.0:
        raise Fault("Divide by zero")
    return real_result(x / y)


def slash(a, b, rational):
    if is_real(a) or is_real(b):
        return real_divide(a, b)
    if is_int(a) and is_int(b) and not rational:
        return real_divide(a, b)
    if b == 0:
        raise Fault("Divide by zero")
    return rat(Fraction(a) / Fraction(b))


def div(a, b):
    if b == 0:
        raise Fault("Divide by zero")
    return (1 if b > 0 else -1) * (a // abs(b))


def mod(a, b):
    return a % abs(b)


def real_power(a, b, real_exponent):
    x = real_of(a)
    if x < 0 and real_exponent:
        return OM
    y = real_of(b)
    if x == 0 and y <= 0:
        return OM
    try:
        r = math.pow(x, y)
    except OverflowError:
        raise Fault("Arithmetic error")
    if not math.isfinite(r):
        raise Fault("Arithmetic error")
    return r


def power(a, b, rational):
    if is_int(a) and is_int(b):
        if a == 0 and b <= 0:
            return OM
        r = a ** abs(b)
        if b >= 0:
            return r
        if rational:
            return rat(Fraction(1, r))
        return real_result(1.0 / real_of(r))
    if is_real(b) or (is_real(a) and is_int(b)):
        return real_power(a, b, is_real(b))
    if isinstance(b, Fraction):
        return real_power(a, b, True)
    if -16383 <= b <= 16383:
        return rat(Fraction(a) ** b)
    raise Fault("rat ** bignum not yet available")


def by_double(v):
    """Whether a real compares with v through v's double: an integer that converts exactly,
    a rational whose parts are finite doubles with a normal quotient; else exactly."""
    if is_int(v):
        return abs(big_double(v)) <= 2.0 ** 53
    n, d = big_double(v.numerator), big_double(v.denominator)
    return math.isfinite(n) and math.isfinite(d) and abs(n / d) >= sys.float_info.min


def equal(a, b):
    if is_real(a) and is_real(b):
        return a == b
    if is_real(a):
        a, b = b, a
    if is_real(b):
        if is_int(a):
            return float(a) == b if -16383 <= a <= 16383 else a == int(b)
        return b == to_double(a) if by_double(a) else Fraction(b) == a
    return type(a) is type(b) and a == b


def less(a, b):
    if is_real(a) and is_real(b):
        return a < b
    if is_real(a) or is_real(b):
        if by_double(b if is_real(a) else a):
            return to_double(a) < to_double(b)
    return Fraction(a) < Fraction(b)


# ---------------------------------------------------------------------------------------
# Printing

def real_text(x, prec=3):
    a = abs(x)
    fixed = prec >= 0 and (0.001 <= a < 1000000 or a == 0)
    return ("%.*f" if fixed else "%.*e") % (abs(prec), x)


def text(v):
    if v is OM:
        return "OM"
    if type(v) is bool:
        return "true" if v else "false"
    if is_int(v):
        return str(v)
    if isinstance(v, Fraction):
        return "%d/%d" % (v.numerator, v.denominator)
    return real_text(v)


def printed(v):
    """One printed value at the start of a line: a text without spaces or brackets is cut
    into lines of MAX_LINE characters, each ended by a backslash."""
    t, out = text(v), []
    while len(t) > MAX_LINE:
        out.append(t[:MAX_LINE] + "\\\n")
        t = t[MAX_LINE:]
    return "".join(out) + t + ";\n"


def literal(n):
    """Source text of a non-negative integer, split by continuations to keep lines short."""
    s = str(n)
    return "\\\n".join(s[i:i + 150] for i in range(0, len(s), 150))


def real_literal(x):
    s = repr(x)
    if "e" in s and "." not in s.split("e")[0]:
        m, e = s.split("e")
        s = m + ".0e" + e
    if "e" not in s and "." not in s:
        s += ".0"
    return s


# ---------------------------------------------------------------------------------------
# Operands

def large_ints(rng):
    out = []
    for k in (2, 3, 4, 5, 8, 13, 21, 40, 70, 90):
        out += [BASE ** k - 1, BASE ** k, BASE ** k + 1, (BASE - 1) * BASE ** (k - 1)]
    for _ in range(30):
        k = rng.choice((3, 4, 6, 9, 15, 27, 45, 80))
        out.append(rng.randrange(BASE ** (k - 1), BASE ** k))
    # Digits mostly zero, or mostly 16383, with a few random ones.
    for _ in range(10):
        k = rng.randrange(3, 40)
        d = [rng.choice((0, 0, 0, BASE - 1, rng.randrange(BASE))) for _ in range(k - 1)]
        d.append(rng.randrange(1, BASE))
        out.append(sum(x * BASE ** i for i, x in enumerate(d)))
    return out


SMALL = [0, 1, 2, 3, 7, 10, 100, 128, 1000, 9999, 12345, -1, -2, -7, -100, -12345]
BOUNDARY = [16383, -16383, 16384, -16384, 16385, -16385, 8191, 8192, -8192, 32767, 32768,
            -32768, 2 * BASE, 3 * BASE, -5 * BASE, 16383 * BASE, BASE ** 2 - 1, BASE ** 2,
            -(BASE ** 2), BASE ** 2 + 1, BASE ** 3 - 1, BASE ** 3, 2 ** 31 - 1, 2 ** 31,
            -(2 ** 31), 2 ** 32 + 1, 2 ** 63, -(2 ** 64), BASE ** 4 + 16383]
REALS = [0.0, 1.0, -1.0, 0.5, 2.25, -3.75, 3.14159, 0.001, 0.0009999, 999999.9, 1000000.0,
         -1234567.0, 1.0e20, -2.5e-7, 6.02e23, 1.0e300, 1.0e-300, 16384.5, -16384.5,
         16383.0, 123456789.125]


class Script:
    def __init__(self):
        self.cases = []  # (source lines, expected console text)
        self.rational = False

    def raw(self, line, expected=""):
        self.cases.append((line, expected))

    def mode(self, rational):
        if rational != self.rational:
            self.raw("!rational " + ("on" if rational else "off"))
            self.rational = rational

    def print(self, exprs, values):
        """print e1, e2, ...; every value its own line. values are thunks: the first fault
        replaces the whole statement's output by the error report."""
        line = "print " + ", ".join(exprs) + ";"
        try:
            out = "".join(printed(v()) for v in values)
        except Fault as f:
            out = "\n*** %s\n\n!Error: %s\n" % (line, f.args[0])
        self.raw(line, out)


def signed_literal(n):
    return ("-" if n < 0 else "") + literal(abs(n))


def assign(s, name, source):
    s.raw("%s := %s;" % (name, source))


def build_arithmetic(s, rng):
    ints = SMALL + BOUNDARY + large_ints(rng)
    names = {}
    for i, n in enumerate(ints):
        names[i] = "a%d" % i
        assign(s, names[i], signed_literal(n))
    for i, n in enumerate(ints):
        s.print([names[i], "-" + names[i]], [lambda n=n: n, lambda n=n: -n])

    # Sums, differences, products, quotients and remainders of every pair.
    for i, a in enumerate(ints):
        for j, b in enumerate(ints):
            x, y = names[i], names[j]
            s.print(["%s + %s" % (x, y), "%s - %s" % (x, y), "%s * %s" % (x, y)],
                    [lambda a=a, b=b: a + b, lambda a=a, b=b: a - b, lambda a=a, b=b: a * b])
            if b != 0:
                s.print(["%s div %s" % (x, y), "%s mod %s" % (x, y)],
                        [lambda a=a, b=b: div(a, b), lambda a=a, b=b: mod(a, b)])

    # Long division on dividends made to be hard: q * b + r with r at its extremes.
    for k in range(250):
        lb = rng.choice((1, 2, 2, 3, 5, 8, 20, 40))
        top = rng.choice((1, 2, 8191, 8192, 16382, 16383, rng.randrange(1, BASE)))
        low = [rng.choice((0, 16383, rng.randrange(BASE))) for _ in range(lb - 1)]
        b = top * BASE ** (lb - 1) + sum(d * BASE ** i for i, d in enumerate(low))
        q = rng.randrange(1, BASE ** rng.choice((1, 2, 5, 20, 40)))
        r = rng.choice((0, 1, b - 1, rng.randrange(b)))
        a = q * b + r
        if k % 4 == 1:
            a = -a
        if k % 3 == 2:
            b = -b
        assign(s, "t", signed_literal(a))
        assign(s, "u", signed_literal(b))
        s.print(["t div u", "t mod u", "t * u"],
                [lambda a=a, b=b: div(a, b), lambda a=a, b=b: mod(a, b), lambda a=a, b=b: a * b])

    # Long products: lengths from a few digits to a hundred, balanced and unbalanced, and
    # powers that square long numbers.
    for k in range(60):
        la, lb = rng.choice((30, 31, 32, 33, 60, 94)), rng.choice((1, 2, 20, 31, 32, 33, 65, 94))
        a = rng.randrange(BASE ** (la - 1), BASE ** la)
        b = rng.randrange(BASE ** (lb - 1), BASE ** lb) * rng.choice((1, -1))
        if k % 5 == 0:
            a = BASE ** la - 1
        assign(s, "t", signed_literal(a))
        assign(s, "u", signed_literal(b))
        s.print(["t * u", "(t * t) * (u * t - 1)", "t ** 3 * u ** 2", "(t * t * t) div (u * u)"],
                [lambda a=a, b=b: a * b, lambda a=a, b=b: (a * a) * (b * a - 1),
                 lambda a=a, b=b: a ** 3 * b ** 2, lambda a=a, b=b: div(a ** 3, b * b)])

    # Very long products, seen through a remainder.
    for x, y, m in ((3, 20000, 1000000007), (7, 9000, 998244353), (16383, 1500, 2 ** 61 - 1),
                    (2, 77777, 10 ** 40 + 7)):
        s.print(["(%d ** %d * %d ** %d + 1) mod %s" % (x, y, x + 2, y // 3, literal(m))],
                [lambda x=x, y=y, m=m: (x ** y * (x + 2) ** (y // 3) + 1) % m])

    # Division by zero in every integer form.
    for i in (0, 3, 17, 20, len(SMALL) + len(BOUNDARY) + 5):
        s.print(["%s div 0" % names[i]], [lambda a=ints[i]: div(a, 0)])
        s.print(["%s / 0" % names[i]], [lambda a=ints[i]: slash(a, 0, False)])


def thresholds():
    """The sizes from which the interpreter hands its arithmetic to GMP, as src/data/mp.cpp
    sets them, so that the cases below follow a change of them."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "..", "..", "src", "data", "mp.cpp")) as f:
        source = f.read()
    start = source.index("MP_Thresholds mp_thresholds")
    text = source[start:source.index("};", start)]
    return {k: int(v) for k, v in re.findall(r"\.(\w+) = (\d+)", text)}


def source_of(n):
    """Source text of any integer: a literal, or one built from literals of 300 characters
    (a token holds at most 400)."""
    text = str(abs(n))
    if len(text) <= 390:
        return signed_literal(n)
    head, rest = text[:len(text) % 300 or 300], text[len(text) % 300 or 300:]
    src = head
    for i in range(0, len(rest), 300):
        src = "(%s * 10 ** 300 + %s)" % (src, literal(int(rest[i:i + 300])))
    return ("-" if n < 0 else "") + src


def digits_number(rng, n, kind):
    """A magnitude of exactly n base-16384 digits: random, all 16383, or a power of two."""
    if kind == 1:
        return BASE ** n - 1
    if kind == 2:
        return BASE ** (n - 1) << rng.randrange(14)
    return rng.randrange(BASE ** (n - 1), BASE ** n)


def build_thresholds(s, rng):
    """Operands on both sides of every size from which GMP does the work: the own routines
    below, GMP above, the same results."""
    t = thresholds()
    kinds = (0, 0, 1, 2)
    # Products: the shorter factor around its threshold, the digit products around theirs.
    ts, tw = t["times_shorter"], t["times_work"]
    for m in sorted({max(ts - 1, 1), ts, ts + 1, 2 * ts, 8, 9}):
        w = -(-tw // m)
        for n in sorted({max(w - 1, m), max(w, m), max(w + 1, m), 50 * m}):
            for kind in kinds:
                a, b = digits_number(rng, n, kind), digits_number(rng, m, kinds[(kind + 1) % 4])
                if kind == 3:
                    b = -b
                assign(s, "t", source_of(a))
                assign(s, "u", source_of(b))
                s.print(["t * u", "u * t", "t * t"],
                        [lambda a=a, b=b: a * b, lambda a=a, b=b: b * a, lambda a=a: a * a])
    # Divisions: quotients around their threshold, under divisors short and long.
    td = t["divide"]
    for d in (1, 2, 3, 8, 50):
        for k in sorted({max(td - 2, 1), max(td - 1, 1), td, td + 1, 40}):
            for kind in kinds:
                a, b = digits_number(rng, d + k - 1, kind), digits_number(rng, d, (kind + 2) % 3)
                for sa, sb in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
                    assign(s, "t", source_of(sa * a))
                    assign(s, "u", source_of(sb * b))
                    s.print(["t div u", "t mod u"],
                            [lambda a=sa * a, b=sb * b: div(a, b),
                             lambda a=sa * a, b=sb * b: mod(a, b)])
    # Rationals: parts around the gcd's threshold, a zero numerator, common factors with
    # powers of two, negative denominators.
    s.mode(True)
    tg = t["gcd"]
    for m in sorted({max(tg - 1, 1), tg, tg + 1, 3, 30}):
        for n in sorted({m, m + 1, 3 * m}):
            for kind in kinds:
                g = digits_number(rng, rng.randrange(1, 4), (kind + 2) % 3)
                p, q = digits_number(rng, n, kind), digits_number(rng, m, (kind + 1) % 3)
                for num, den in ((p * g, q * g), (q * g, -p * g), (-p * q, q), (0, -q),
                                 (p * q * g, q * g)):
                    assign(s, "t", source_of(num))
                    assign(s, "u", source_of(den))
                    s.print(["t / u", "u / t" if num else "t / u"],
                            [lambda a=num, b=den: slash(a, b, True),
                             lambda a=num, b=den: slash(b, a, True) if a else slash(a, b, True)])
    s.mode(False)
    # Decimal output of numbers around its threshold, and decimal literals around theirs.
    tp, tr = t["print"], t["read"]
    for n in sorted({max(tp - 1, 1), tp, tp + 1}):
        for v in (BASE ** n - 1, BASE ** n, 10 ** len(str(BASE ** n)) - 1,
                  10 ** (len(str(BASE ** n)) - 1), rng.randrange(BASE ** (n - 1), BASE ** n)):
            assign(s, "t", source_of(v))
            s.print(["t", "-t"], [lambda v=v: v, lambda v=v: -v])
    for n in sorted({max(tr - 1, 1), tr, tr + 1}):
        for v in (10 ** n - 1, 10 ** (n - 1), rng.randrange(10 ** (n - 1), 10 ** n)):
            s.print([str(v), "0000" + str(v)], [lambda v=v: v, lambda v=v: v])
    # Beyond 32767 digits, the 16-bit count of a block.
    assign(s, "t", "3 ** 200000")
    s.print(["(t * t) mod 1000000007", "(t * t) div 3 ** 399990", "t * t = 3 ** 400000"],
            [lambda: pow(3, 400000, 1000000007), lambda: 59049, lambda: True])
    s.print(["2 ** 460000 + 1"], [lambda: 2 ** 460000 + 1])


def build_powers(s, rng):
    bases = [0, 1, -1, 2, -2, 3, -3, 7, 10, -10, 127, 16383, 16384, -16384, 16385,
             12345678901234567890, -(BASE ** 3 + 1)]
    exps = list(range(0, 21)) + [31, 32, 63, 64, 100, 127, 128, 1000]
    for rational in (False, True):
        s.mode(rational)
        assign(s, "t", "0")
        for b in bases:
            assign(s, "t", signed_literal(b))
            for e in exps + [-1, -2, -3, -7, -20, -64]:
                if abs(b) > 20 and abs(e) > 100:
                    continue
                src = "t ** %d" % e if e >= 0 else "t ** (%d)" % e
                s.print([src], [lambda b=b, e=e: power(b, e, rational)])
    s.mode(False)
    # Exponents that are bignums.
    for b, e in ((2, 16384), (3, 16385), (-2, 16385), (-2, 16386), (1, 2 ** 40), (-1, 2 ** 40),
                 (-1, 2 ** 40 + 1), (0, 2 ** 40), (0, -(2 ** 40)), (16384, 4000),
                 (2, -2000), (1, -(2 ** 40))):
        assign(s, "t", signed_literal(b))
        assign(s, "u", signed_literal(e))
        s.print(["t ** u"], [lambda b=b, e=e: power(b, e, False)])


def build_rationals(s, rng):
    s.mode(True)
    pairs = [(1, 2), (-1, 2), (2, 3), (-7, 3), (6, -4), (22, 7), (1, 16383), (16383, 16384),
             (-16384, 3), (1, BASE ** 2), (BASE ** 3 + 1, BASE ** 2 - 1), (10 ** 30, 7 ** 20),
             (-(3 ** 50), 2 ** 70), (5, 1), (-12, 4), (0, 9), (2 ** 100 - 1, 2 ** 100 + 1)]
    for _ in range(10):
        pairs.append((rng.randrange(-10 ** rng.randrange(1, 60), 10 ** 40),
                      rng.randrange(1, 10 ** rng.randrange(1, 40))))
    vals = []
    for i, (p, q) in enumerate(pairs):
        assign(s, "p", signed_literal(p))
        assign(s, "q", signed_literal(q))
        assign(s, "r%d" % i, "p / q")
        vals.append(rat(Fraction(p, q)))
    names = ["r%d" % i for i in range(len(vals))]
    # Integers meet rationals too.
    for n, lit in ((3, "3"), (-16384, "-16384"), (BASE ** 3, literal(BASE ** 3))):
        names.append("(%s)" % lit)
        vals.append(n)
    for i, v in enumerate(vals):
        s.print([names[i]], [lambda v=v: v])
    for i, a in enumerate(vals):
        for j, b in enumerate(vals):
            x, y = names[i], names[j]
            s.print(["%s + %s" % (x, y), "%s - %s" % (x, y), "%s * %s" % (x, y)],
                    [lambda a=a, b=b: rat(Fraction(a) + b), lambda a=a, b=b: rat(Fraction(a) - b),
                     lambda a=a, b=b: rat(Fraction(a) * b)])
            s.print(["%s / %s" % (x, y)], [lambda a=a, b=b: slash(a, b, True)])
    for i, v in enumerate(vals[:20]):
        for e in (0, 1, 2, 3, 5, -1, -2, -5):
            s.print(["%s ** (%d)" % (names[i], e)], [lambda v=v, e=e: power(v, e, True)])
    assign(s, "u", literal(BASE))
    s.print(["r0 ** u"], [lambda: power(Fraction(1, 2), BASE, True)])
    s.print(["r0 / 0"], [lambda: slash(Fraction(1, 2), 0, True)])
    s.mode(False)
    return names, vals


def build_reals(s, rng, rat_names, rat_vals):
    reals = REALS
    for i, x in enumerate(reals):
        assign(s, "f%d" % i, real_literal(x))
        s.print(["f%d" % i], [lambda x=x: x])
    ints = [0, 1, -3, 16383, 16384, -16385, BASE ** 3 + 7, 10 ** 40, -(10 ** 200), 2 ** 1030]
    for k, n in enumerate(ints):
        assign(s, "b%d" % k, signed_literal(n))
    others = [("b%d" % k, n) for k, n in enumerate(ints)]
    others += list(zip(rat_names[:12], rat_vals[:12]))
    others += [("f%d" % i, x) for i, x in enumerate(reals)]
    ops = (("+", lambda a, b: sum_(a, b, True)), ("-", lambda a, b: sum_(a, b, False)),
           ("*", times), ("/", lambda a, b: slash(a, b, False)),
           ("**", lambda a, b: power(a, b, False)))
    for i, x in enumerate(reals):
        for name, v in others:
            for sym, f in ops:
                for src, a, b in (("f%d %s %s" % (i, sym, name), x, v),
                                  ("%s %s f%d" % (name, sym, i), v, x)):
                    if sym == "**" and isinstance(a, Fraction) and isinstance(b, Fraction):
                        continue  # rational ** rational is a bad-arguments report
                    s.print([src], [lambda f=f, a=a, b=b: f(a, b)])
    # Integer quotients are reals outside rational mode.
    for i, a in enumerate(ints):
        for j, b in enumerate(ints):
            s.print(["b%d / b%d" % (i, j)], [lambda a=a, b=b: slash(a, b, False)])
    s.print(["2.0 ** 10000.0"], [lambda: power(2.0, 10000.0, False)])


def build_compare(s, rng):
    s.mode(True)
    vals = [0, 1, -1, 3, 16383, 16384, -16384, 16385, BASE ** 3, -(BASE ** 3), 10 ** 40,
            Fraction(1, 2), Fraction(-1, 2), Fraction(7, 3), Fraction(16384 * 3 + 1, 3),
            Fraction(10 ** 40 + 1, 10 ** 40), Fraction(-(2 ** 80), 3),
            0.0, 0.5, -0.5, 1.0, 3.0, 2.3333333333333335, 16384.0, 16384.5, -16384.5,
            16385.25, 1.0e40, -1.0e40, float(BASE ** 3), 1.0e300,
            # beyond the reals and where a double rounds: compared exactly
            2 ** 60 + 1, float(2 ** 60), 2 ** 1100, -(2 ** 1100), Fraction(2 ** 1100 + 1, 2 ** 1099),
            Fraction(-(3 ** 700), 2 ** 1100), Fraction(1, 2 ** 1074), 2.0, 2.0 ** -1074, -1.0e-300]
    names = []
    for i, v in enumerate(vals):
        if isinstance(v, Fraction):
            src = "%s / %s" % (signed_literal(v.numerator), literal(v.denominator))
        elif is_real(v):
            src = ("-" if v < 0 else "") + real_literal(abs(v))
        else:
            src = signed_literal(v)
        assign(s, "c%d" % i, src)
        names.append("c%d" % i)
    for i, a in enumerate(vals):
        for j, b in enumerate(vals):
            x, y = names[i], names[j]
            s.print(["%s = %s" % (x, y), "%s /= %s" % (x, y), "%s < %s" % (x, y),
                     "%s <= %s" % (x, y), "%s > %s" % (x, y), "%s >= %s" % (x, y)],
                    [lambda a=a, b=b: equal(a, b), lambda a=a, b=b: not equal(a, b),
                     lambda a=a, b=b: less(a, b), lambda a=a, b=b: not less(b, a),
                     lambda a=a, b=b: less(b, a), lambda a=a, b=b: not less(a, b)])
    s.mode(False)


# ---------------------------------------------------------------------------------------
# Running and comparing

def run(tavro, script, keep):
    source = "".join(line + "\n" for line, _ in script.cases)
    expected = "".join(out for _, out in script.cases) + "\n"  # the end of input
    work = keep or tempfile.mkdtemp(prefix="tavro_diff_")
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, "diff.tvr")
    with open(path, "w") as f:
        f.write(source)
    if keep:
        with open(os.path.join(work, "diff.out"), "w") as f:
            f.write(expected)
    with open(os.devnull) as null:
        proc = subprocess.run([tavro, path], stdin=null, capture_output=True, timeout=600)
    if not keep:
        os.remove(path)
        os.rmdir(work)
    actual = proc.stdout.decode("latin-1") + proc.stderr.decode("latin-1")
    # The model knows no file: the place line before each report goes.
    actual = re.sub(r"(?m)^" + re.escape(path) + r":[0-9]+:\n", "", actual)
    if actual == expected:
        print("%d cases agree" % len(script.cases))
        return 0
    at = 0
    for line, out in script.cases:
        if actual[at:at + len(out)] != out:
            print("first disagreement at the statement:\n%s" % line)
            print("expected:\n%s" % out)
            print("actual:\n%s" % actual[at:at + len(out) + 200])
            return 1
        at += len(out)
    print("the output differs after the last case:\n%r" % actual[at:at + 400])
    return 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tavro")
    ap.add_argument("--compare", action="store_true")
    ap.add_argument("--seed", type=int, default=1994)
    ap.add_argument("--keep")
    args = ap.parse_args()
    if hasattr(sys, "set_int_max_str_digits"):
        sys.set_int_max_str_digits(0)
    rng = random.Random(args.seed)
    s = Script()
    if args.compare:
        build_compare(s, rng)
    else:
        build_arithmetic(s, rng)
        build_thresholds(s, random.Random(args.seed + 1))
        build_powers(s, rng)
        names, vals = build_rationals(s, rng)
        build_reals(s, rng, names, vals)
    return run(args.tavro, s, args.keep)


if __name__ == "__main__":
    sys.exit(main())
