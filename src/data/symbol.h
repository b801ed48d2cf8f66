// SPDX-License-Identifier: GPL-3.0-or-later
// The identifier table: names, their numbers, watch and lock flags and the bindings of
// global identifiers. Named identifiers are 1 ... known; anonymous ones are negative.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "../common/block.h"

struct Id_Entry {
  std::string name;
  int16_t trace = 0;
  int16_t locked = 0;
  IPtr global_val = Nil;
};

// Lookups that reach Base_Env give the same binding until the store is swept, Base_Env
// moves or a cell is appended; the answers are kept per epoch, by the index's 16 bits
// (anonymous ones only once the chain holds them: an unbound one gets a cell appended).
struct Base_Hit {
  uint32_t epoch = 0;
  IPtr assoc = Nil;
};
// The remembered lookups: a record of their own, so that it is constant-initialized and
// untouched entries of the table cost no memory.
struct Base_Lookups {
  std::array<Base_Hit, 65536> base_hits;
  uint32_t lookup_epoch = 1;
  IPtr hits_base = Nil;
};
extern Base_Lookups base_lookups;

// The identifier table: its counts and its entries.
struct Symbols_State {
  int16_t known = 0;  // identifiers entered
  int16_t anon = 0;   // last anonymous index handed out
  int16_t Anons = 0;  // lowest anonymous index handed out so far
  int16_t watching = 0;  // identifiers watched: while none is, no lookup of the flag
  std::vector<Id_Entry> ids = std::vector<Id_Entry>(1);  // slot 0 unused
  std::unordered_map<std::string, int16_t> by_name;
  // Outermost bindings of anonymous indices made while Environment is empty (nothing
  // bound at all), where no cell exists to append them to.
  std::unordered_map<int16_t, IPtr> anon_globals;
};
extern Symbols_State symbols;

// The bindings: Environment, the chain of Assoc cells that identifiers are looked up in,
// and Base_Env, the chain at rest (the global level). Both are collector roots; the
// machine extends and shortens Environment, the driver sets Base_Env at start-up.
struct Bindings_State {
  IPtr Environment = Nil;
  IPtr Base_Env = Nil;
};
extern Bindings_State bindings;

// The index of a name, entering it when new. Names compare case-sensitively.
int16_t find_id(const char* p);
// The name of i; "Anonymous" for i < 0; "Bad-id (internal error)" when out of range.
const char* Id_String(int16_t i);

void Watch(const char* s);
void UnWatch(const char* s);
void Lock(const char* s);
void UnLock(const char* s);
int16_t Watch_Flag(int16_t i);
// Asked at every load and assignment, so the common case (nothing watched) is inline.
inline int16_t Watched(int16_t i) { return symbols.watching ? Watch_Flag(i) : 0; }
int16_t Locked(int16_t i);

// The global binding of i; for an unbound anonymous index a new binding at the
// outermost end of Environment.
IPtr Global_Val(int16_t i);
// The binding a reference to i denotes: the innermost in Environment, else the global one.
IPtr Get_Assoc(int16_t i);
// Drops the remembered lookups (the store was swept or the bindings' chain changed).
void Forget_Lookups();

int16_t Mk_Var();
void Free_Var();
// A function body's anonymous indices are its own table's: after the body, the lowest
// one handed out is again the enclosing code's (the value of Anons before the body).
inline void End_Own_Anonymous(int16_t lowest_before) { symbols.Anons = lowest_before; }
// After an abandoned statement: the hidden variables of its formers and insertions let go
// of their values, and numbering starts again.
void Release_Anonymous();

// "Var(%d) '%s'" or "Anon(%d)" on the console.
void Print_Id(int16_t i);
// Lists identifiers whose value is defined (or not) and that are locked (or not).
void Id_Dump(int defined, int locked);
// Marks the bindings of every global identifier (a collector root).
void Mark_Globals();
// Empties the table (a fresh interpreter).
void Init_Symbols();
