#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs every example session of the manual and the README through the terminal host.

An example is a fenced block opened by ```tavro. Lines starting with "> " (a new
statement), ">> " (a statement continued) or "? " (a line read by read/readf) are what the
user types; every other line is what the interpreter prints. Each block runs in a fresh
interpreter in an empty directory with the default settings, exactly as a reader types
it. The whole console text must match, and so must the text printed before each
new statement, so an output line cannot drift to the wrong input.

A block opened by ```tavro addresses lists generated code: the block addresses in it (words
of five or more hex digits) vary from build to build and are not compared.

A block opened by ```tavro pending shows a built-in function that this build may still
lack: it is skipped only while the interpreter says "is not available yet".

Finally every built-in function (the names !locked lists), every directive and every
statement form must appear in the input of some example.

Usage: check_examples.py TAVRO FILE.md...
"""
import os
import re
import subprocess
import sys
import tempfile

MISSING = "is not available yet"
INPUT = re.compile(r"^(> |>> |\? )(.*)$|^(>|>>|\?)$")

DIRECTIVES = ["alias", "pp", "credits", "clear", "quit", "oms", "ids", "all", "locked",
              "version", "system", "watch", "unwatch", "lock", "unlock", "allocate",
              "memory", "include", "record", "setrandom", "echo", "verbose", "trace",
              "source", "stack", "code", "gc", "rational"]
STATEMENTS = {
    "assignment": r":=",
    "expression": r"^[^!$]*[^=]\s*;\s*$",
    "if": r"^\s*if\b|\bif\b.*\bthen\b",
    "elseif": r"\belseif\b",
    "for": r"\bfor\b.*\bdo\b",
    "while": r"\bwhile\b.*\bdo\b",
    "take from": r"\btake\b.*\bfrom\b",
    "take fromb": r"\btake\b.*\bfromb\b",
    "take frome": r"\btake\b.*\bfrome\b",
    "read": r"\bread\b",
    "readf": r"\breadf\b",
    "print": r"\bprint\b",
    "printf": r"\bprintf\b",
    "write": r"\bwrite\b",
    "writeln": r"\bwriteln\b",
    "return": r"\breturn\b",
    "program": r"\bprogram\b",
    "func": r"\bfunc\b",
    "proc": r"\bproc\b",
    "where": r"\bwhere\b",
    "local": r"\blocal\b",
    "value": r"\bvalue\b",
}


def blocks(path):
    """Yields (line number, options, lines) of each ```tavro block of a file."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^```tavro\b(.*)$", lines[i])
        if not m:
            i += 1
            continue
        start, body = i + 1, []
        i += 1
        while i < len(lines) and lines[i] != "```":
            body.append(lines[i])
            i += 1
        if i == len(lines):
            raise SystemExit(f"{path}:{start}: unterminated ```tavro block")
        yield start, m.group(1).split(), body
        i += 1


def parse(body):
    """Splits a block into steps: (kind, input text or None, expected output lines)."""
    steps = []  # each: [prefix, text, outputs]
    for line in body:
        m = INPUT.match(line)
        if m:
            prefix = (m.group(1) or m.group(3)).strip()
            steps.append([prefix, m.group(2) or "", []])
        elif steps:
            steps[-1][2].append(line)
        else:
            raise ValueError("a block must start with an input line")
    return steps


def run(tavro, text):
    with tempfile.TemporaryDirectory() as d:
        env = dict(os.environ, SHELL="/bin/sh")
        env.pop("TAVRO_GC_STRESS", None)
        try:
            p = subprocess.run([tavro], input=text.encode(), cwd=d, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        except subprocess.TimeoutExpired:
            return "(no answer within 60 seconds)\n"
    # At the end of its input the interpreter writes one last newline (not after !quit).
    out = trimmed(p.stdout.decode("latin-1"))
    # A session that reported an error ends with status 1; its output shows the report.
    return out if p.returncode in (0, 1) else out + f"(exit status {p.returncode})\n"


def trimmed(text):
    """The text without its trailing empty lines."""
    text = text.rstrip("\n")
    return text + "\n" if text else ""


def masked(text):
    return re.sub(r"\b[0-9a-f]{5,}\b", "ADDR", text)


def check(tavro, steps, mask):
    """None when the block's session matches, else the actual and expected texts."""
    same = (lambda a, b: masked(a) == masked(b)) if mask else (lambda a, b: a == b)
    text = "".join(s[1] + "\n" for s in steps)
    expected = "".join(o + "\n" for s in steps for o in s[2])
    expected = trimmed(expected)
    actual = run(tavro, text)
    if not same(actual, expected):
        return actual, expected
    # The text printed before each new statement, so that outputs sit where they belong.
    for k in range(1, len(steps)):
        if steps[k][0] != ">":
            continue
        prefix_in = "".join(s[1] + "\n" for s in steps[:k])
        prefix_out = trimmed("".join(o + "\n" for s in steps[:k] for o in s[2]))
        got = run(tavro, prefix_in)
        if not same(got, prefix_out):
            return got, prefix_out
    return None


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    tavro, files = os.path.abspath(sys.argv[1]), sys.argv[2:]
    failures, passed, pending = 0, 0, 0
    inputs = []
    for path in files:
        for start, options, body in blocks(path):
            where = f"{os.path.basename(path)}:{start}"
            try:
                steps = parse(body)
            except ValueError as e:
                print(f"{where}: {e}")
                failures += 1
                continue
            inputs.extend(s[1] for s in steps)
            diff = check(tavro, steps, "addresses" in options)
            if diff is None:
                passed += 1
                continue
            actual, expected = diff
            if "pending" in options and MISSING in actual:
                pending += 1
                continue
            failures += 1
            print(f"--- {where}: the session differs")
            print("expected:\n" + expected + "actual:\n" + actual)

    # Coverage: every built-in, directive and statement form has an example.
    names = run(tavro, "!locked\n").split()
    names = [n for n in names if re.fullmatch(r"[A-Za-z_]\w*", n) and n != "complete"]
    if len(names) != 90:
        print(f"!locked listed {len(names)} built-in functions, not 90")
        failures += 1
    code = [l for l in inputs if not l.lstrip().startswith("!")]
    words = set(re.findall(r"[A-Za-z_]\w*", "\n".join(code)))
    for n in names:
        if n not in words:
            print(f"no example uses the built-in function {n}")
            failures += 1
    bangs = {l.lstrip()[1:].split()[0] for l in inputs
             if l.lstrip().startswith("!") and len(l.strip()) > 1}
    for d in DIRECTIVES:
        if d not in bangs:
            print(f"no example uses the directive !{d}")
            failures += 1
    for form, pattern in STATEMENTS.items():
        if not any(re.search(pattern, l) for l in code):
            print(f"no example shows the statement form {form}")
            failures += 1

    print(f"{passed} examples pass, {pending} wait for built-ins not yet available, "
          f"{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
