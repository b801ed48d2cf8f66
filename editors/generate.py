#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the words of tokens.json into every editor grammar: whole files where a file is
only words, else the part between a grammar's "BEGIN WORDS" and "END WORDS" lines (in the
TextMate grammar, the rules named after the lists). The Pygments plugin's metadata and the
VS Code folder get the project's version (the top CMakeLists.txt's).

Usage: generate.py          rewrite what differs
       generate.py --check  only say what differs; exit 1 if anything does
"""
import glob
import json
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LISTS = ("keywords", "operator_words", "constants", "builtins")
GENERATED = "Written by editors/generate.py from editors/tokens.json; not edited by hand."
# What may follow a word's last letter: anything that cannot go on an identifier.
ID_END = "(?![A-Za-z0-9_'^])"


def load():
    with open(os.path.join(HERE, "tokens.json"), encoding="utf-8") as f:
        data = json.load(f)
    w = {k: data[k] for k in LISTS}
    with open(os.path.join(HERE, "..", "CMakeLists.txt"), encoding="utf-8") as f:
        w["version"] = re.search(r"project\(tavro VERSION ([0-9.]+)", f.read()).group(1)
    return w


def wrap(items, indent, width=88, sep=" "):
    """items joined by sep into lines of at most width characters, each indented."""
    lines, line = [], indent
    for item in items:
        piece = item if line == indent else sep + item
        if len(line) + len(piece) > width and line != indent:
            lines.append(line.rstrip())
            line, piece = indent, item
        line += piece
    lines.append(line)
    return "\n".join(lines)


def python_words(w):
    out = ['# SPDX-License-Identifier: GPL-3.0-or-later', '# ' + GENERATED, '"""The words of TAVRO, by class."""', ""]
    for k in LISTS:
        out.append("%s = (\n%s\n)" % (k.upper(), wrap(['"%s",' % x for x in w[k]], "    ")))
    return "\n".join(out) + "\n"


def cpp_words(w):
    out = ["// SPDX-License-Identifier: GPL-3.0-or-later", "// " + GENERATED,
           "// The words of TAVRO by class, for the help viewer's highlighter and the tests.",
           "#pragma once", "", "namespace tavro_words {", ""]
    for k in LISTS:
        out.append("inline constexpr const char* %s[] = {\n%s\n};" %
                   (k, wrap(['"%s",' % x for x in w[k]], "    ")))
    out += ["", "}  // namespace tavro_words", ""]
    return "\n".join(out)


def js_words(w):
    out = []
    for k in LISTS:
        out.append("  var %s = [\n%s\n  ];" % (k, wrap(['"%s",' % x for x in w[k]], "    ")))
    return "\n".join(out)


def vim_words(w):
    groups = {"keywords": "tavroKeyword", "operator_words": "tavroOperatorWord",
              "constants": "tavroConstant", "builtins": "tavroBuiltin"}
    return "\n".join(wrap(w[k], "syn keyword %s " % groups[k]) for k in LISTS)


def emacs_words(w):
    out = []
    for k in LISTS:
        name = "tavro-" + k.replace("_", "-")
        out.append('(defconst %s\n  \'(%s)\n  "TAVRO\'s %s.")' %
                   (name, wrap(['"%s"' % x for x in w[k]], "    ").lstrip(),
                    k.replace("_", " ")))
    return "\n".join(out)


def between(old, begin, end, text):
    """old with the lines strictly between the line holding begin and the next holding end
    replaced by text."""
    lines = old.split("\n")
    b = next(i for i, l in enumerate(lines) if begin in l)
    e = next(i for i in range(b + 1, len(lines)) if end in lines[i])
    return "\n".join(lines[:b + 1] + text.split("\n") + lines[e:])


def textmate(old, w):
    grammar = json.loads(old)
    scopes = {"keywords": "keyword.control.tavro", "operator_words": "keyword.operator.word.tavro",
              "constants": "constant.language.tavro", "builtins": "support.function.builtin.tavro"}
    for k in LISTS:
        grammar["repository"][k] = {"name": scopes[k],
                                    "match": "(?:%s)%s" % ("|".join(w[k]), ID_END)}
    return json.dumps(grammar, indent=2) + "\n"


def marked(begin, end, make):
    return lambda old, w: between(old, begin, end, make(w))


def metadata(old, w):
    return ("Metadata-Version: 2.1\nName: tavro-pygments\nVersion: %s\n"
            "Summary: Pygments lexers for TAVRO programs and console sessions\n"
            "Requires-Dist: Pygments\n" % w["version"])


ENTRY_POINTS = """[pygments.lexers]
tavro = tavro_pygments.lexer:TavroLexer
tavro-console = tavro_pygments.lexer:TavroConsoleLexer
"""


def versioned(pattern):
    """old with the version in the first match of pattern's group 1 replaced."""
    def make(old, w):
        m = re.search(pattern, old, re.M)
        return old[:m.start(1)] + w["version"] + old[m.end(1):]
    return make


def outputs(version):
    info = "pygments/tavro_pygments-%s.dist-info/" % version
    return OUTPUTS + [
        (info + "METADATA", metadata),
        (info + "entry_points.txt", lambda old, w: ENTRY_POINTS),
        (info + "top_level.txt", lambda old, w: "tavro_pygments\n"),
        ("pygments/pyproject.toml", versioned(r'^version = "([^"]*)"')),
        ("vscode/package.json", versioned(r'^  "version": "([^"]*)"')),
    ]


def stale_metadata(version):
    """The plugin's metadata of other versions."""
    keep = os.path.join(HERE, "pygments/tavro_pygments-%s.dist-info" % version)
    return [d for d in glob.glob(os.path.join(HERE, "pygments/tavro_pygments-*.dist-info"))
            if d != keep]


OUTPUTS = [
    ("pygments/tavro_pygments/words.py", lambda old, w: python_words(w)),
    ("tavro_words.h", lambda old, w: cpp_words(w)),
    ("vscode/syntaxes/tavro.tmLanguage.json", textmate),
    ("jupyter/kernel.js", marked("// BEGIN WORDS", "// END WORDS", js_words)),
    ("vim/syntax/tavro.vim", marked('" BEGIN WORDS', '" END WORDS', vim_words)),
    ("emacs/tavro-mode.el", marked(";; BEGIN WORDS", ";; END WORDS", emacs_words)),
]


def main():
    check = sys.argv[1:] == ["--check"]
    w = load()
    stale = []
    for rel, make in outputs(w["version"]):
        path = os.path.join(HERE, rel)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
        new = make(old, w)
        if new != old:
            stale.append(rel)
            if not check:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(new)
    for d in stale_metadata(w["version"]):
        stale.append(os.path.relpath(d, HERE))
        if not check:
            shutil.rmtree(d)
    if check and stale:
        print("not up to date with editors/tokens.json and the version (run editors/generate.py): "
              + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
