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
#include "manager.h"
#include "../common/switches.h"

Symbols_State symbols;

Bindings_State bindings;

namespace {

struct Id_Entry {
  std::string name;
  int16_t trace = 0;
  int16_t locked = 0;
  IPtr global_val = Nil;
};

std::vector<Id_Entry> ids(1);  // slot 0 unused
std::unordered_map<std::string, int16_t> by_name;
// Outermost bindings of anonymous indices made while Environment is empty (nothing bound
// at all), where no cell exists to append them to.
std::unordered_map<int16_t, IPtr> anon_globals;

bool Named(int16_t i) { return i >= 1 && i <= symbols.known; }

// Lookups that reach Base_Env give the same binding until the store is swept, Base_Env
// moves or a cell is appended; the answers are kept per epoch, by the index's 16 bits
// (anonymous ones only once the chain holds them: an unbound one gets a cell appended).
struct Base_Hit {
  uint32_t epoch = 0;
  IPtr assoc = Nil;
};
std::array<Base_Hit, 65536> base_hits;  // untouched entries cost no memory
uint32_t lookup_epoch = 1;
IPtr hits_base = Nil;

Base_Hit& Hit_Of(int16_t i) { return base_hits[static_cast<uint16_t>(i)]; }

void New_Epoch() {
  // Past 2^32 epochs an old answer could look current again: start afresh.
  if (++lookup_epoch == 0) {
    base_hits.fill(Base_Hit{});
    lookup_epoch = 1;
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
    found = ids[i].global_val;
  }
  Hit_Of(i) = Base_Hit{lookup_epoch, found};
  return found;
}

IPtr Base_Assoc(int16_t i) {
  if (hits_base != bindings.Base_Env) {
    hits_base = bindings.Base_Env;
    New_Epoch();
  }
  const Base_Hit& hit = Hit_Of(i);
  if (hit.epoch == lookup_epoch) return hit.assoc;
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
  ids.assign(1, Id_Entry{});
  by_name.clear();
  anon_globals.clear();
  symbols.known = symbols.anon = symbols.Anons = symbols.watching = 0;
  Forget_Lookups();
}

int16_t find_id(const char* p) {
  auto it = by_name.find(p);
  if (it != by_name.end()) return it->second;
  // Indices are 16-bit: past that the table cannot name more identifiers.
  if (symbols.known == INT16_MAX) Report("Error", "Too many variables");
  IPtr a = New_Block(Assoc, 0);
  symbols.known++;
  B(a)->assoc.var_index = symbols.known;
  B(a)->assoc.var_value = OM;
  Id_Entry e;
  e.name = p;
  e.global_val = a;
  ids.push_back(std::move(e));
  by_name.emplace(p, symbols.known);
  return symbols.known;
}

const char* Id_String(int16_t i) {
  if (Named(i)) return ids[i].name.c_str();
  if (i < 0) return "Anonymous";
  return "Bad-id (internal error)";
}

static void Set_Watch(const char* s, int16_t on) {
  int16_t& trace = ids[find_id(s)].trace;
  symbols.watching = static_cast<int16_t>(symbols.watching + on - trace);
  trace = on;
}

void Watch(const char* s) { Set_Watch(s, 1); }
void UnWatch(const char* s) { Set_Watch(s, 0); }
void Lock(const char* s) { ids[find_id(s)].locked = 1; }
void UnLock(const char* s) { ids[find_id(s)].locked = 0; }
int16_t Watch_Flag(int16_t i) { return Named(i) ? ids[i].trace : 0; }
int16_t Locked(int16_t i) { return Named(i) ? ids[i].locked : 0; }

// The outermost binding of an anonymous index made when Environment had no cell to extend.
static IPtr Anon_Global(int16_t i, bool make) {
  auto it = anon_globals.find(i);
  if (it != anon_globals.end()) return it->second;
  if (!make) return Nil;
  IPtr a = New_Block(Assoc, 0);
  B(a)->assoc.var_index = i;
  B(a)->assoc.var_value = OM;
  anon_globals.emplace(i, a);
  return a;
}

IPtr Global_Val(int16_t i) {
  if (Named(i)) return ids[i].global_val;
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
  for (const auto& e : anon_globals) B(e.second)->assoc.var_value = OM;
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
  for (size_t i = 1; i < ids.size(); i++) Dump_One(ids[i].global_val, defined, locked, &n);
  mcPutString("\n!dump complete\n");
}

void Mark_Globals() {
  // Counted by the table's size: a 16-bit count would wrap once the table is full.
  for (size_t i = 1; i < ids.size(); i++) Mark_All(ids[i].global_val);
  for (const auto& e : anon_globals) Mark_All(e.second);
}
