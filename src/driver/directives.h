// SPDX-License-Identifier: GPL-3.0-or-later
// Directives: input lines beginning with "!", run by the scanner (through the hooks) as
// they are read. Dispatch goes through one table of directive words, then the switches'
// own table of on/off words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// text is the directive line from its "!", without the newline; it may be modified.
// Returns 0, or TK_CLEAR for the clear directive.
int Bang(char* text);
// The directive words, then the switch names, in table order; nullptr past the end (for
// the console's completion).
const char* Directive_Word(int i);

// A directive's routine: word is the directive word, arg its argument ("" when none).
// Returns 0 or the token the scanner is to return.
using Directive_Action = int (*)(const char* word, char* arg);
struct Directive {
  const char* word;
  Directive_Action action;
};

// Aliases: find_alias gives the index of name, or aliases when there is none.
constexpr int Max_Aliases = 50;
int find_alias(const char* name);
const char* in_alias(const char* name);
void alias(const char* name, const char* string);
void Clear_Aliases();

char* skip_space(char* s);
char* find_space(char* s);
bool good_id(const char* s);

// Lists the identifiers: the locked, the defined and the undefined ones.
void All();

// A transcript that could not be written is reported ("Cannot write to ...") and closed.
void Check_Transcript();

// The aliases in use, the pp destination and the transcript's name (both names shown by
// the shell; "" for the console and for no transcript). The transcript itself is
// scanner.record, written by the character source.
struct Directives_State {
  int16_t aliases = 0;
  std::string names[Max_Aliases], strings[Max_Aliases];  // alias i: names[i] stands for strings[i]
  FILE* pp_out = nullptr;                                // stdout, or a file opened for appending
  std::string ppfilename;
  std::string recordfilename;
};
extern Directives_State directives;
