#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed corpora of the libFuzzer harnesses and their dictionary.

  make_seeds.py TAVRO OUT

OUT/NAME/ holds the seeds of harness NAME: the language tests for parse and program (the
big-data ones left out) and directive lines around the line buffer's length, data for
read and readf (directive lines among it), the language tests and texts that end at a
boundary cut between inputs for inputs, graph files saved by the terminal host TAVRO from
drawing programs, settings files. OUT/tavro.dict is the dictionary of the
language's words and operators.
"""
import os
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
LANG = HERE.parent.parent / "lang"
sys.path.insert(0, str(HERE.parent))
from fuzz_front import KEYWORDS, OPERATORS, DIRECTIVES  # noqa: E402

BUILTINS = """abs sgn even odd fix floor ceil float sqrt exp ln log sin cos tan asin acos atan
atan2 random randomize precision pow npow min max ord char image domain arb origin hi lo
as_string is_tuple is_string is_set is_om is_number is_map is_func is_rational is_floating
is_file is_integer is_defined is_boolean is_atom close opena openw openr eof max_line
load_graph save_graph point char_mult erasable get_coord textout draw move scale graphics
thickline title_window resolution del_object add_object new_object rectangle clear_screen
where_am_I XtoYratio delay""".split()

READ_DATA = [
    b"1 2 3", b"-17 3/4 2.5e10", b'"a string" [1, 2] {3}', b"abc def ghi", b"1e999 -1e999",
    b"  12345678901234567890123\n", b"x\ty\tz", b"[1, [2, [3, om]]]", b"0.000001 1/0", b"",
]

DRAWING = """
graphics(true); move(10, 10); draw(100, 50); point(5, 5); thickline(3);
rectangle(20, 20, 60, 40); textout("hello"); new_object(); erasable(true);
move(0, 0); draw(200, 200); erasable(false); add_object(1); scale(0, 0, 100, 100);
char_mult(2); textout("big"); save_graph("{out}");
"""

# Lines that begin with "!" are data in a data file.
DIRECTIVE_DATA = [b"!quit\n1 2 3\n", b"1\n!system\n2\n", b"!record x.txt\n!memory 1\n4\n",
                  b"!echo on\n!include x\n", b"[1,\n!clear\n2]\n"]


def long_directives():
    """Directive lines about as long as the line buffer, with a directive word after the
    cut, and a statement after them."""
    out = []
    for n in (390, 393, 396, 398, 399, 400, 401, 509, 510, 1020, 5000):
        for word in ("echo", "alias", "include", "memory", "step", "pp"):
            out.append(("!%s %s quit\n!%s\n1;\n" % (word, "a" * n, "system")).encode())
            out.append(("x := 1;\n!%s %s\nx;\n" % (word, "b" * n)).encode())
    return out


# Inputs cut where one ends: a comment, a string, a number, a statement or a program left
# open, a syntax error, a first "#!" line; the cut is the byte after the way.
BOUNDARY = [
    (b"x := 5;\n$ a comment", b"\n7;\nprint(x);\n"), (b"q := 4", b"2; print q;\n"),
    (b"x := ;", b"7;\n8;\n"), (b'x := "abc', b'def";\n7;\n'), (b"x := 12\\", b"34;\nx;\n"),
    (b"program p; print 1;", b"end;\n7;\n"), (b"f := func(x); return x", b";\nend;\n7;\n"),
    (b"#!/usr/bin/tavro\n1;", b"#!x\n2;\n"), (b"x := [1, 2", b"];\n7;\n"),
    (b"\xef\xbb\xbf1;\n", b"\xef\xbb\xbf2;\n"), (b"!echo on", b"1;\n"),
]

SETTINGS = [
    b"[OPTIONS]\r\nFont=Times New Roman\r\nInclude=tavro.tvr;\r\nTiming=0\r\n"
    b"Buttons=1;3;5;7;8;10;11;12;13;9;\r\n[INI]\r\nWorkDirectory=\r\n",
    b"[OPTIONS]\nFont=Courier\nInclude=a.tvr;b.tvr;c.tvr\nTiming=1\nButtons=0;27;28;999\n",
    b"[INI]\nWorkDirectory=sub\n[OPTIONS]\nButtons=1;2;3;4;5;6;7;8;9;10;11;12;13;\n",
    b"[options]\nfont = x\n[OPTIONS\nTiming=\n=\n[]\n",
]


def main():
    tavro, out = sys.argv[1], pathlib.Path(sys.argv[2])
    for name in ["parse", "program", "readf", "inputs", "graph", "settings"]:
        (out / name).mkdir(parents=True, exist_ok=True)
    for i, f in enumerate(sorted(LANG.rglob("*.tvr"))):
        if f.name.startswith("big"):
            continue
        data = f.read_bytes()
        for name in ["parse", "program"]:
            (out / name / f"lang-{i:03d}").write_bytes(data)
        # A test cut in two or three, each way in turn.
        (out / "inputs" / f"lang-{i:03d}").write_bytes(bytes([i % 4, 90 + i % 80, 128]) + data)
    for i, data in enumerate(long_directives()):
        for name in ["parse", "program"]:
            (out / name / f"long-{i:03d}").write_bytes(data)
    for i, (a, b) in enumerate(BOUNDARY):
        whole = a + b
        for way in range(4):
            cut = (256 * len(a) + len(whole) - 1) // len(whole)
            (out / "inputs" / f"edge-{i:02d}-{way}").write_bytes(bytes([way, cut, 0]) + whole)
    for i, data in enumerate(DIRECTIVE_DATA):
        for pick in (1, 3, 33, 35, 37):
            (out / "readf" / f"bang-{i:02d}-{pick:02d}").write_bytes(bytes([pick]) + data)
    for i, data in enumerate(READ_DATA):
        for pick in range(0, 32, 3):
            (out / "readf" / f"data-{i:02d}-{pick:02d}").write_bytes(bytes([pick]) + data)
    for i, data in enumerate(SETTINGS):
        (out / "settings" / f"ini-{i}").write_bytes(data)
    with tempfile.TemporaryDirectory() as tmp:
        grf = os.path.join(tmp, "seed.grf")
        prog = os.path.join(tmp, "seed.tvr")
        pathlib.Path(prog).write_text(DRAWING.replace("{out}", grf))
        subprocess.run([tavro, prog], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), timeout=60)
        if os.path.exists(grf):
            data = pathlib.Path(grf).read_bytes()
            (out / "graph" / "drawing").write_bytes(data)
            (out / "graph" / "half").write_bytes(data[: len(data) // 2])
    words = set(KEYWORDS) | set(OPERATORS) | set(BUILTINS) | {"!" + d for d in DIRECTIVES if d}
    with open(out / "tavro.dict", "w") as d:
        for w in sorted(words):
            d.write('"' + w.replace("\\", "\\\\").replace('"', '\\"') + '"\n')


if __name__ == "__main__":
    main()
