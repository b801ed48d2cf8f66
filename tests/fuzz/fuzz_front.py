#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fuzzer of the interpreter's front end.

Feeds generated inputs to the terminal host (`tavro FILE </dev/null`, or the input on
standard input, or a script that reads from standard input, or two inputs in turn: two
program files, a file then standard input, a start-up file then a program) and reports
every run that ends in a signal, a sanitizer report, an assertion failure, a hang
(timeout), that loses the console text of a final marker statement (or of the first line
after an input boundary), that runs a directive from a data file or from the tail of a long
directive line. Every generator draws from one seeded
random source, so a round is reproducible from its seed.

  fuzz_front.py TAVRO [--seed N] [--runs N | --seconds S] [--jobs J] [--gc-stress N]
                [--only GEN,...] [--save DIR] [--timeout S] [--quiet]

Faulting inputs are written to DIR (default ./fuzz-faults) as GEN-SEED-N.tvr, with the
standard input beside them as .in when there is one, and the report as .txt.
Exit status: 0 when no fault was found, 1 otherwise.
"""
import argparse
import concurrent.futures
import os
import pathlib
import random
import re
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
CORPUS_DIR = HERE.parent / "lang"

KEYWORDS = """and choose div do else elseif end exists false for forall from fromb frome
func if iff impl in inter less local mod newat not notin of om OM opt or print printf proc
program read readf return subset take then to true union value where while with write
writeln""".split()
OPERATORS = [":=", ":", "|", "<", "<=", "=", "/=", ">", ">=", "+", "-", "*", "/", "**",
             "%", "..", "~", "->", ";", ",", "(", ")", "[", "]", "{", "}", "#", "?", "@", "."]
BINOPS = ["**", "*", "/", "mod", "div", "+", "-", "with", "less", "=", "/=", "<", ">",
          "<=", ">=", "in", "notin", "subset", "and", "or", "impl", "iff", "?", "@"]
DIRECTIVES = ["alias", "pp", "credits", "clear", "oms", "ids", "all", "locked", "version",
              "watch", "unwatch", "lock", "unlock", "allocate", "memory", "include",
              "record", "setrandom", "echo", "verbose", "trace", "source", "stack", "code",
              "gc", "rational", "step", "system", "nosuch", ""]
ODD_ARGS = ["", "on", "off", "yes", "-1", "0", "1", "10", "99999999999999999999999",
            "2147483648", "-2147483649", "abc", "x y z", "1y", "on on", "\t", " " * 150,
            "x" * 300, "/nonexistent/dir/file", ".", "\x01\x7f", "%s%n%d", "\\", "!", "$"]

# A marker statement appended to every input: its text must reach the console unless
# the input legitimately stops the interpreter first (see Lost_Text_Expected).
MARK = b"@@END@@"
TRAILER = b'\n!clear\nprint "@@END@@";\nprint "@@END@@";\n'
# The first line of the input after a boundary: it must run unless the input before it
# stopped it on purpose.
BOUND = b"@@NEXT@@"
BOUND_STMT = b'print "@@NEXT@@";\n'
# What a version or credits directive prints.
ABOUT = b"--help lists the options"


def load_corpus():
    # The big-data tests take long under the sanitizers: not worth mutating.
    files = [f for f in sorted(CORPUS_DIR.rglob("*.tvr")) if not f.name.startswith("big")]
    return [f.read_bytes() for f in files]


# ------------------------------------------------------------------------------------
# Small pieces

def r_int(rng):
    n = rng.choice([1, 1, 2, 3, 5, 10, 40, 200, 401, 2000])
    s = "".join(rng.choice("0123456789") for _ in range(n))
    if rng.random() < 0.1:
        cut = rng.randrange(len(s) + 1)
        s = s[:cut] + "\\" + rng.choice(["", " ", "\n", "\n\n  ", "\t"]) + s[cut:]
    return s


def r_float(rng):
    return rng.choice([
        r_int(rng) + "." + r_int(rng),
        "." + r_int(rng),
        r_int(rng) + "." + r_int(rng) + rng.choice("eEfF") + rng.choice(["", "+", "-"]) +
        rng.choice(["", r_int(rng)]),
        r_int(rng) + ".e", "1.5e+", "1.e-", ".5E", r_int(rng) + "..",
    ])


def r_string(rng):
    q = rng.choice("\"'")
    parts = []
    for _ in range(rng.randrange(0, 12)):
        parts.append(rng.choice([
            "a", "xyz", " ", "\\n", "\\q", "\\t", "\\", "\\0", "\\00", "\\400", "\\777",
            "\\1", "\\377", "\\12", "\\\n", "'", '"', "\\b", "\\z", "!", "$", "é",
            "x" * rng.choice([10, 199, 200, 398, 399, 400, 401, 1000])]))
    end = rng.choice([q, q, q, q, "", "\n"])
    return q + "".join(parts) + end


def r_ident(rng):
    first = rng.choice("abcfgsxyzAZ")
    n = rng.choice([0, 0, 1, 2, 4, 5, 6, 399, 400, 1000])
    return first + "".join(rng.choice("abcxyz019_'^") for _ in range(n))


def r_token(rng):
    p = rng.random()
    if p < 0.28:
        return rng.choice(KEYWORDS)
    if p < 0.6:
        return rng.choice(OPERATORS)
    if p < 0.72:
        return r_ident(rng)
    if p < 0.8:
        return r_int(rng)
    if p < 0.84:
        return r_float(rng)
    if p < 0.9:
        return r_string(rng)
    if p < 0.94:
        return "\n" + r_directive(rng) + "\n"
    if p < 0.96:
        return "$ comment " + rng.choice(["", "!", "$", ";"]) + "\n"
    return rng.choice(["\n", "\x00", "\xff", "\t", "\r", "\x0b", "`", "&", "\\", "^", "_"])


def r_directive(rng):
    word = rng.choice(DIRECTIVES)
    if word == "alias" and rng.random() < 0.7:
        name = rng.choice(["a", "e", "c", "clear", "alias", "x" * 120, r_ident(rng)[:20]])
        target = rng.choice(["echo", "clear", "a", "e", name, "alias " + name,
                             "memory", "x" * 150, "nosuch"])
        return "!alias %s %s" % (name, target)
    return "!" + rng.choice(["", " ", "  "]) + word + rng.choice([" ", "\t", ""]) + \
        rng.choice(ODD_ARGS)


def join_tokens(rng, tokens):
    out = []
    for t in tokens:
        out.append(t)
        out.append(rng.choice([" ", " ", " ", "", "\n", "\t"]))
    return "".join(out)


# ------------------------------------------------------------------------------------
# Generators: each returns (script bytes, standard-input bytes or None), or a third item,
# a Setup: the inputs and files around the script.


class Setup:
    """first: an input run before the script (how: "files", two program files; "stdin", the
    script on standard input after it; "startup", a start-up file); files: data files beside
    the script; data_only: the data files must run no directive."""

    def __init__(self, first=None, how="files", files=None, data_only=False):
        self.first, self.how, self.files, self.data_only = first, how, files or {}, data_only

def gen_bytes(rng, corpus):
    n = rng.choice([1, 10, 100, 500, 3000])
    alphabet = [0, 255, 10, 13, 9, 33, 36, 34, 39, 92, 59, 40, 41, 91, 93]
    data = bytearray()
    for _ in range(n):
        p = rng.random()
        if p < 0.5:
            data.append(rng.randrange(32, 127))
        elif p < 0.8:
            data.append(rng.choice(alphabet))
        else:
            data.append(rng.randrange(256))
    return bytes(data), None


def gen_tokens(rng, corpus):
    tokens = [r_token(rng) for _ in range(rng.choice([3, 10, 40, 150, 600]))]
    if rng.random() < 0.5:
        tokens.append(";")
    return join_tokens(rng, tokens).encode("utf-8", "surrogateescape"), None


# A grammar-driven generator: mostly well-formed statements, so that code generation and
# execution of every construct are reached.
class Grammar:
    def __init__(self, rng):
        self.rng = rng

    def ident(self):
        return self.rng.choice(["x", "y", "z", "s", "t", "f", "g", "i", "n", "m", "p"])

    def expr(self, d):
        r = self.rng
        if d <= 0 or r.random() < 0.2:
            return r.choice([self.ident(), r_int(r)[:4], r_float(r)[:6], '"ab"', "om",
                             "true", "false", "newat", "~", "{1,2,3}", "[1,2]", "{}", "[]"])
        e = lambda: self.expr(d - 1)
        forms = [
            lambda: "(%s %s %s)" % (e(), r.choice(BINOPS), e()),
            lambda: "%s(%s)" % (self.ident(), ", ".join(e() for _ in range(r.randrange(3)))),
            lambda: "%s{%s}" % (self.ident(), e()),
            lambda: r.choice(["%s(%s..%s)", "%s(%s..)", "%s(..%s)"]).replace(
                "%s", "{}").format(self.ident(), e(), e()),
            lambda: "[%s]" % ", ".join(e() for _ in range(r.randrange(4))),
            lambda: "{%s}" % ", ".join(e() for _ in range(r.randrange(4))),
            lambda: "[%s .. %s]" % (e(), e()),
            lambda: "[%s, %s .. %s]" % (e(), e(), e()),
            lambda: "{%s : %s}" % (e(), self.iterator(d - 1)),
            lambda: "[%s : %s]" % (e(), self.iterator(d - 1)),
            lambda: "(%s %s : %s)" % (r.choice(["exists", "forall", "choose"]),
                                      self.simple_iters(d - 1), e()),
            lambda: "(%s where %s end)" % (e(), self.where_defs(d - 1)),
            lambda: "(if %s then %s%s else %s end)" % (e(), e(),
                                                       " elseif %s then %s" % (e(), e())
                                                       if r.random() < 0.3 else "", e()),
            lambda: "(%s %%%s %s)" % (e(), r.choice(["+", "*", "max", ".max", "(f)", "with"]),
                                      e()),
            lambda: "%%%s %s" % (r.choice(["+", "*", "or", "with"]), e()),
            lambda: "(%s .%s %s)" % (e(), self.ident(), e()),
            lambda: "(%s .(%s) %s)" % (e(), e(), e()),
            lambda: "%s %s" % (r.choice(["-", "+", "#", "not", "@"]), e()),
            lambda: "@(%s, %s)" % (e(), e()),
            lambda: self.func(d - 1),
            lambda: ":%s -> %s:" % (self.params(), e()),
            lambda: "|%s -> %s|" % (self.params(), e()),
        ]
        return r.choice(forms)()

    def params(self):
        r = self.rng
        ids = [self.ident() for _ in range(r.randrange(3))]
        s = ", ".join(ids)
        if r.random() < 0.3:
            s += " opt " + ", ".join(self.ident() for _ in range(1 + r.randrange(2)))
        return s

    def target(self, d):
        r = self.rng
        if d > 0 and r.random() < 0.2:
            return "[%s]" % ", ".join(self.target(d - 1) for _ in range(1 + r.randrange(3)))
        return r.choice([self.ident(), self.ident(), "~"])

    def simple_iters(self, d):
        r = self.rng
        its = []
        for _ in range(1 + r.randrange(2)):
            if r.random() < 0.7:
                its.append("%s in %s" % (self.target(d), self.expr(d)))
            else:
                its.append("%s = %s(%s)" % (self.target(d), self.ident(), self.expr(d)))
        return ", ".join(its)

    def iterator(self, d):
        s = self.simple_iters(d)
        if self.rng.random() < 0.4:
            s += " | " + self.expr(d)
        return s

    def where_defs(self, d):
        r = self.rng
        defs = []
        for _ in range(1 + r.randrange(2)):
            if r.random() < 0.7:
                defs.append("%s := %s" % (self.target(d), self.expr(d)))
            else:
                defs.append("%s(%s) := %s" % (self.ident(), self.expr(d), self.expr(d)))
        return "; ".join(defs) + r.choice(["", ";"])

    def func(self, d):
        r = self.rng
        kw = r.choice(["func", "proc"])
        decl = "".join("%s %s; " % (r.choice(["local", "value"]), self.ident())
                       for _ in range(r.randrange(2)))
        body = self.stmts(d - 1, 1 + r.randrange(3))
        end = r.choice(["end", "end " + kw, "end func", "end proc"])
        return "%s(%s); %s%s; %s" % (kw, self.params(), decl, body, end)

    def stmt(self, d):
        r = self.rng
        e = lambda: self.expr(d - 1)
        forms = [
            lambda: "%s := %s" % (self.ident(), e()),
            lambda: "%s(%s) := %s" % (self.ident(), e(), e()),
            lambda: "%s{%s} := %s" % (self.ident(), e(), e()),
            lambda: "%s(%s..%s) := %s" % (self.ident(), e(), e(), e()),
            lambda: "[%s] := %s" % (", ".join(self.target(1) for _ in range(2)), e()),
            lambda: "print %s" % ", ".join(e() for _ in range(1 + r.randrange(3))),
            lambda: "printf %s : %s" % (e(), e()),
            lambda: "write %s" % e(),
            lambda: "writeln %s" % e(),
            lambda: "writeln",
            lambda: "return %s" % e(),
            lambda: "return",
            lambda: "for %s do %s end" % (self.iterator(d - 1), self.stmts(d - 1, 2)),
            lambda: "while %s do %s end while" % (r.choice(["false", "#s > 5"]),
                                                  self.stmts(d - 1, 2)),
            lambda: "if %s then %s else %s end if" % (e(), self.stmts(d - 1, 1),
                                                      self.stmts(d - 1, 1)),
            lambda: "take %s %s %s" % (self.ident(), r.choice(["from", "fromb", "frome"]),
                                       self.ident()),
            lambda: "read %s" % self.ident(),
            lambda: e(),
        ]
        return r.choice(forms)()

    def stmts(self, d, n):
        return "; ".join(self.stmt(d) for _ in range(n))

    def unit(self):
        r = self.rng
        if r.random() < 0.15:
            decl = "".join("%s %s; " % (r.choice(["local", "value"]), self.ident())
                           for _ in range(r.randrange(3)))
            return "program p; %s%s; end%s;\n" % (decl, self.stmts(3, 3),
                                                   r.choice(["", " program"]))
        return self.stmt(r.choice([1, 2, 3, 4])) + ";\n"


def gen_grammar(rng, corpus):
    g = Grammar(rng)
    prelude = "s := {1, 2, 3}; t := [1, 2, 3]; f := {[1, 2]}; n := 3;\n"
    text = prelude + "".join(g.unit() for _ in range(rng.choice([1, 3, 10])))
    stdin = None
    if "read" in text:
        stdin = "".join(g.expr(2) + rng.choice([";\n", "\n", " "])
                        for _ in range(rng.randrange(5))).encode()
    return text.encode(), stdin


TOKEN_RE = re.compile(rb'"[^"\n]*"?|\'[^\'\n]*\'?|[A-Za-z][A-Za-z0-9_\'^]*|[0-9]+(\.[0-9]*)?'
                      rb'|:=|<=|>=|/=|\*\*|->|\.\.|\$[^\n]*|![^\n]*|\s+|.', re.S)


def gen_mutate(rng, corpus):
    src = rng.choice(corpus)
    toks = [m.group(0) for m in TOKEN_RE.finditer(src)]
    extra = [b"(", b")", b"[", b"]", b"{", b"}", b"end", b"end;", b";", b"\n!clear\n",
             b"func(x);", b"proc();", b"if x then", b"program p;", b"do", b"\x00", b"\xff",
             b":", b"|", b"where", b"$", b"\n", b"\"", b"'"]
    for _ in range(rng.choice([1, 2, 4, 8, 20])):
        if not toks:
            break
        i = rng.randrange(len(toks))
        op = rng.randrange(8)
        if op == 0:
            del toks[i]
        elif op == 1:
            j = min(len(toks), i + rng.randrange(1, 30))
            toks[i:i] = toks[i:j] * rng.choice([1, 2, 10])
        elif op == 2:
            j = rng.randrange(len(toks))
            toks[i], toks[j] = toks[j], toks[i]
        elif op == 3:
            toks.insert(i, rng.choice(extra))
        elif op == 4:
            toks[i] = r_token(rng).encode("utf-8", "surrogateescape")
        elif op == 5:
            toks.insert(i, b"\n" + r_directive(rng).encode("utf-8", "surrogateescape") + b"\n")
        elif op == 6:
            t = bytearray(toks[i])
            if t:
                t[rng.randrange(len(t))] = rng.randrange(256)
            toks[i] = bytes(t)
        else:
            del toks[i:i + rng.randrange(1, 40)]
    data = b"".join(toks)
    if rng.random() < 0.2:
        data = data[:rng.randrange(len(data) + 1)]
    stdin = None
    if b"read" in data and rng.random() < 0.5:
        stdin = gen_tokens(rng, corpus)[0][:400] + b"\n1;\n[1,2];\n"
    return data, stdin


# Open/close pairs for deep nesting; a closing part of None nests without closing.
NESTS = [
    ("(", ")"), ("[", "]"), ("{", "}"), ("-", ""), ("not ", ""), ("#", ""), ("@", ""),
    ("f(", ")"), ("[x : x in ", "]"), ("{x : x in ", "| true}"), ("[1, ", "]"),
    ("func(x); return ", "; end"), ("proc(); ", "; end proc"), ("func(); ", " end func"),
    ("if true then ", " end"), ("if x then 1 else ", " end"), ("while false do ", " end"),
    ("for i in [1] do ", " end"), ("program p; ", " end;"), ("exists x in s: ", ""),
    ("forall x in s | ", ""), (":x -> ", ":"), ("|x -> ", "|"), ("1 ** ", ""),
    ("(1 where a := ", " end)"), ("x(", " .. )"), ("%+ ", ""), ("1 .f ", ""),
    ("[[", "]]"), ("(1 ? ", ")"), ("if c then x elseif ", " then 1 end"),
    ("func(a, ", ") ; end"), ("local a; ", ""),
]
# Left-recursive chains: long but shallow for the parser, deep for a tree walker.
CHAINS = ["+ 1", "* x", "with 1", "(1)", "{1}", "(1..2)", ".f x", "and true", "or false",
          "impl x", "less 2", "- 1", "; x := 1", ", 1", "where a := 1 end", "? 1",
          " % + 1", "mod 3"]


def gen_nest(rng, corpus):
    depth = rng.choice([10, 74, 75, 76, 100, 149, 150, 151, 300, 1000, 4000, 20000])
    if rng.random() < 0.5:
        opens = [rng.choice(NESTS) for _ in range(rng.choice([1, 2, 3]))]
        seq = [opens[k % len(opens)] for k in range(depth)]
        head = "".join(o for o, _ in seq)
        tail = "".join(c for _, c in reversed(seq))
        core = rng.choice(["1", "x", "s", "return 1", "1;", ""])
        mode = rng.random()
        if mode < 0.15:
            tail = tail[:rng.randrange(len(tail) + 1)]
        elif mode < 0.3:
            tail = tail + rng.choice([")", "]", "}", " end", " end;", ";"]) * rng.randrange(1, 9)
        text = "x := " + head + core + tail
    else:
        link = rng.choice(CHAINS)
        start = rng.choice(["1", "x", "f", "s", "[1]", "{1}", "print 1", "x := 1"])
        # Newlines keep the lines short enough for the line buffer and the host.
        text = start + "".join(" " + link + ("\n" if k % 20 == 19 else "")
                               for k in range(depth))
        if rng.random() < 0.5:
            text = "f := func(x); return " + text + "; end;\nf(1)"
    text = text + rng.choice([";", ";", "", ";;", " end;"]) + "\n"
    return text.encode(), None


def gen_long(rng, corpus):
    n = rng.choice([198, 199, 200, 201, 398, 399, 400, 401, 509, 510, 511, 512, 4000, 100000])
    kind = rng.randrange(10)
    if kind == 0:
        text = "x" * n + " := 1;\n" + "x" * n + ";\n"
    elif kind == 1:
        text = 's := "' + "y" * n + '";\n#s;\n'
    elif kind == 2:
        text = "x := " + "9" * n + ";\nx;\n"
    elif kind == 3:
        text = "x := " + "\\\n".join("9" * 50 for _ in range(max(1, n // 50))) + ";\nx;\n"
    elif kind == 4:
        text = "x := 1." + "5" * n + "e" + "9" * rng.choice([1, 3, 5, 400]) + ";\nx;\n"
    elif kind == 5:
        text = " " * n + "x := 1;\n" + "$" + "c" * n + "\nx;\n"
    elif kind == 6:
        text = "x := [" + ",".join("1" for _ in range(n // 2)) + "];\n#x;\n"
    elif kind == 7:
        # A directive word beyond the cut of a line would run if the line were split.
        tail = rng.choice(["", " version", "\nversion", " credits"])
        text = "!" + rng.choice(DIRECTIVES) + " " + "a" * n + tail + "\nprint 1;\n"
    elif kind == 8:
        text = 's := "' + "\\n\\q\\101" * (n // 8) + '";\n#s;\n'
    else:
        text = "x := 1" + " + 1" * (n // 4) + ";\nx;\n"
    return text.encode(), None


def gen_directive(rng, corpus):
    g = Grammar(rng)
    lines = []
    for _ in range(rng.choice([2, 5, 15])):
        p = rng.random()
        if p < 0.4:
            lines.append(r_directive(rng))
        elif p < 0.6:
            # A directive or !clear in the middle of a statement.
            s = g.unit().rstrip()
            cut = rng.randrange(len(s) + 1)
            lines.append(s[:cut] + "\n" + rng.choice(["!clear", r_directive(rng), "$ c"]) +
                         "\n" + s[cut:])
        elif p < 0.7:
            lines.append("!alias %s %s" % (r_ident(rng)[:8], rng.choice(DIRECTIVES)))
        else:
            lines.append(g.unit().rstrip())
    if rng.random() < 0.2:
        lines += ["!alias z%d y%d" % (k, k) for k in range(55)]
    stdin = None
    if rng.random() < 0.3:
        stdin = "\n".join(r_directive(rng) for _ in range(3)).encode() + b"\n1;\n"
    return ("\n".join(lines) + "\n").encode("utf-8", "surrogateescape"), stdin


def gen_read(rng, corpus):
    g = Grammar(rng)
    head = rng.choice(["read x;\nx;\n", "read x, y;\n[x, y];\n", "f := func(); read a; "
                       "return a; end;\nf();\n", "!step on\nf := func(n); m := n; return m;"
                       " end;\nf(2);\n", "readf x;\nx;\n", "readf x:3, y;\n"])
    items = []
    for _ in range(rng.choice([1, 3, 8])):
        p = rng.random()
        if p < 0.3:
            items.append(g.expr(2) + ";")
        elif p < 0.5:
            items.append(gen_tokens(rng, corpus)[0].decode("utf-8", "surrogateescape")[:300])
        elif p < 0.6:
            items.append(g.unit().rstrip())
        elif p < 0.7:
            items.append(rng.choice(["!clear", r_directive(rng), "$", "e", "l", "q", "c",
                                     "f", "s", "", "x;"]))
        else:
            items.append(rng.choice(["1", "1;", "[1, 2", "\"s", "{", "func(", "om", ";"]))
    stdin = "\n".join(items) + rng.choice(["\n", ""])
    if rng.random() < 0.5:
        # The answers come from the script itself.
        return (head + stdin + "\n").encode("utf-8", "surrogateescape"), None
    return head.encode(), stdin.encode("utf-8", "surrogateescape")


# Text a file may end in: a comment, a string, a number with its continuation, statements
# and programs left open, a syntax error, a first "#!" line.
ENDINGS = ["$ a comment", '"abc', "12\\", "x := ", "x := ;", "program p; print 1;",
           "f := func(x); return x", "[1, 2", "#!/usr/bin/tavro", "\xef\xbb\xbf", "q := 4",
           "for i in [1 .. 2] do", "if true then", "1;", "'atom", "1.5e", "!echo on"]


def gen_inputs(rng, corpus):
    g = Grammar(rng)
    p = rng.random()
    if p < 0.4:
        src = rng.choice(corpus)
        first = src[:rng.randrange(len(src) + 1)]
    elif p < 0.7:
        first = "".join(g.unit() for _ in range(rng.choice([0, 1, 3]))).encode()
        first += rng.choice(ENDINGS).encode("utf-8", "surrogateescape")
    else:
        first = gen_tokens(rng, corpus)[0][:300]
    if rng.random() < 0.7:
        first = first.rstrip(b"\n")
    how = rng.choice(["files", "stdin", "startup"])
    rest = rng.choice(["2; print q;\n", "7;\n", g.unit(), "end;\n7;\n", '";\n']) + \
        "".join(g.unit() for _ in range(rng.choice([0, 2])))
    return BOUND_STMT + rest.encode(), None, Setup(first=first, how=how)


DATA_LINES = ["!quit", "!system", "!record rec.txt", "!memory 1", "!echo on", "!gc",
              "!include case.tvr", "!alias x quit", "!clear", "!rational on", "1 2 3", "[1,",
              "2]", '"s"', "{1, 2}", "1/0", "abc", "", "  !quit", "!", "$ not a comment"]


def gen_datafile(rng, corpus):
    lines = []
    for _ in range(rng.choice([1, 3, 10, 30])):
        line = rng.choice(DATA_LINES)
        if rng.random() < 0.1:
            line += " " + "a" * rng.choice([390, 398, 399, 400, 1000])
        lines.append(line)
    data = ("\n".join(lines) + rng.choice(["\n", ""])).encode()
    stmt = rng.choice(["read x", "read x, y", "readf x", "readf x: 3, y", "readf x: -2"])
    script = ('n := 0; g := openr("data.txt");\n'
              'while not eof(g) and n < 60 do %s from g; print(x); n := n + 1; end;\n'
              'close(g); n;\n' % stmt)
    if rng.random() < 0.3:
        # Each read abandoned by an error ends its statement: one read per statement.
        script = 'g := openr("data.txt");\n' + "".join(
            "%s from g; print(x);\n" % stmt for _ in range(len(lines) + 1))
    return script.encode(), None, Setup(files={"data.txt": data}, data_only=True)


GENERATORS = {
    "bytes": gen_bytes, "tokens": gen_tokens, "grammar": gen_grammar, "mutate": gen_mutate,
    "nest": gen_nest, "long": gen_long, "directive": gen_directive, "read": gen_read,
    "inputs": gen_inputs, "datafile": gen_datafile,
}


# ------------------------------------------------------------------------------------
# Running and judging

def Lost_Text_Expected(script, stdin):
    """Inputs that may stop before the marker without a fault: a quit (perhaps through an
    alias), a fatal report, an input that waits on the marker lines as data."""
    whole = script + (stdin or b"")
    return (b"quit" in whole or b"alias" in whole or b"read" in whole or
            b"step" in whole or b"while" in whole)


# A program may loop or compute for long on purpose: a timeout of an input that holds a
# loop, a range or a power is only noted, not counted as a fault.
LOOPS = re.compile(rb"\b(while|for|forall|exists|choose)\b|\.\.|\*\*|%")


def judge_setup(setup, out, timed_out, marks):
    """The checks of a Setup's run: a data file runs no directive (no shell started, no
    transcript opened, nothing stops the program); the first line after a boundary runs."""
    if setup.data_only and not timed_out:
        if marks["shell"]:
            return "a data file started the shell"
        if marks["record"]:
            return "a data file opened a transcript"
        if MARK not in out and b"exhausted" not in out:
            return "a data file stopped the program"
    if setup.first is not None and not timed_out and BOUND not in out:
        stopped = (Lost_Text_Expected(setup.first, None) or b"!" in setup.first or
                   any(w in out for w in (b"INTERRUPT", b"exhausted", b"Fatal")))
        if not stopped:
            return "the first line after the input boundary did not run"
    return None


def judge(rc, out, err, timed_out, script, stdin):
    if timed_out:
        if LOOPS.search(script + (stdin or b"")):
            return None
        return "hang (timeout)"
    text = err.decode("utf-8", "replace")
    for sign in ("AddressSanitizer", "LeakSanitizer", "runtime error:", "Assertion failed",
                 "UndefinedBehaviorSanitizer", "terminate called", "std::"):
        if sign in text:
            line = next(l for l in text.splitlines() if sign in l)
            return "report: " + line.strip()[:200]
    if rc < 0:
        return "signal %d" % -rc
    if rc not in (0, 1):
        return "exit status %d" % rc
    # A store kept full by live data refuses every later statement, the marker's too.
    full = b"Allocated data memory exhausted" in out[-600:]
    if MARK not in out and rc == 0 and not full and not Lost_Text_Expected(script, stdin):
        return "lost console text (the marker statement printed nothing)"
    # A long directive line runs whole: its tail never runs as a directive of its own.
    whole = script + (stdin or b"")
    if ABOUT in out and not re.search(rb"^\s*!\s*(version|credits)", whole, re.M) and \
            b"alias" not in whole:
        return "a directive ran from the tail of a long line"
    return None


def run_case(tavro, script, stdin, timeout, gc_stress, via_stdin, setup=None):
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0:exitcode=99"
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:exitcode=99"
    if gc_stress:
        env["TAVRO_GC_STRESS"] = str(gc_stress)
    with tempfile.TemporaryDirectory(prefix="tvfuzz") as d:
        # The system directive runs $SHELL on the interpreter's input: this one ends at
        # once, leaving the input to the interpreter, and leaves a mark that it ran.
        shell = os.path.join(d, "shell")
        with open(shell, "w") as f:
            f.write('#!/bin/sh\n: > "%s"\n' % os.path.join(d, "shell-ran"))
        os.chmod(shell, 0o755)
        env["SHELL"] = shell
        path = os.path.join(d, "case.tvr")
        with open(path, "wb") as f:
            f.write(script + TRAILER)
        for name, data in (setup.files.items() if setup else ()):
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
        if setup and setup.first is not None:
            first = os.path.join(d, ".tavrorc" if setup.how == "startup" else "first.tvr")
            with open(first, "wb") as f:
                f.write(setup.first)
            if setup.how == "startup":
                args, feed = [tavro, "--trust-dir", ".", path], b""
            elif setup.how == "stdin":
                args, feed = [tavro, first], script + TRAILER
            else:
                args, feed = [tavro, first, path], b""
        elif via_stdin and stdin is None:
            args, feed = [tavro], script + TRAILER
        else:
            args, feed = [tavro, path], stdin or b""
        def marks():
            return {"shell": os.path.exists(os.path.join(d, "shell-ran")),
                    "record": os.path.exists(os.path.join(d, "rec.txt"))}
        for attempt in range(5):
            try:
                p = subprocess.run(args, input=feed, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, timeout=timeout, cwd=d, env=env)
                return p.returncode, p.stdout, p.stderr, False, marks()
            except subprocess.TimeoutExpired as e:
                return -9, e.stdout or b"", e.stderr or b"", True, marks()
            except OSError:
                # The binary is being rebuilt: wait for it.
                if attempt == 4:
                    raise
                time.sleep(2)


def make_case(seed, index, names, corpus):
    rng = random.Random("%d:%d" % (seed, index))
    name = rng.choice(names)
    made = GENERATORS[name](rng, corpus)
    script, stdin = made[0], made[1]
    setup = made[2] if len(made) > 2 else None
    via_stdin = rng.random() < 0.25
    return name, script, stdin, via_stdin, setup


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    ap.add_argument("tavro")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--seconds", type=float, default=0, help="run until this much time passed")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--timeout", type=float, default=20)
    ap.add_argument("--gc-stress", type=int, default=0)
    ap.add_argument("--only", default="", help="comma-separated generator names")
    ap.add_argument("--save", default="fuzz-faults")
    ap.add_argument("--quiet", action="store_true")
    a = ap.parse_args()

    a.tavro = os.path.abspath(a.tavro)
    corpus = load_corpus() or [b"x := 1;\n"]
    names = [n for n in (a.only.split(",") if a.only else GENERATORS) if n]
    for n in names:
        if n not in GENERATORS:
            sys.exit("unknown generator %s (have %s)" % (n, ", ".join(GENERATORS)))
    start = time.time()
    faults = 0
    index = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        while True:
            if a.seconds:
                if time.time() - start > a.seconds:
                    break
                batch = range(index, index + a.jobs * 4)
            else:
                if index >= a.runs:
                    break
                batch = range(index, min(a.runs, index + a.jobs * 4))
            index = batch.stop
            cases = [(i,) + make_case(a.seed, i, names, corpus) for i in batch]
            futs = [pool.submit(run_case, a.tavro, s, i_, a.timeout, a.gc_stress, v, st)
                    for (_, _, s, i_, v, st) in cases]
            for (i, name, script, stdin, via, setup), fut in zip(cases, futs):
                rc, out, err, timed_out, marks = fut.result()
                before = setup.first if setup and setup.first is not None else b""
                verdict = judge(rc, out, err, timed_out, before + script, stdin)
                if not verdict and setup:
                    verdict = judge_setup(setup, out, timed_out, marks)
                if not verdict:
                    if timed_out and not a.quiet:
                        print("note: case %d (%s) ran past the timeout; it holds a loop"
                              % (i, name), flush=True)
                    continue
                faults += 1
                os.makedirs(a.save, exist_ok=True)
                base = os.path.join(a.save, "%s-%d-%d" % (name, a.seed, i))
                with open(base + ".tvr", "wb") as f:
                    f.write(script)
                if stdin is not None:
                    with open(base + ".in", "wb") as f:
                        f.write(stdin)
                if setup:
                    if setup.first is not None:
                        with open(base + ".first", "wb") as f:
                            f.write(setup.first)
                    for fname, data in setup.files.items():
                        with open(base + "." + fname, "wb") as f:
                            f.write(data)
                with open(base + ".txt", "wb") as f:
                    how = setup.how if setup and setup.first is not None else ""
                    f.write(("%s\nvia stdin: %s\nafter the .first input: %s\nexit status: %d\n"
                             "--- stderr\n" % (verdict, via, how, rc)).encode() + err[-6000:] +
                            b"\n--- stdout (tail)\n" + out[-3000:])
                print("FAULT %s: %s  [%s]" % (base, verdict, name), flush=True)
    if not a.quiet or faults:
        print("%d cases, %d faults, %.1f s" % (index, faults, time.time() - start))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
