#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Random, syntactically valid TAVRO programs that mix values of every kind with every
operator, selection, selector assignment, iterator, former, quantifier and print form.

Each program is a sequence of top-level statements, so a run-time error ends one statement
and the next one runs; the last statement prints a sentinel line, whose absence means the
run stopped early. `python3 gen_data.py SEED` writes one program to standard output.
"""
import random
import sys

SENTINEL = "END-OF-FUZZ-PROGRAM"

SMALL = ["0", "1", "2", "3", "7", "10", "16382", "16383", "(-16383)", "(-1)", "(-2)", "100",
         "255", "127", "32767", "65535", "(-7)"]
BIG = ["16384", "(-16384)", "(16383 + 1)", "(-16383 - 1)", "32768", "65536", "2147483647",
       "2147483648", "4294967296", "(2 ** 28)", "(2 ** 29)", "(2 ** 30)", "(2 ** 31)",
       "(2 ** 32)", "(2 ** 62)", "(2 ** 64)", "(2 ** 100)", "(-(2 ** 100))", "(3 ** 200)",
       "268435455", "268435456", "(16384 * 16384)", "(16384 * 16384 - 1)",
       "123456789012345678901234567890", "(10 ** 50)", "(2 ** 1000)"]
REAL = ["0.0", "1.5", "(-2.5)", "3.0", "(-3.0)", "0.1", "1.0e300", "1.0e-300", "1.0e308",
        "(-1.0e308)", "4.9e-324", "16384.0", "16384.5", "(-16384.5)", "1.0e20", "0.5",
        "2.2250738585072014e-308", "123456.789"]
RAT = ["(1/3)", "(2/3)", "(-1/2)", "((2 ** 100)/3)", "(1/(2 ** 70))", "(16385/2)",
       "(7/16384)", "((10 ** 30 + 1)/(10 ** 20))"]
STR = ['""', '"a"', '"b"', '"ab"', '"abc"', '"xyz"', '"a\\nb"', '"\\q\\\\"', '"\\t\\b\\f\\r"',
       '"\\001\\177\\377"', '"\\200z"', "'it\"s'", '"hello world"', '"16383"', '"{[1, 2]}"',
       '"' + "x" * 120 + '"', '"OM"']
MISC = ["om", "true", "false", "newat", "abs", "max", "is_set", "arb", "domain"]
BINOPS = ["+", "-", "*", "/", "mod", "div", "**", "with", "less", "=", "/=", "<", ">", "<=",
          ">=", "in", "notin", "subset", "and", "or", "impl", "iff", "?", "@"]
INSOPS = ["+", "-", "*", "/", "mod", "div", "**", "with", "less", "=", "/=", "<", ">", "<=",
          ">=", "in", "notin", "subset", "and", "or", "impl"]
VARS = ["v%d" % i for i in range(8)]
# Called with any arguments; fib, ack and deep only with small ones (their cost explodes).
FUNCS = ["fact", "add", "adder", "twice", "ev", "od", "idf", "opt2", "pr"]

PRELUDE = """\
fact := func(n); if n <= 0 then return 1; end; return n * fact(n - 1); end;
fib := func(n); if n < 2 then return n; end; return fib(n - 1) + fib(n - 2); end;
add := func(a, b); return a + b; end;
adder := func(k); return func(x); return x + k; end; end;
twice := func(g, x); return g(g(x)); end;
ev := func(n); if n = 0 then return true; end; return od(n - 1); end;
od := func(n); if n = 0 then return false; end; return ev(n - 1); end;
idf := :x -> x:;
opt2 := func(a opt b); return [a, b]; end;
pr := proc(x); print x; end;
deep := func(n); local r; r := []; for i in [1..n] do r := [r]; end; return r; end;
ack := func(m, n); if m = 0 then return n + 1; elseif n = 0 then return ack(m - 1, 1);
  else return ack(m - 1, ack(m, n - 1)); end; end;
"""


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.tmp = 0

    def pick(self, seq):
        return self.r.choice(seq)

    def chance(self, p):
        return self.r.random() < p

    def fresh(self, base="i"):
        self.tmp += 1
        return "%s%d" % (base, self.tmp)

    # ---- values ----------------------------------------------------------------------
    def scalar(self):
        table = [SMALL, SMALL, BIG, REAL, RAT, STR, MISC, VARS, VARS]
        return self.pick(self.pick(table))

    def integer(self):
        return self.pick(SMALL + SMALL + BIG)

    def index(self):
        k = self.r.random()
        if k < 0.6:
            return str(self.r.randint(-1, 6))
        if k < 0.8:
            return self.pick(["16383", "16384", "32767", "32768", "65536", "(2 ** 31)",
                              "(2 ** 31 - 1)", "(-(2 ** 31))", "(2 ** 32 + 1)", "20000",
                              "100000"])
        return self.expr(1)

    def collection(self, d):
        k = self.r.randint(0, 13)
        n = self.r.randint(0, 4)
        items = lambda: ", ".join(self.expr(d - 1) for _ in range(n))
        if k == 0:
            return "[%s]" % items()
        if k == 1:
            return "{%s}" % items()
        if k == 2:
            return "{%s}" % ", ".join("[%s, %s]" % (self.expr(d - 1), self.expr(d - 1))
                                       for _ in range(n))
        if k == 3:
            return "(%s@[%s])" % (self.pick(["0", "(-3)", "5", "16383", "(-16383)", "2"]), items())
        if k == 4:
            lo = self.pick(["1", "16380", "(-16386)", "(2 ** 100)", "(-5)", "0"])
            return "[%s .. %s + %d]" % (lo, lo, self.r.randint(-2, 8))
        if k == 5:
            lo = self.pick(["1", "16379", "(2 ** 64)", "(1/2)", "0.0", "(-16385)"])
            step = self.pick(["1", "2", "(1/3)", "(-1)", "0", "20000", "0.25", "(2 ** 40)"])
            return "{%s, %s + %s .. %s + %d}" % (lo, lo, step, lo, self.r.randint(-3, 12))
        if k == 6:
            return '["%s" .. "%s"]' % (self.pick(["a", "~", " ", "\\001", "\\177", "\\q"]),
                                        self.pick(["e", "z", "~", "\\377", "\\200"]))
        if k == 7:
            return "[%s, %s, om, %s]" % (self.expr(d - 1), "om", self.expr(d - 1))
        if k == 8:
            return self.former(d)
        if k == 9:
            return self.pick(['"abcdef"', "[1, 2, 3, 4, 5]", "{1, 2, 3}", "(0@[om, 1, om, 2])",
                              "{[1, 2], [1, 3], [2, 4]}", "{[[1, 2], 3], [[1, 2], 4]}",
                              "{{1}, {1, {2}}, {}}", "[[1, [2, [3]]], {om}]"])
        if k == 10:
            return "{%s}" % ", ".join("[%s, %s]" % (self.scalar(), self.collection(d - 1))
                                       for _ in range(n))
        if k == 11:
            return "deep(%d)" % self.r.randint(0, 40)
        if k == 12:
            return "[%s : %s in [1 .. %d]]" % (self.expr(d - 1), self.fresh("q"),
                                               self.r.randint(0, 30))
        return "(%s * %s)" % (self.pick(['"ab"', "[1, om, 2]", "[]", '""', "[om]"]),
                              self.pick(["0", "3", "(-1)", "100", "16383", "(2 ** 20)"]))

    def former(self, d):
        x = self.fresh("x")
        body = self.expr(d - 1, [x])
        it, names = self.iterator(d - 1, x)
        cond = ""
        if self.chance(0.5):
            cond = " | " + self.expr(d - 1, names)
        open_, close = self.pick([("[", "]"), ("{", "}")])
        return "%s%s : %s%s%s" % (open_, self.expr(d - 1, names) if self.chance(0.5) else body,
                                   it, cond, close)

    def iterator(self, d, x=None):
        """One or two simple iterators; returns (text, bound names)."""
        x = x or self.fresh("x")
        names = [x]
        k = self.r.randint(0, 9)
        if k <= 3:
            text = "%s in %s" % (x, self.source(d))
        elif k == 4:
            y = self.fresh("y")
            names.append(y)
            text = "%s = %s(%s)" % (y, self.pick(VARS), x)
        elif k == 5:
            y = self.fresh("y")
            names.append(y)
            text = "%s = %s{%s}" % (y, self.pick(VARS), x)
        elif k == 6:
            a, b = self.fresh("a"), self.fresh("b")
            names += [a, b]
            text = "[%s, %s] in %s" % (a, self.pick([b, "~", "[%s, ~]" % b]), self.source(d))
        elif k == 7:
            lo = self.pick(["1", "16381", "(2 ** 70)", "(-16385)", "(1/3)", "0.0", '"a"',
                            "(-2)", "1.0e300", "(0 - 16383)"])
            nx = self.pick(["", ", %s + 1" % lo, ", %s + (1/7)" % lo, ", %s + 0.5" % lo,
                            ", %s - 1" % lo, ", %s + 20000" % lo, ", %s" % lo])
            text = "%s in [%s%s .. %s + %d]" % (x, lo, nx, lo, self.r.randint(-3, 9))
            if '"' in lo:
                text = '%s in ["a" .. "%s"]' % (x, self.pick("adz"))
        elif k == 8:
            text = "%s in %s" % (x, self.collection(d))
        else:
            y = self.fresh("y")
            names.append(y)
            text = "%s in %s, %s in %s" % (x, self.source(d), y, self.source(d))
        return text, names

    def source(self, d):
        if self.chance(0.5):
            return self.pick(VARS)
        return self.collection(max(d, 1))

    def expr(self, d, names=()):
        if d <= 0 or self.chance(0.25):
            if names and self.chance(0.5):
                return self.pick(list(names))
            return self.scalar()
        k = self.r.randint(0, 27)
        e = lambda: self.expr(d - 1, names)
        if k <= 6:
            return "(%s %s %s)" % (e(), self.pick(BINOPS), e())
        if k == 7:
            return "(-%s)" % e()
        if k == 8:
            return "(#%s)" % e()
        if k == 9:
            return "(not %s)" % e()
        if k == 10:
            return self.collection(d)
        if k == 11:
            return "%s(%s)" % (self.sel_base(d, names), self.index())
        if k == 12:
            return "%s{%s}" % (self.sel_base(d, names), e())
        if k == 13:
            lo = self.pick(["", self.index()])
            hi = self.pick(["", self.index()])
            if lo == "" and hi == "":
                lo = "1"
            return "%s(%s..%s)" % (self.sel_base(d, names), lo, hi)
        if k == 14:
            op = self.pick(INSOPS + ["add", ".add", "(add)", ".(twice)"])
            start = e() + " " if self.chance(0.5) else ""
            return "(%s%%%s %s)" % (start, op, e())
        if k == 15:
            q = self.pick(["exists", "forall", "choose"])
            it, nm = self.iterator(d - 1)
            return "(%s %s | %s)" % (q, it, self.expr(d - 1, list(names) + nm))
        if k == 16:
            a = self.fresh("w")
            return "(%s where %s := %s; end)" % (self.expr(d - 1, list(names) + [a]), a, e())
        if k == 17:
            return "(if %s then %s else %s end)" % (e(), e(), e())
        if k == 18:
            f = self.pick(FUNCS)
            return "%s(%s)" % (f, ", ".join(e() for _ in range(self.r.randint(0, 3))))
        if k == 19:
            return "(%s .add %s)" % (e(), e())
        if k == 20:
            return "adder(%s)(%s)" % (e(), e())
        if k == 21:
            return "(func(z); return %s; end)" % self.expr(d - 1, list(names) + ["z"])
        if k == 22:
            return "(:z -> %s:)" % self.expr(d - 1, list(names) + ["z"])
        if k == 23:
            return '@("v", %s)' % self.pick(["0", "1", "7", "1.5", '"x"', "16384"])
        if k == 24:
            return "(%s @ %s)" % (self.pick(["0", "(-2)", "16383", "(2 ** 20)", e()]), e())
        if k == 25:
            return "twice(%s, %s)" % (self.pick(["idf", "adder(1)", "(:t -> [t]:)",
                                                 "(:t -> {t}:)", "fact", "pr"]), e())
        if k == 26:
            arg = self.pick(["5", "0", "(-1)", "20", "1.5", "(2 ** 100)", "(1/2)", '"a"', "om",
                             "[1]", "100", "2000", "16383", "1.0e300"])
            if self.chance(0.3):
                return self.pick(["fib(%d)", "ack(2, %d)", "deep(%d)"]) % self.r.randint(-1, 12)
            return "%s(%s)" % (self.pick(["fact", "ev", "od"]), arg)
        return self.scalar()

    def sel_base(self, d, names):
        if self.chance(0.6):
            return self.pick(VARS + list(names))
        return "(%s)" % self.expr(d - 1, names)

    # ---- statements ------------------------------------------------------------------
    def lhs(self):
        v = self.pick(VARS)
        sels = []
        for _ in range(self.r.choice([0, 1, 1, 1, 2, 2, 3])):
            k = self.r.randint(0, 3)
            if k == 0:
                sels.append("(%s)" % self.index())
            elif k == 1:
                sels.append("{%s}" % self.expr(1))
            elif k == 2:
                lo = self.pick(["", "1", "2", "0", self.index()])
                hi = self.pick(["1", "3", "0", self.index()] + (["", ""] if lo else []))
                sels.append("(%s..%s)" % (lo, hi))
            else:
                sels.append("(%s)" % self.expr(1))
        return v + "".join(sels)

    def stmt(self, d):
        k = self.r.randint(0, 21)
        if k <= 3:
            return "%s := %s;" % (self.lhs(), self.expr(d))
        if k <= 6:
            return "%s;" % self.expr(d)
        if k == 7:
            return "print %s;" % ", ".join(self.expr(d) for _ in range(self.r.randint(1, 3)))
        if k == 8:
            fmt = self.pick(["", " : 5", " : -8", " : 8.02", " : -12.03", " : om", " : [3, \",\"]",
                             " : \"x\"", " : 0", " : [\"<\", 2, \">\"]", " : 10.0", " : 200"])
            return "printf %s%s;" % (self.expr(d), fmt)
        if k == 9:
            return "take %s %s %s;" % (self.lhs(), self.pick(["from", "fromb", "frome"]),
                                       self.lhs())
        if k == 10:
            it, names = self.iterator(d)
            body = self.body(d, names)
            return "for %s do %s end;" % (it, body)
        if k == 11:
            c = self.fresh("c")
            return "%s := 0; while %s < %d do %s := %s + 1; %s end;" % (
                c, c, self.r.randint(0, 20), c, c, self.body(d, [c]))
        if k == 12:
            return "if %s then %s elseif %s then %s else %s end;" % (
                self.expr(d), self.body(d, []), self.expr(d), self.body(d, []),
                self.body(d, []))
        if k == 13:
            return "[%s, %s] := %s;" % (self.pick(VARS), self.pick(VARS), self.expr(d))
        if k == 14:
            return "%s := %s;" % (self.pick(VARS), self.collection(d))
        if k == 15:
            return "%s := %s;" % (self.pick(VARS), self.scalar())
        if k == 16:
            f = self.pick(VARS)
            return "%s := func(p); %s return %s; end; %s(%s);" % (
                f, self.body(d, ["p"]), self.expr(d, ["p"]), f, self.expr(1))
        if k == 17:
            return "write %s, %s; writeln %s;" % (self.expr(d), self.expr(d), self.expr(d))
        if k == 18:
            return "%s := [%s];" % (self.pick(VARS), ", ".join(self.expr(d) for _ in range(3)))
        if k in (19, 20):
            return self.invariant(d)
        return "%s := %s;" % (self.lhs(), self.expr(d))

    def set_expr(self, d):
        k = self.r.randint(0, 4)
        if k == 0:
            return "{%s}" % ", ".join(self.expr(d - 1) for _ in range(self.r.randint(0, 6)))
        if k == 1:
            lo = self.r.randint(-20, 20)
            return "{%s : i in [%d .. %d]}" % (self.pick(["i", "i * i", "[i mod 5, i]", "i / 4",
                                                         "{i mod 3}", '"ab" * (i mod 4)', "-i",
                                                         "i + 16380", "i * 1.5"]),
                                               lo, lo + self.r.randint(0, 120))
        if k == 2:
            return self.pick(VARS)
        return self.collection(d)

    def invariant(self, d):
        """One statement that prints INVARIANT-FAIL when a law of the values is broken; an
        error anywhere in it abandons the whole check."""
        return "if true then %s end;" % self.law(d)

    def law(self, d):
        fail = 'print "INVARIANT-FAIL %s";'
        a, b = self.fresh("A"), self.fresh("B")
        k = self.r.randint(0, 8)
        if k == 0:
            x, y = self.expr(d), self.expr(d)
            law = "#{%s, %s} = (if %s = %s then 1 else 2 end)" % (a, b, a, b)
            return "if not (%s where %s := %s; %s := %s; end) then %s end;" % (
                law, a, x, b, y, fail % "hash-eq")
        if k in (1, 2):
            law = self.pick(["#(%(a)s + %(b)s) = #%(a)s + #%(b)s - #(%(a)s * %(b)s)",
                             "(%(a)s - %(b)s) * %(b)s = {}", "%(a)s subset (%(a)s + %(b)s)",
                             "(%(a)s * %(b)s) subset %(b)s", "%(a)s + %(b)s = %(b)s + %(a)s",
                             "(%(a)s - %(b)s) + (%(a)s * %(b)s) = %(a)s",
                             "forall x in %(a)s | x in (%(a)s + %(b)s)",
                             "#{x : x in %(a)s} = #%(a)s", "{x : x in %(a)s} = %(a)s"])
            law = law % {"a": a, "b": b}
            # s + {}: only sets get past it.
            sa, sb = self.set_expr(d), self.set_expr(d)
            return "%s := (%s) + {}; %s := (%s) + {}; if not (%s) then %s end;" % (
                a, sa, b, sb, law, fail % "sets")
        # Values are bound once: a function literal or newat evaluated twice differs.
        x, key = self.fresh("X"), self.fresh("K")
        if k == 3:
            w, i = self.fresh("w"), self.pick(["1", "2", "3", "7", "20000", "16384", "(2 ** 20)"])
            items = ", ".join(self.expr(d - 1) for _ in range(self.r.randint(0, 4)))
            return "%s := %s; %s := [%s]; %s(%s) := %s; if %s(%s) /= %s then %s end;" % (
                x, self.expr(d), w, items, w, i, x, w, i, x, fail % "tuple-assign")
        if k == 4:
            w = self.fresh("w")
            pairs = ", ".join("[%s, %s]" % (self.expr(d - 1), self.expr(d - 1))
                              for _ in range(self.r.randint(0, 5)))
            return ("%s := %s; %s := %s; %s := {%s}; %s(%s) := %s; if %s /= om and "
                    "(%s(%s) /= %s or %s{%s} /= {%s}) then %s end;" % (
                        x, self.expr(d - 1), key, self.expr(d - 1), w, pairs, w, key, x, x,
                        w, key, x, w, key, x, fail % "map-assign"))
        if k == 5:
            w = self.fresh("w")
            return ("%s := %s; %s := %s; %s := %s; %s{%s} := %s; if %s /= om and %s{%s} /= %s "
                    "then %s end;" % (x, self.set_expr(d), key, self.expr(d - 1), w,
                                      self.set_expr(d), w, key, x, x, w, key, x,
                                      fail % "mmap-assign"))
        if k == 6:
            e = self.fresh("e")
            # a + {}: only a set gets past it, a tuple's from takes a component.
            return ("%s := (%s) + {}; if %s /= {} then take %s from %s; if %s in %s "
                    "or #%s + 1 /= #(%s with %s) then %s end; end;" % (
                        a, self.set_expr(d), a, e, a, e, a, a, a, e, fail % "from"))
        if k == 7:
            t, u = self.collection(d), self.collection(d)
            # t * 1: tuples and strings get past it, sets do not.
            return ("%s := %s * 1; %s := %s * 1; if not (#(%s + %s) = #%s + #%s and "
                    "[x : x in %s + %s] = [x : x in %s] + [x : x in %s]) then %s end;" % (
                        a, t, b, u, a, b, a, b, a, b, a, b, fail % "concat"))
        v = self.fresh("v")
        return ("%s := %s; if not (forall x in %s | x in %s) then %s end;" % (
            v, self.set_expr(d), v, v, fail % "member"))

    def body(self, d, names):
        out = []
        for _ in range(self.r.randint(1, 3)):
            k = self.r.randint(0, 5)
            if k == 0 and names:
                out.append("print %s;" % self.expr(d - 1, names))
            elif k == 1:
                out.append("%s := %s;" % (self.pick(VARS), self.expr(d - 1, names)))
            elif k == 2:
                out.append("%s := %s;" % (self.lhs(), self.expr(d - 1, names)))
            elif k == 3:
                v = self.pick(VARS)
                out.append("%s := %s with %s;" % (v, v, self.expr(d - 1, names)))
            else:
                out.append("%s;" % self.expr(d - 1, names))
        return " ".join(out)

    def directive(self):
        return self.pick(["!rational on", "!rational off", "!verbose on", "!verbose off",
                          "!setrandom off", "!setrandom on"])

    def program(self, n):
        lines = []
        if self.chance(0.5):
            lines.append("!setrandom off")
        if self.chance(0.5):
            lines.append("!rational on")
        if self.chance(0.3):
            lines.append("!verbose on")
        lines.append(PRELUDE.rstrip("\n"))
        for v in VARS:
            lines.append("%s := %s;" % (v, self.expr(2) if self.chance(0.5) else
                                         self.collection(2)))
        for _ in range(n):
            if self.chance(0.05):
                lines.append(self.directive())
            else:
                lines.append(self.stmt(self.r.randint(1, 4)))
        lines.append("!rational off")
        lines.append('print "%s";' % SENTINEL)
        return "\n".join(lines) + "\n"


def main():
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    sys.stdout.write(Gen(seed).program(n))


if __name__ == "__main__":
    main()
