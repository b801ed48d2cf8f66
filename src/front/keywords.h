// SPDX-License-Identifier: GPL-3.0-or-later
// The reserved words: a 103-slot open-addressing table from word to token number,
// filled once at start-up and read by the scanner for every identifier.
#pragma once

#include <cstdint>

constexpr int Key_Slots = 103;

struct Binding {
  const char* key;  // nullptr: empty slot
  int16_t token;
};
struct Keywords_State {
  Binding Table[Key_Slots];
  bool key_ready = false;  // Table has been bound
};
extern Keywords_State keywords;

void Init_Key();
// The token of a reserved word, or 0. Case-sensitive.
int Key(const char* s);

// Exposed for the tests of the probe sequence.
int16_t Key_Hash(const char* s);
int Key_Locate(const char* s);
