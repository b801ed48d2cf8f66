// SPDX-License-Identifier: GPL-3.0-or-later
// The identifier table: names, their numbers, watch and lock flags and the bindings of
// global identifiers. The table grows as names arrive; index 0 is never an identifier.
// Anonymous (negative) indices are handed out stack-wise by Mk_Var / Free_Var.
#include "symbol.h"

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/switches.h"
#include "manager.h"

Symbols_State symbols;
Base_Lookups base_lookups;
Bindings_State bindings;

namespace {

bool Named(int16_t i) { return i >= 1 && i <= symbols.known; }

Base_Hit& Hit_Of(int16_t i) { return base_lookups.base_hits[static_cast<uint16_t>(i)]; }

void New_Epoch() {
  // Past 2^32 epochs an old answer could look current again: start afresh.
  if (++base_lookups.lookup_epoch == 0) {
    base_lookups.base_hits.fill(Base_Hit{});
    base_lookups.lookup_epoch = 1;
  }
}

// The search behind a remembered lookup, and what it remembers.
[[gnu::noinline]] IPtr Base_Search(int16_t i) {
  IPtr found = Nil;
  for (IPtr e = bindings.Base_Env; e != Nil && found == Nil; e = B(e)->list.next) {
    IPtr a = B(e)->list.info;
    if (B(a)->assoc.var_index == i) found = a;
  }
  if (found == Nil) {
    if (i < 0) return Global_Val(i);
    found = symbols.ids[i].global_val;
  }
  Hit_Of(i) = Base_Hit{base_lookups.lookup_epoch, found};
  return found;
}

IPtr Base_Assoc(int16_t i) {
  if (base_lookups.hits_base != bindings.Base_Env) {
    base_lookups.hits_base = bindings.Base_Env;
    New_Epoch();
  }
  const Base_Hit& hit = Hit_Of(i);
  if (hit.epoch == base_lookups.lookup_epoch) return hit.assoc;
  return Base_Search(i);
}

[[gnu::cold]] void Trace_Push(int16_t i) {
  snprintf(report.io_temp, IO_Temp_Size, "%s -- ", "Push");
  mcEputs();
  Print_Id(i);
  mcputc('\n');
}

}  // namespace

void Forget_Lookups() { New_Epoch(); }

void Init_Symbols() {
  symbols.ids.assign(1, Id_Entry{});
  symbols.by_name.clear();
  symbols.anon_globals.clear();
  symbols.known = symbols.anon = symbols.Anons = symbols.watching = 0;
  Forget_Lookups();
}

int16_t find_id(const char* p) {
  auto it = symbols.by_name.find(p);
  if (it != symbols.by_name.end()) return it->second;
  // Indices are 16-bit: past that the table cannot name more identifiers.
  if (symbols.known == INT16_MAX) Report("Error", "Too many variables");
  IPtr a = New_Block(Assoc, 0);
  symbols.known++;
  B(a)->assoc.var_index = symbols.known;
  B(a)->assoc.var_value = OM;
  Id_Entry e;
  e.name = p;
  e.global_val = a;
  symbols.ids.push_back(std::move(e));
  symbols.by_name.emplace(p, symbols.known);
  return symbols.known;
}

const char* Id_String(int16_t i) {
  if (Named(i)) return symbols.ids[i].name.c_str();
  if (i < 0) return "Anonymous";
  return "Bad-id (internal error)";
}

static void Set_Watch(const char* s, int16_t on) {
  int16_t& trace = symbols.ids[find_id(s)].trace;
  symbols.watching = static_cast<int16_t>(symbols.watching + on - trace);
  trace = on;
}

void Watch(const char* s) { Set_Watch(s, 1); }
void UnWatch(const char* s) { Set_Watch(s, 0); }
void Lock(const char* s) { symbols.ids[find_id(s)].locked = 1; }
void UnLock(const char* s) { symbols.ids[find_id(s)].locked = 0; }
int16_t Watch_Flag(int16_t i) { return Named(i) ? symbols.ids[i].trace : 0; }
int16_t Locked(int16_t i) { return Named(i) ? symbols.ids[i].locked : 0; }

// The outermost binding of an anonymous index made when Environment had no cell to extend.
static IPtr Anon_Global(int16_t i, bool make) {
  auto it = symbols.anon_globals.find(i);
  if (it != symbols.anon_globals.end()) return it->second;
  if (!make) return Nil;
  IPtr a = New_Block(Assoc, 0);
  B(a)->assoc.var_index = i;
  B(a)->assoc.var_value = OM;
  symbols.anon_globals.emplace(i, a);
  return a;
}

IPtr Global_Val(int16_t i) {
  if (Named(i)) return symbols.ids[i].global_val;
  IPtr a0 = Anon_Global(i, bindings.Environment == Nil);
  if (a0 != Nil) return a0;
  Slot_Frame frame;
  IPtr* a = Push_Slot();
  *a = New_Block(Assoc, 0);
  B(*a)->assoc.var_index = i;
  B(*a)->assoc.var_value = OM;
  IPtr cell = New_List(*a, Nil);
  IPtr last = bindings.Environment;
  while (B(last)->list.next != Nil) last = B(last)->list.next;
  Write_Barrier(last);
  B(last)->list.next = cell;
  Forget_Lookups();
  IPtr found = *a;
  return found;
}

IPtr Get_Assoc(int16_t i) {
  if (switches.trace_debug) Trace_Push(i);
  const IPtr base = bindings.Base_Env;
  for (IPtr e = bindings.Environment; e != Nil; e = B(e)->list.next) {
    if (e == base && (Named(i) || i < 0)) return Base_Assoc(i);
    IPtr a = B(e)->list.info;
    if (B(a)->assoc.var_index == i) return a;
  }
  return Global_Val(i);
}

int16_t Mk_Var() {
  symbols.anon--;
  if (symbols.anon < symbols.Anons) symbols.Anons = symbols.anon;
  return symbols.anon;
}

void Free_Var() { symbols.anon++; }

void Release_Anonymous() {
  symbols.anon = 0;
  for (const auto& e : symbols.anon_globals) B(e.second)->assoc.var_value = OM;
  for (IPtr e = bindings.Base_Env; e != Nil; e = B(e)->list.next) {
    IPtr a = B(e)->list.info;
    if (B(a)->assoc.var_index < 0) B(a)->assoc.var_value = OM;
  }
}

void Print_Id(int16_t i) {
  // A long name is written whole, past the message buffer.
  std::string text = i < 0 ? "Anon(" + std::to_string(-i) + ")"
                           : "Var(" + std::to_string(i) + ") '" + Id_String(i) + "'";
  mcPutString(text.c_str());
}

namespace {

void Dump_One(IPtr a, int defined, int locked, int* n) {
  int16_t e = B(a)->assoc.var_index;
  if (e <= 0) return;
  bool is_defined = Kind(B(a)->assoc.var_value) != Undef;
  if (is_defined != (defined == 1) || Locked(e) != locked) return;
  (*n)++;
  mcPutString(Id_String(e));
  mcputc(*n % 5 == 0 ? '\n' : '\t');
}

}  // namespace

void Id_Dump(int defined, int locked) {
  int n = 0;
  for (IPtr e = bindings.Environment; e != Nil; e = B(e)->list.next)
    Dump_One(B(e)->list.info, defined, locked, &n);
  for (size_t i = 1; i < symbols.ids.size(); i++)
    Dump_One(symbols.ids[i].global_val, defined, locked, &n);
  mcPutString("\n!dump complete\n");
}

void Mark_Globals() {
  // Counted by the table's size: a 16-bit count would wrap once the table is full.
  for (size_t i = 1; i < symbols.ids.size(); i++) Mark_All(symbols.ids[i].global_val);
  for (const auto& e : symbols.anon_globals) Mark_All(e.second);
}
