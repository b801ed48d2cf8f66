# SPDX-License-Identifier: GPL-3.0-or-later
"""The TAVRO lexers. They follow the interpreter's scanner: "$" starts a comment and "!"
a directive, each to the end of the line; strings in either quote end at their quote or
at a newline; a backslash inside the digits of a number continues it; a character the
scanner skips is an error token, and so is a newline that ends an open string."""
import re

from pygments.lexer import Lexer, RegexLexer, do_insertions, words
from pygments.token import (Comment, Error, Generic, Keyword, Name, Number, Operator,
                            Punctuation, String, Text, Whitespace)

from . import words as tavro_words

# Letters, digits, "_", "'" and "^" go on an identifier.
ID_END = r"(?![A-Za-z0-9_'^])"
DIGITS = r"[0-9](?:[0-9]|\\\s*)*"
EXPONENT = r"(?:[eEfF][+-]?(?:%s)?)?" % DIGITS


def _string(quote, token):
    return [
        (r"\\(?:[0-7]{1,3}|.|\n)", String.Escape),
        (r"[^%s\\\n]+" % quote, token),
        (quote, token, "#pop"),
        (r"\n", Error, "#pop"),
    ]


class TavroLexer(RegexLexer):
    """TAVRO, the set-theoretic teaching language: statements, programs and directives."""

    name = "TAVRO"
    aliases = ["tavro"]
    filenames = ["*.tvr"]
    mimetypes = ["text/x-tavro"]

    tokens = {
        "root": [
            (r"\A\ufeff", Text),
            (r"\A#!.*", Comment.Hashbang),
            (r"[ \t\n\r\f\v]+", Whitespace),
            (r"\x00", Text),
            (r"\$.*", Comment.Single),
            (r"!.*", Comment.Preproc),
            (r'"', String.Double, "dq"),
            (r"'", String.Single, "sq"),
            (r"%s\.(?!\.)(?:%s)?%s" % (DIGITS, DIGITS, EXPONENT), Number.Float),
            (r"\.%s%s" % (DIGITS, EXPONENT), Number.Float),
            (DIGITS, Number.Integer),
            (words(tavro_words.CONSTANTS, suffix=ID_END), Keyword.Constant),
            (words(tavro_words.OPERATOR_WORDS, suffix=ID_END), Operator.Word),
            (words(tavro_words.KEYWORDS, suffix=ID_END), Keyword),
            (words(tavro_words.BUILTINS, suffix=ID_END), Name.Builtin),
            (r"[A-Za-z][A-Za-z0-9_'^]*", Name),
            (r":=|\*\*|->|/=|<=|>=|\.\.|[-+*/%<>=~:|#?@.]", Operator),
            (r"[;,()\[\]{}]", Punctuation),
        ],
        "dq": _string('"', String.Double),
        "sq": _string("'", String.Single),
    }


# The prompts of a session: a new statement, a statement continued, a line of data.
PROMPT = re.compile(r"(>>? |\? |>>?$|\?$)")


class TavroConsoleLexer(Lexer):
    """A TAVRO console session: lines after the prompts ">", ">>" and "?" are input, the
    others are what the interpreter printed."""

    name = "TAVRO session"
    aliases = ["tavro-console", "tavrocon"]
    mimetypes = ["text/x-tavro-session"]

    def get_tokens_unprocessed(self, text):
        code = TavroLexer(**self.options)
        pos, source, insertions = 0, "", []
        for line in text.splitlines(keepends=True):
            m = PROMPT.match(line)
            if m:
                insertions.append((len(source), [(0, Generic.Prompt, m.group(1))]))
                source += line[m.end():]
            else:
                if source:
                    yield from do_insertions(insertions, code.get_tokens_unprocessed(source))
                    source, insertions = "", []
                yield pos, Generic.Output, line
            pos += len(line)
        if source:
            yield from do_insertions(insertions, code.get_tokens_unprocessed(source))
