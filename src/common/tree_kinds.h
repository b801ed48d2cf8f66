// SPDX-License-Identifier: GPL-3.0-or-later
// Token numbers and syntax-tree kinds: one list from which the front end's TK_ constants,
// the grammar's number checks and the tree dump's names are generated, and from which the
// store learns what a syntax-tree node's AST_1 holds without knowing any token number.
// A node's kind is the number of its token; kinds below 256 are the character itself.
#pragma once

#include <cstdint>

// What a kind is to the tree's fields. Token: only the scanner returns it, no node has it.
// Node: AST_1 and AST_2 hold nodes or Nil, kept alive by the live-node chain. Leaf: AST_1
// holds the index of the node's text in the text table. Mark: AST_1 holds a value (the
// source line or the function's source list, or the next pending mark) that only the mark
// keeps alive.
enum class Tree_Role : int8_t { Token, Node, Leaf, Mark };

// X(name, number, text, role). The text is the one the grammar spells the token with and
// the tree dump names the node by.

// Characters that are tree kinds.
#define TAVRO_CHAR_KINDS(X)                                                  \
  X(HASH, '#', "#", Node)     /* #e */                                       \
  X(LPAREN, '(', "(", Node)   /* f(args) */                                  \
  X(QUERY, '?', "?", Node)                                                   \
  X(AT, '@', "@", Node)       /* a @ b */                                    \
  X(LBRACKET, '[', "[", Node) /* tuple */                                    \
  X(LBRACE, '{', "{", Node)   /* set, f{args} */

// The scanner's tokens, as the grammar declares them. PLUS is also "union", TIMES also
// "inter", COLON both ":" and "|", OM both "om" and "OM".
#define TAVRO_TOKENS(X)                                                      \
  X(ID, 257, nullptr, Leaf)                                                  \
  X(INTEGER, 258, nullptr, Leaf)                                             \
  X(STRING, 259, nullptr, Leaf)                                              \
  X(FLOAT, 260, nullptr, Leaf)                                               \
  X(CLEAR, 262, nullptr, Token)                                              \
  X(ASSIGN, 264, ":=", Node)                                                 \
  X(WHERE, 265, "where", Node)                                               \
  X(COLON, 266, ":", Node)                                                   \
  X(IFF, 267, "iff", Node)                                                   \
  X(IMPL, 268, "impl", Node)                                                 \
  X(OR, 269, "or", Node)                                                     \
  X(AND, 270, "and", Node)                                                   \
  X(NOT, 271, "not", Node)                                                   \
  X(IN, 272, "in", Node)                                                     \
  X(NOTIN, 273, "notin", Node)                                               \
  X(SUBSET, 274, "subset", Node)                                             \
  X(LT, 275, "<", Node)                                                      \
  X(LE, 276, "<=", Node)                                                     \
  X(EQ, 277, "=", Node)                                                      \
  X(NE, 278, "/=", Node)                                                     \
  X(GT, 279, ">", Node)                                                      \
  X(GE, 280, ">=", Node)                                                     \
  X(PLUS, 282, "+", Node)                                                    \
  X(MINUS, 283, "-", Node)                                                   \
  X(WITH, 284, "with", Node)                                                 \
  X(LESS, 285, "less", Node)                                                 \
  X(TIMES, 286, "*", Node)                                                   \
  X(SLASH, 287, "/", Node)                                                   \
  X(MOD, 288, "mod", Node)                                                   \
  X(DIV, 289, "div", Node)                                                   \
  X(POWER, 290, "**", Node)                                                  \
  X(PERCENT, 291, "%", Node)                                                 \
  X(DOTDOT, 294, "..", Node)                                                 \
  X(TILDE, 295, "~", Node)                                                   \
  X(ARROW, 296, "->", Token)                                                 \
  X(TAKE, 297, "take", Token)                                                \
  X(TO, 298, "to", Token)                                                    \
  X(CHOOSE, 299, "choose", Node)                                             \
  X(DO, 300, "do", Token)                                                    \
  X(ELSE, 301, "else", Token)                                                \
  X(ELSEIF, 302, "elseif", Node)                                             \
  X(END, 303, "end", Token)                                                  \
  X(EXISTS, 304, "exists", Node)                                             \
  X(FALSE, 305, "false", Node)                                               \
  X(FOR, 306, "for", Node)                                                   \
  X(FORALL, 307, "forall", Node)                                             \
  X(FROM, 308, "from", Node)                                                 \
  X(FROMB, 309, "fromb", Node)                                               \
  X(FROME, 310, "frome", Node)                                               \
  X(FUNC, 311, "func", Node)                                                 \
  X(IF, 312, "if", Node)                                                     \
  X(LOCAL, 313, "local", Node)                                               \
  X(NEWAT, 314, "newat", Node)                                               \
  X(OF, 315, "of", Token)                                                    \
  X(OM, 316, "om", Node)                                                     \
  X(OPT, 317, "opt", Token)                                                  \
  X(PRINT, 318, "print", Node)                                               \
  X(PRINTF, 319, "printf", Node)                                             \
  X(PROC, 320, "proc", Node)                                                 \
  X(PROGRAM, 321, "program", Node)                                           \
  X(READ, 322, "read", Node)                                                 \
  X(READF, 323, "readf", Node)                                               \
  X(RETURN, 324, "return", Node)                                             \
  X(THEN, 325, "then", Token)                                                \
  X(TRUE, 326, "true", Node)                                                 \
  X(VALUE, 327, "value", Node)                                               \
  X(WHILE, 328, "while", Node)                                               \
  X(WRITE, 329, "write", Token)                                              \
  X(WRITELN, 330, "writeln", Token)

// Tree kinds the scanner never returns.
#define TAVRO_TREE_KINDS(X)                                                  \
  X(STMT, 263, "mark", Mark)          /* statement mark, function source */  \
  X(EXPR_STMT, 293, "expr", Node)     /* expression statement, "()" */       \
  X(SIMPLE_ITER, 331, "iter=", Node)  /* target = e */                       \
  X(APPLY, 332, "apply", Node)        /* application or selection */         \
  X(ITER, 333, "iter", Node)          /* iterator with its condition */      \
  X(PREFIX_AT, 334, "deref", Node)    /* prefix @ */

#define TAVRO_SYNTAX_KINDS(X) TAVRO_CHAR_KINDS(X) TAVRO_TOKENS(X) TAVRO_TREE_KINDS(X)

// The role of a node kind; a pair (kind 0) and any kind not listed are plain nodes. The
// switch also rejects a number listed twice.
constexpr Tree_Role Role_Of_Kind(int kind) {
  switch (kind) {
#define TAVRO_KIND_ROLE(name, number, text, role) case number: return Tree_Role::role;
    TAVRO_SYNTAX_KINDS(TAVRO_KIND_ROLE)
#undef TAVRO_KIND_ROLE
    default: return Tree_Role::Node;
  }
}
