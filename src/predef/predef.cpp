// Predefined functions: the table, the binding of the names at start-up, the call with
// its argument-count check, and the shared random-number generator.
#include "predef.h"

#include <string>

#include "../data/manager.h"
#include "../data/symbol.h"
#include "../front/errors.h"

// The bodies are added family by family; a row without one reports that it is missing.
Pd_Row PdList[] = {
#define TAVRO_PD_ROW(name, ac, routine) {#name, ac, nullptr, nullptr, nullptr, nullptr},
    TAVRO_PREDEFINED(TAVRO_PD_ROW)
#undef TAVRO_PD_ROW
};
const int Pd_Count = static_cast<int>(sizeof PdList / sizeof PdList[0]);

const char* Pd_Name(int32_t i) { return i >= 0 && i < Pd_Count ? PdList[i].name : "?"; }

void Mk_Pd(int32_t row) {
  Slot_Frame frame;
  IPtr* slot = Push_Slot();
  *slot = New_Block(Assoc, 0);
  Environment = New_List(*slot, Environment);
  int16_t id = find_id(PdList[row].name);
  B(*slot)->assoc.var_index = id;
  Lock(PdList[row].name);
  IPtr pd = New_Block(Predef, 0);
  B(pd)->pd.pd_code = row;
  B(pd)->pd.arg_count = PdList[row].arg_count;
  B(pd)->pd.pd_name = row;
  B(*slot)->assoc.var_value = pd;
}

void Init_Pd() {
  Environment = Nil;
  for (int32_t i = 0; i < Pd_Count; i++) Mk_Pd(i);
}

static IPtr Arg(IPtr args, int n) {
  while (n-- > 0 && args != Nil) args = B(args)->list.next;
  return args == Nil ? OM : B(args)->list.info;
}

IPtr mcPdCall(IPtr pd, IPtr args) {
  const Pd_Row& row = PdList[B(pd)->pd.pd_code];
  int16_t ac = B(pd)->pd.arg_count;
  if (ac >= 0) {
    int32_t n = 0;
    for (IPtr l = args; l != Nil; l = B(l)->list.next) n++;
    if (n != ac) {
      Warn("Error", row.name);
      Report("Error", "Wrong number of args");
    }
  }
  switch (ac) {
    case 0: if (row.f0) return row.f0(); break;
    case 1: if (row.f1) return row.f1(Arg(args, 0)); break;
    case 2: if (row.f2) return row.f2(Arg(args, 0), Arg(args, 1)); break;
    default: if (row.fl) return row.fl(args); break;
  }
  std::string m = std::string(row.name) + " is not available yet";
  Report("Error", m.c_str());
}

static uint32_t seed = 1;

double rrand() {
  seed = seed * 22695477u + 1u;
  return static_cast<double>((seed >> 16) & 32767u) / 32768.0;
}

void Seed_Random(uint16_t s) { seed = s; }
