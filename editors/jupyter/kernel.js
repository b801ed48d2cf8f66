// SPDX-License-Identifier: GPL-3.0-or-later
// The TAVRO mode of the classic notebook's editor (CodeMirror 5): the notebook loads this
// file from the kernelspec and calls onload, which defines the mode that the kernel's
// language_info names ("tavro", MIME type text/x-tavro).
define(["codemirror/lib/codemirror", "codemirror/addon/mode/simple"], function (CodeMirror) {
  "use strict";

  // BEGIN WORDS
  var keywords = [
    "choose", "do", "else", "elseif", "end", "exists", "for", "forall", "from", "fromb",
    "frome", "func", "if", "local", "newat", "of", "opt", "print", "printf", "proc",
    "program", "read", "readf", "return", "take", "then", "to", "value", "where",
    "while", "write", "writeln",
  ];
  var operator_words = [
    "and", "div", "iff", "impl", "in", "inter", "less", "mod", "not", "notin", "or",
    "subset", "union", "with",
  ];
  var constants = [
    "OM", "false", "om", "true",
  ];
  var builtins = [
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
  ];
  // END WORDS

  // Letters, digits, "_", "'" and "^" go on an identifier.
  function word_rule(list, token) {
    return { regex: new RegExp("(?:" + list.join("|") + ")(?![A-Za-z0-9_'^])"), token: token };
  }
  // A string ends at its quote or at the end of its line, unless a backslash ends the line.
  function string_rules(quote, next) {
    var body = "(?:[^" + quote + "\\\\]|\\\\.)*";
    return [
      { regex: new RegExp(quote + body + "\\\\$"), token: "string", next: next },
      { regex: new RegExp(quote + body + quote + "?"), token: "string" }
    ];
  }
  function continued_rules(quote) {
    var body = "(?:[^" + quote + "\\\\]|\\\\.)*";
    return [
      { regex: new RegExp(body + "\\\\$"), token: "string" },
      { regex: new RegExp(body + quote + "?"), token: "string", next: "start" }
    ];
  }
  var digits = "[0-9](?:[0-9]|\\\\\\s*)*";
  var exponent = "(?:[eEfF][+-]?(?:" + digits + ")?)?";

  function define_mode() {
    CodeMirror.defineSimpleMode("tavro", {
      start: [
        { regex: /\$.*/, token: "comment" },
        { regex: /!.*/, token: "meta" }
      ].concat(string_rules('"', "dq"), string_rules("'", "sq"), [
        { regex: new RegExp(digits + "\\.(?!\\.)(?:" + digits + ")?" + exponent), token: "number" },
        { regex: new RegExp("\\." + digits + exponent), token: "number" },
        { regex: new RegExp(digits), token: "number" },
        word_rule(constants, "atom"),
        word_rule(operator_words, "keyword"),
        word_rule(keywords, "keyword"),
        word_rule(builtins, "builtin"),
        { regex: /[A-Za-z][A-Za-z0-9_'^]*/, token: "variable" },
        { regex: /:=|\*\*|->|\/=|<=|>=|\.\.|[-+*\/%<>=~:|#?@.]/, token: "operator" },
        { regex: /[;,()\[\]{}]/, token: null },
        { regex: /[ \t\r\f\v\0]+/, token: null },
        { regex: /./, token: "error" }
      ]),
      dq: continued_rules('"'),
      sq: continued_rules("'"),
      meta: { lineComment: "$" }
    });
    CodeMirror.defineMIME("text/x-tavro", "tavro");
  }

  return { onload: define_mode };
});
