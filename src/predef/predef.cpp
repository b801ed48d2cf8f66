// SPDX-License-Identifier: GPL-3.0-or-later
// Predefined functions: the table, the binding of the names at start-up and the call with
// its argument-count check, both reached from the driver and the machine through hooks.
#include "predef.h"


#include "../common/errors.h"
#include "../common/hooks.h"
#include "../data/manager.h"
#include "../data/symbol.h"
#include "pd.h"

namespace {

// A row in the shape its argument count gives: a count of 1 takes the first argument,
// any count but 0, 1 and 2 the whole list.
constexpr Pd_Row Row(const char* name, int16_t ac, IPtr (*f)()) {
  return {name, ac, f, nullptr, nullptr, nullptr};
}
constexpr Pd_Row Row(const char* name, int16_t ac, IPtr (*f)(IPtr)) {
  return ac == 1 ? Pd_Row{name, ac, nullptr, f, nullptr, nullptr}
                 : Pd_Row{name, ac, nullptr, nullptr, nullptr, f};
}
constexpr Pd_Row Row(const char* name, int16_t ac, IPtr (*f)(IPtr, IPtr)) {
  return {name, ac, nullptr, nullptr, f, nullptr};
}

}  // namespace

constexpr Pd_Row PdList[] = {
#define TAVRO_PD_ROW(name, ac, routine) Row(#name, ac, routine),
    TAVRO_PREDEFINED(TAVRO_PD_ROW)
#undef TAVRO_PD_ROW
};
const int Pd_Count = static_cast<int>(sizeof PdList / sizeof PdList[0]);
static_assert(sizeof PdList / sizeof PdList[0] == 90, "the language has 90 built-in functions");

const char* Pd_Name(int32_t i) { return i >= 0 && i < Pd_Count ? PdList[i].name : "?"; }

void Mk_Pd(int32_t row) {
  Slot_Frame frame;
  IPtr* slot = Push_Slot();
  *slot = New_Block(Assoc, 0);
  bindings.Environment = New_List(*slot, bindings.Environment);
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
  bindings.Environment = Nil;
  for (int32_t i = 0; i < Pd_Count; i++) Mk_Pd(i);
}

IPtr Pd_Arg(IPtr args, int n) {
  // The empty list holds OM and is its own successor: a short list reads on as OM.
  while (n-- > 0) args = B(args)->list.next;
  return B(args)->list.info;
}

IPtr mcPdCall(IPtr pd, IPtr args) {
  const Pd_Row& row = PdList[B(pd)->pd.pd_code];
  int16_t ac = B(pd)->pd.arg_count;
  if (ac >= 0) {
    int32_t n = 0;
    for (IPtr l = args; l != Nil; l = B(l)->list.next) n++;
    if (n != ac) {
      Warn("Error", Pd_Name(B(pd)->pd.pd_name));
      Report("Error", "Wrong number of args");
    }
  }
  switch (ac) {
    case 0: return row.f0();
    case 1: return row.f1(Pd_Arg(args, 0));
    case 2: return row.f2(Pd_Arg(args, 0), Pd_Arg(args, 1));
    default: return row.fl(args);
  }
}

void Install_Predefined() {
  hooks.bind_predefined = Init_Pd;
  hooks.call_predefined = mcPdCall;
  hooks.predefined_name = Pd_Name;
}
