#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Set expressions over integers and strings, run by tavro with sorted set printing and
compared with what Python's sets and sorted() give. Usage: python_sets.py TAVRO [SEED]"""
import random
import re
import subprocess
import sys
import tempfile

CASES = 400


class Om:
    pass


OM = Om()


def key(v):
    # The printing order: numbers first, then strings by their characters.
    return (0, v, "") if isinstance(v, int) else (1, 0, v)


def show(v):
    if v is OM:
        return "OM"
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, str):
        return '"' + v + '"'
    if isinstance(v, frozenset):
        return "{" + ", ".join(show(e) for e in sorted(v, key=key)) + "}"
    if isinstance(v, list):
        return "[" + ", ".join(show(e) for e in v) + "]"
    raise TypeError(v)


class Gen:
    def __init__(self, rnd):
        self.r = rnd

    def integer(self):
        if self.r.random() < 0.15:
            return self.r.choice([10**12, -(10**12), 16383, 16384, -16384]) + self.r.randint(-2, 2)
        return self.r.randint(-12, 12)

    def string(self):
        return "".join(self.r.choice("abcd") for _ in range(self.r.randint(1, 2)))

    def element(self, kind):
        if kind == "int" or (kind == "mix" and self.r.random() < 0.5):
            return self.integer()
        return self.string()

    def literal(self, kind):
        elems = [self.element(kind) for _ in range(self.r.randint(0, 6))]
        text = "{" + ", ".join(show(e) for e in elems) + "}"
        return text, frozenset(elems)

    def set_expr(self, kind, depth=0):
        """A set expression of the given element kind, as (tavro text, Python value)."""
        if depth >= 3 or self.r.random() < 0.3:
            return self.literal(kind)
        choice = self.r.randrange(7 if kind == "int" else 5)
        a, va = self.set_expr(kind, depth + 1)
        if choice < 3:
            b, vb = self.set_expr(kind, depth + 1)
            op, v = [("+", va | vb), ("*", va & vb), ("-", va - vb)][choice]
            return f"({a} {op} {b})", v
        if choice == 3:
            x = self.element(kind)
            return f"({a} with {show(x)})", va | {x}
        if choice == 4:
            x = self.r.choice(sorted(va, key=key)) if va and self.r.random() < 0.7 else self.element(kind)
            return f"({a} less {show(x)})", va - {x}
        v = f"x{depth}"  # formers nested in a source bind names of their own
        if choice == 5:
            k = self.r.randint(-10, 10)
            return f"{{{v} : {v} in {a} : {v} > {k}}}", frozenset(x for x in va if x > k)
        return f"{{2 * {v} + 1 : {v} in {a}}}", frozenset(2 * x + 1 for x in va)

    def case(self):
        kind = self.r.choice(["int", "str", "mix"])
        a, va = self.set_expr(kind)
        pick = self.r.randrange(10)
        if pick < 3:
            return a, va
        if pick == 3:
            return f"#{a}", len(va)
        if pick == 4:
            x = self.r.choice(sorted(va, key=key)) if va and self.r.random() < 0.5 else self.element(kind)
            return f"{show(x)} in {a}", x in va
        b, vb = self.set_expr(kind)
        if pick == 5:
            return f"{a} subset {b}", va <= vb
        if pick == 6:
            return f"{a} = {b}", va == vb
        if pick == 7:
            return f"{a} /= {a}", False
        if kind != "int":
            return f"{b} notin {{{a}}}", vb != va
        if pick == 8:
            return f"0 %+ {a}", sum(va)
        lo, hi = self.r.randint(-15, 0), self.r.randint(0, 15)
        return f"[x : x in [{lo}..{hi}] : x in {a}]", sorted(x for x in va if lo <= x <= hi)


def main():
    tavro = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 20240611
    gen = Gen(random.Random(seed))
    cases = [gen.case() for _ in range(CASES)]
    with tempfile.NamedTemporaryFile("w", suffix=".tvr", delete=False) as f:
        f.write("!setrandom off\n")
        for text, _ in cases:
            f.write(text + ";\n")
        program = f.name
    out = subprocess.run([tavro, program], stdin=subprocess.DEVNULL, capture_output=True,
                         text=True, timeout=120).stdout
    # Line breaks of the printer are not part of the comparison; strings hold no blanks.
    results = re.sub(r"\s+", "", out).split(";")
    failures = 0
    for i, (text, value) in enumerate(cases):
        want = re.sub(r"\s+", "", show(value))
        got = results[i] if i < len(results) else "<missing>"
        if got != want:
            failures += 1
            print(f"case {i + 1}: {text}\n  python: {want}\n  tavro:  {got}")
            if failures >= 10:
                break
    if failures:
        print(f"program kept in {program}")
        return 1
    print(f"{len(cases)} set expressions agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
