# SPDX-License-Identifier: GPL-3.0-or-later
# Written by editors/generate.py from editors/tokens.json; not edited by hand.
"""The words of TAVRO, by class."""

KEYWORDS = (
    "choose", "do", "else", "elseif", "end", "exists", "for", "forall", "from", "fromb",
    "frome", "func", "if", "local", "newat", "of", "opt", "print", "printf", "proc",
    "program", "read", "readf", "return", "take", "then", "to", "value", "where",
    "while", "write", "writeln",
)
OPERATOR_WORDS = (
    "and", "div", "iff", "impl", "in", "inter", "less", "mod", "not", "notin", "or",
    "subset", "union", "with",
)
CONSTANTS = (
    "OM", "false", "om", "true",
)
BUILTINS = (
    "abs", "acos", "acosh", "acot", "acsc", "add_object", "arb", "as_string", "asec",
    "asin", "asinh", "atan", "atanh", "ceil", "char", "char_mult", "clear_screen",
    "close", "cos", "cosh", "cot", "csc", "del_object", "delay", "den", "domain",
    "draw", "eof", "erasable", "even", "exp", "fix", "float", "floor", "get_coord",
    "graphics", "hi", "image", "is_atom", "is_boolean", "is_defined", "is_file",
    "is_floating", "is_func", "is_integer", "is_map", "is_number", "is_om",
    "is_rational", "is_set", "is_string", "is_tuple", "ln", "lo", "load_graph", "log",
    "max", "max_line", "min", "move", "new_object", "npow", "num", "odd", "opena",
    "openr", "openw", "ord", "origin", "point", "pow", "precision", "random",
    "randomize", "rectangle", "resolution", "save_graph", "scale", "sec", "sgn", "sin",
    "sinh", "sqrt", "tan", "tanh", "textout", "thickline", "title_window", "where_am_I",
    "XtoYratio",
)
