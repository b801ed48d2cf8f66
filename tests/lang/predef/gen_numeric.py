#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Differential test of the numeric functions: writes a TAVRO script that applies abs,
floor, ceil, fix, sgn, max, min, num, den, sqrt and every function of reals to generated
small and big integers, rationals and reals, runs the interpreter on it and compares its
console text with what Python's integers, fractions and math module give. Reals are
compared as printed, at the initial precision and at 15 significant digits.

The number model (conversion to a real, the order, literals) is the one of
tests/lang/numbers/gen_diff.py. A function whose body still reports "<name> is not
available yet" is left out, and named in the summary.

usage: gen_numeric.py TAVRO [--seed N] [--keep DIR]
Exit status 0 on agreement, 1 on the first disagreement (which is shown)."""

import argparse
import math
import os
import random
import subprocess
import sys
import tempfile
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "numbers"))
import gen_diff as model  # noqa: E402
from gen_diff import OM, Fault  # noqa: E402

BASE = model.BASE


# ---------------------------------------------------------------------------------------
# The functions, as the interpreter computes them

def is_real(v):
    return type(v) is float


def whole(v, kind):
    """fix, floor and ceil: integers unchanged, reals through the library, then truncated;
    rationals by floor division."""
    if model.is_int(v):
        return v
    if is_real(v):
        if not math.isfinite(v):
            raise Fault("Floating point error")
        return int({"fix": v, "floor": math.floor(v), "ceil": math.ceil(v)}[kind])
    return {"fix": math.trunc, "floor": math.floor, "ceil": math.ceil}[kind](v)


def sgn(v):
    if is_real(v):
        return 1.0 if v > 0 else -1.0 if v < 0 else 0.0
    return (v > 0) - (v < 0)


def num(v):
    return OM if is_real(v) else Fraction(v).numerator


def den(v):
    return OM if is_real(v) else Fraction(v).denominator


def real_arg(v):
    d = model.to_double(v)
    if not math.isfinite(d):
        raise Fault("Floating point error")
    return d


def real_value(f, x):
    """A library function's result; an overflow or a result that is not a number is the
    arithmetic fault."""
    try:
        r = f(x)
    except (OverflowError, ValueError):
        raise Fault("Arithmetic error")
    if not math.isfinite(r):
        raise Fault("Arithmetic error")
    return r


def always(x):
    return True


REAL_FUNCTIONS = {
    # name: (domain, value)
    "exp": (always, math.exp),
    "sin": (always, math.sin),
    "cos": (always, math.cos),
    "tan": (always, math.tan),
    "atan": (always, math.atan),
    "sinh": (always, math.sinh),
    "cosh": (always, math.cosh),
    "tanh": (always, math.tanh),
    "asinh": (always, math.asinh),
    "sqrt": (lambda x: x >= 0, math.sqrt),
    "ln": (lambda x: x > 0, math.log),
    "log": (lambda x: x > 0, math.log10),
    "asin": (lambda x: -1 <= x <= 1, math.asin),
    "acos": (lambda x: -1 <= x <= 1, math.acos),
    "sec": (lambda x: math.cos(x) != 0, lambda x: 1 / math.cos(x)),
    "csc": (lambda x: math.sin(x) != 0, lambda x: 1 / math.sin(x)),
    "cot": (lambda x: math.tan(x) != 0, lambda x: 1 / math.tan(x)),
    "asec": (lambda x: x < -1 or x > 1, lambda x: math.acos(1 / x)),
    "acsc": (lambda x: x < -1 or x > 1, lambda x: math.asin(1 / x)),
    "acot": (always, lambda x: math.acos(0.0) if x == 0 else math.atan(1 / x)),
    "acosh": (lambda x: x >= 1, math.acosh),
    "atanh": (lambda x: -1 < x < 1, math.atanh),
}


def real_function(name):
    domain, f = REAL_FUNCTIONS[name]

    def apply(v):
        x = real_arg(v)
        return real_value(f, x) if domain(x) else OM
    return apply


UNARY = {
    "abs": abs,
    "sgn": sgn,
    "fix": lambda v: whole(v, "fix"),
    "floor": lambda v: whole(v, "floor"),
    "ceil": lambda v: whole(v, "ceil"),
    "num": num,
    "den": den,
}
UNARY.update((name, real_function(name)) for name in REAL_FUNCTIONS)

BINARY = {
    "max": lambda a, b: b if model.less(a, b) else a,
    "min": lambda a, b: a if model.less(a, b) else b,
}


# ---------------------------------------------------------------------------------------
# Printing at a precision

def text(v, prec):
    if is_real(v):
        return model.real_text(v, prec)
    return model.text(v)


def printed(v, prec):
    t, out = text(v, prec), []
    while len(t) > model.MAX_LINE:
        out.append(t[:model.MAX_LINE] + "\\\n")
        t = t[model.MAX_LINE:]
    return "".join(out) + t + ";\n"


def case(s, line, f, prec):
    try:
        out = printed(f(), prec)
    except Fault as e:
        out = "\n*** %s\n\n!Error: %s\n" % (line, e.args[0])
    s.raw(line, out)


# ---------------------------------------------------------------------------------------
# Operands

def int_source(n):
    """An integer literal, or an expression where a literal would be a token too long."""
    if abs(n) < 10 ** 300:
        return model.signed_literal(n)
    q, r = divmod(abs(n), 10 ** 300)
    return "%s(%s * 10 ** 300 + %s)" % ("-" if n < 0 else "", int_source(q), model.literal(r))


def source_of(v):
    if is_real(v):
        if math.isinf(v):
            return "-1.0e999" if v < 0 else "1.0e999"
        return ("-" if math.copysign(1, v) < 0 else "") + model.real_literal(abs(v))
    if isinstance(v, Fraction):
        return "%s / %s" % (int_source(v.numerator), int_source(v.denominator))
    return int_source(v)


def operands(rng):
    ints = [0, 1, -1, 2, -2, 3, 7, -10, 100, 12345, -12345, 16383, -16383, 16384, -16384,
            16385, -16385, BASE ** 2, -(BASE ** 2) + 1, 10 ** 20, -(10 ** 20), 10 ** 100,
            10 ** 300, -(10 ** 308), 10 ** 309, 2 ** 1024 - 1, -(10 ** 400)]
    ints += [rng.randrange(-16383, 16384) for _ in range(12)]
    for k in (2, 3, 5, 10, 40):
        for sign in (1, -1):
            ints.append(sign * rng.randrange(BASE ** (k - 1), BASE ** k))
    rats = [Fraction(1, 2), Fraction(-1, 2), Fraction(1, 3), Fraction(-1, 3), Fraction(-7, 2),
            Fraction(7, 2), Fraction(22, 7), Fraction(-355, 113), Fraction(1, 16384),
            Fraction(16383, 16384), Fraction(-16385, 16384), Fraction(10 ** 30, 7),
            Fraction(2 ** 100 + 1, 3), Fraction(-(2 ** 100 + 1), 3), Fraction(1, 10 ** 40),
            Fraction(10 ** 400 + 1, 10 ** 399), Fraction(-(10 ** 300), 3)]
    for _ in range(12):
        p = rng.randrange(-10 ** rng.randrange(1, 40), 10 ** rng.randrange(1, 40))
        q = rng.randrange(2, 10 ** rng.randrange(1, 30))
        if Fraction(p, q).denominator != 1:
            rats.append(Fraction(p, q))
    reals = list(model.REALS) + [
        -0.0, -0.5, 1.5, -1.5, 1.0000000000000002, -0.9999999999999999, 0.1, -0.1, 2.0,
        -2.0, 10.0, 709.0, 710.0, -745.0, -746.0, 1.0e-320, 1.7e308, -1.7e308, 1.0e-5,
        3.141592653589793, 1.5707963267948966, -1.5707963267948966, 20.0, 1.0e16]
    # No infinities: a literal beyond the range of reals is refused (robust/real_literal_range).
    for _ in range(20):
        reals.append(rng.uniform(-10, 10))
    for _ in range(10):
        reals.append(rng.uniform(-1, 1))
    for _ in range(15):
        reals.append(rng.choice((1, -1)) * 10 ** rng.uniform(-300, 300))
    return ints + rats + reals


# ---------------------------------------------------------------------------------------
# The script

def missing_functions(tavro):
    """The functions whose bodies are still stubs."""
    names = list(UNARY) + list(BINARY)
    probe = "".join("%s(%s);\n" % (n, "1, 2" if n in BINARY else "1") for n in names)
    work = tempfile.mkdtemp(prefix="tavro_probe_")
    path = os.path.join(work, "probe.tvr")
    with open(path, "w") as f:
        f.write(probe)
    with open(os.devnull) as null:
        proc = subprocess.run([tavro, path], stdin=null, capture_output=True, timeout=60)
    os.remove(path)
    os.rmdir(work)
    out = proc.stdout.decode("latin-1")
    return [n for n in names if "!Error: %s is not available yet" % n in out]


def build(s, rng, skip):
    s.mode(True)
    values = operands(rng)
    for i, v in enumerate(values):
        s.raw("v%d := %s;" % (i, source_of(v)))
    # Pairs for max and min: every kind against every kind, equal values of different
    # kinds included.
    pairs = values[::3] + [1, 1.0, Fraction(1, 2), 0.5, 16384, 16384.0, 0.0, -0.0]
    for i, v in enumerate(pairs):
        s.raw("w%d := %s;" % (i, source_of(v)))
    unary = [n for n in UNARY if n not in skip]
    binary = [n for n in BINARY if n not in skip]
    for prec in (3, -14):
        if prec != 3:
            s.raw("precision(%d);" % prec, "3;\n")
        for f in unary:
            for i, v in enumerate(values):
                case(s, "print %s(v%d);" % (f, i), lambda f=f, v=v: UNARY[f](v), prec)
        for f in binary:
            for i, a in enumerate(pairs):
                for j in range(i % 3, len(pairs), 3):
                    case(s, "print %s(w%d, w%d);" % (f, i, j),
                         lambda f=f, a=a, b=pairs[j]: BINARY[f](a, b), prec)
    s.mode(False)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tavro")
    ap.add_argument("--seed", type=int, default=1994)
    ap.add_argument("--keep")
    args = ap.parse_args()
    if hasattr(sys, "set_int_max_str_digits"):
        sys.set_int_max_str_digits(0)
    skip = missing_functions(args.tavro)
    if skip:
        print("not available yet, left out: %s" % ", ".join(skip))
    s = model.Script()
    build(s, random.Random(args.seed), skip)
    return model.run(args.tavro, s, args.keep)


if __name__ == "__main__":
    sys.exit(main())
