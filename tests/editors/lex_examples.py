#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Pygments lexers on TAVRO's own examples: every program (tests/lang/**/*.tvr,
bench/*.tvr) and every session of the README and the manual (```tavro blocks).

- A program or a session has error tokens only where the interpreter reports them: one
  character for each "char ... skipped" and each "Embedded newline in string" that its
  expected console text holds.
- A word is a keyword, operator word, constant or built-in exactly when editors/tokens.json
  lists it, and every class (keywords, strings and their escapes, integers, reals,
  comments, directives) occurs.
- A table of cases pins the scanner's rules one by one.
- The plugin is found by name, file name and MIME type through its entry point, and the
  pygmentize command highlights a program.

Usage: lex_examples.py ROOT              the checks above
       lex_examples.py ROOT --dump FILE  also writes each example's code and the class of
                                         each of its characters, as JSON, for the tests of
                                         the other grammars
"""
import glob
import json
import os
import re
import subprocess
import sys

from pygments.lexers import get_lexer_by_name, get_lexer_for_filename, get_lexer_for_mimetype
from pygments.token import (Comment, Error, Generic, Keyword, Name, Number, Operator,
                            String)

ROOT = os.path.abspath(sys.argv[1])
sys.path.insert(0, os.path.join(ROOT, "tests/docs"))
import check_examples  # noqa: E402  (the manual's blocks, read as that test reads them)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


# The classes every grammar gives; the rest of a text (names, punctuation, spaces) is "-".
CLASSES = [
    (Error, "E"), (Comment.Preproc, "D"), (Comment, "C"), (String, "S"), (Number, "N"),
    (Keyword.Constant, "A"), (Operator.Word, "W"), (Keyword, "K"), (Name.Builtin, "B"),
    (Operator, "O"),
]


def class_of(ttype):
    for t, c in CLASSES:
        if ttype in t:
            return c
    return "-"


def classes(lexer, text):
    """One class letter per character of text."""
    out = []
    for ttype, value in lexer.get_tokens(text):
        out.append(class_of(ttype) * len(value))
    return "".join(out)[:len(text)]


REPORTS = re.compile(r"char '.*\(0x[0-9a-f]{2}\)' skipped|Embedded newline in string")


def programs():
    """(name, text, expected console text) of each example program."""
    files = sorted(glob.glob(os.path.join(ROOT, "tests/lang/**/*.tvr"), recursive=True))
    files += sorted(glob.glob(os.path.join(ROOT, "bench/*.tvr")))
    for path in files:
        # Latin-1: one character for each byte, as the scanner reads them.
        with open(path, encoding="latin-1") as f:
            text = f.read()
        out = os.path.splitext(path)[0] + ".out"
        expected = open(out, encoding="latin-1").read() if os.path.exists(out) else ""
        yield os.path.relpath(path, ROOT), text, expected


def sessions():
    """(name, session, its code, its output) of each ```tavro block of the documents."""
    docs = [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "docs/manual/*.md")))
    for path in docs:
        for start, _, body in check_examples.blocks(path):
            inputs = [check_examples.INPUT.match(l) for l in body]
            code = [m.group(2) or "" for m in inputs if m]
            output = [l for l, m in zip(body, inputs) if not m]
            name = "%s:%d" % (os.path.relpath(path, ROOT), start + 1)
            yield name, "\n".join(body) + "\n", "\n".join(code) + "\n", "\n".join(output)


tavro = get_lexer_by_name("tavro")
session = get_lexer_by_name("tavro-console")
with open(os.path.join(ROOT, "editors/tokens.json"), encoding="utf-8") as f:
    words = json.load(f)
word_class = {}
for key, c in [("keywords", "K"), ("operator_words", "W"), ("constants", "A"), ("builtins", "B")]:
    for w in words[key]:
        word_class[w] = c

dump = {}
seen = set()


def check_example(name, lexer, text, expected, code=None):
    tokens = list(lexer.get_tokens(text))
    errors = sum(len(v) for t, v in tokens if t in Error)
    reports = len(REPORTS.findall(expected))
    check(errors == reports, "%s: %d error characters, the interpreter reports %d: %r" % (
        name, errors, reports, [v for t, v in tokens if t in Error]))
    for t, v in tokens:
        c = class_of(t)
        seen.add(c)
        if t in String.Escape:
            seen.add("escape")
        if t in Number.Float:
            seen.add("float")
        if re.fullmatch(r"[A-Za-z][A-Za-z0-9_'^]*", v) and (t in Name or t in Keyword or t in Operator.Word):
            check(word_class.get(v, "-") == c, "%s: %r is %s" % (name, v, t))
    check("".join(v for _, v in tokens) == text.rstrip("\n") + "\n" or
          "".join(v for _, v in tokens) == text, "%s: the tokens lose text" % name)
    code = text if code is None else code
    dump[name] = {"text": code, "classes": classes(tavro, code)}


count = 0
for name, text, expected in programs():
    check_example(name, tavro, text, expected)
    count += 1
for name, text, code, output in sessions():
    check_example(name, session, text, output, code)
    count += 1
    # The prompts and the printed lines of a session are told apart.
    kinds = {t for t, _ in session.get_tokens(text)}
    check(Generic.Prompt in kinds, "%s: no prompt" % name)

for c in ["K", "W", "A", "B", "S", "N", "C", "D", "O", "escape", "float"]:
    check(c in seen, "no example has a token of class %s" % c)

# The scanner's rules, each on a short text: the tokens' classes, "-" for the rest.
CASES = [
    ("x' := f^ + a_1'^;", "-- OO -- O ----- "),   # "'" and "^" go on identifiers
    ("'a\"b' \"a'b\"", "SSSSS SSSSS"),            # either quote, the other inside
    ('"t\\t\\101\\q"', "SSSSSSSSSSS"),             # escapes
    ("1..5", "NOON"),                              # a range, not a real
    ("1.5e3 .5 2. 1.e", "NNNNN NN NN NNN"),        # reals, "1.e" one (badly formed) real
    ("12\\\n 34;", "NNNNNNN-"),                     # a backslash continues the digits
    ("1and", "NWWW"),                              # a number ends before a letter
    ("printx print printf", "------ KKKKK KKKKKK"),
    ("om OM Om If", "AA AA -- --"),                # reserved words are case-sensitive
    ("abs(x) where_am_I", "BBB--- BBBBBBBBBB"),
    ("x := 1; $ note", "- OO N- CCCCCC"),
    ("s := '$ no comment'", "- OO SSSSSSSSSSSSSS"),
    ("!echo on", "DDDDDDDD"),
    ("x := 7 &;", "- OO N E-"),                    # a character the scanner skips
    ('"open\n;', "SSSSSE-"),                       # a newline ends an open string
    ("#!/usr/bin/env tavro\n#s;", "CCCCCCCCCCCCCCCCCCCC\nO--"),
    ("{1 .. 3} with 4 less 2 %+ [i : i in t | i /= 2] ** 2 -> x",
     "-N OO N- WWWW N WWWW N OO -- O - WW - O - OO N- OO N OO -"),
]
for text, want in CASES:
    got = classes(tavro, text)
    want = want.replace(" ", "-").replace("\n", "-")
    got = got.replace(" ", "-")
    check(got == want, "%r: classes %s, expected %s" % (text, got, want))
    dump["case %r" % text] = {"text": text + "\n", "classes": classes(tavro, text + "\n")}

# The plugin through its entry point, and the command line.
check(type(get_lexer_for_filename("prog.tvr")) is type(tavro), "*.tvr is not TAVRO")
check(type(get_lexer_for_mimetype("text/x-tavro")) is type(tavro), "text/x-tavro is not TAVRO")
html = subprocess.run([sys.executable, "-m", "pygments", "-l", "tavro", "-f", "html",
                       os.path.join(ROOT, "bench/fib.tvr")], capture_output=True, text=True)
check(html.returncode == 0 and '<span class="k">' in html.stdout and '<span class="mi">' in html.stdout,
      "pygmentize -l tavro: %s" % (html.stderr or html.stdout[:200]))

if "--dump" in sys.argv:
    with open(sys.argv[sys.argv.index("--dump") + 1], "w", encoding="utf-8") as f:
        json.dump(dump, f)

for f in failures:
    print("FAIL:", f)
print("%d examples lexed, %d cases" % (count, len(CASES)))
sys.exit(1 if failures else 0)
