// SPDX-License-Identifier: GPL-3.0-or-later
// The reserved-word table. Words are bound in a fixed order, so collisions always
// resolve to the same slots; 50 of the 103 slots are filled, so every probe ends.
#include "keywords.h"

#include <cstring>

#include "../common/check.h"
#include "tokens.h"

Keywords_State keywords;
static constexpr const char* CNULL = nullptr;

// Binding order matters: it decides which of two colliding words gets the home slot.
#define KEYWORDS(X)                                                                     \
  X("and", TK_AND) X("choose", TK_CHOOSE) X("div", TK_DIV) X("do", TK_DO)              \
  X("else", TK_ELSE) X("elseif", TK_ELSEIF) X("end", TK_END) X("exists", TK_EXISTS)    \
  X("false", TK_FALSE) X("for", TK_FOR) X("forall", TK_FORALL) X("from", TK_FROM)      \
  X("fromb", TK_FROMB) X("frome", TK_FROME) X("func", TK_FUNC) X("if", TK_IF)          \
  X("iff", TK_IFF) X("impl", TK_IMPL) X("in", TK_IN) X("inter", TK_TIMES)              \
  X("less", TK_LESS) X("local", TK_LOCAL) X("mod", TK_MOD) X("newat", TK_NEWAT)        \
  X("not", TK_NOT) X("notin", TK_NOTIN) X("of", TK_OF) X("om", TK_OM) X("OM", TK_OM)   \
  X("opt", TK_OPT) X("or", TK_OR) X("print", TK_PRINT) X("printf", TK_PRINTF)          \
  X("proc", TK_PROC) X("program", TK_PROGRAM) X("read", TK_READ) X("readf", TK_READF)  \
  X("return", TK_RETURN) X("subset", TK_SUBSET) X("take", TK_TAKE) X("then", TK_THEN)  \
  X("to", TK_TO) X("true", TK_TRUE) X("union", TK_PLUS) X("value", TK_VALUE)           \
  X("where", TK_WHERE) X("while", TK_WHILE) X("with", TK_WITH) X("write", TK_WRITE)    \
  X("writeln", TK_WRITELN)

// The first five characters, doubled and summed; at most 5 seven-bit characters stay
// far below the 16-bit limit. Bytes above 127 count as negative, as signed chars do.
int16_t Key_Hash(const char* s) {
  int16_t v = 0;
  for (int i = 0; i < 5 && s[i]; i++) v = static_cast<int16_t>(v * 2 + s[i]);
  int16_t h = static_cast<int16_t>(v % Key_Slots);
  return h < 0 ? static_cast<int16_t>(h + Key_Slots) : h;
}

int Key_Locate(const char* s) {
  int h = Key_Hash(s);
  while (keywords.Table[h].key != CNULL && strcmp(keywords.Table[h].key, s) != 0) h = (h + 1) % Key_Slots;
  return h;
}

static void Key_Bind(const char* s, int t) {
  int h = Key_Locate(s);
  tv_assert(keywords.Table[h].key == CNULL);
  keywords.Table[h].key = s;
  keywords.Table[h].token = static_cast<int16_t>(t);
}

void Init_Key() {
  for (Binding& b : keywords.Table) b = Binding{CNULL, 0};
#define BIND(word, token) Key_Bind(word, token);
  KEYWORDS(BIND)
#undef BIND
  keywords.key_ready = true;
}

int Key(const char* s) {
  // Start-up binds the table; a scanner used before that binds it itself.
  if (!keywords.key_ready) Init_Key();
  return keywords.Table[Key_Locate(s)].token;
}
