// Temporary stand-ins for routines of other modules, until they are merged.
#include <cstring>
#include <string>

#include "../common/check.h"
#include "../data/manager.h"
#include "../data/micro.h"

IPtr mcUnion(IPtr, IPtr) { tv_assert(!"set union"); return NilHT; }
IPtr mcInter(IPtr, IPtr) { tv_assert(!"set intersection"); return NilHT; }
IPtr mcDiff(IPtr, IPtr) { tv_assert(!"set difference"); return NilHT; }

IPtr mcStr_Concat(IPtr a, IPtr b) {
  std::string s = std::string(Str_Val(a)) + Str_Val(b);
  return New_String_N(s.data(), static_cast<int32_t>(s.size()));
}

IPtr mcStr_Rep(int16_t n, IPtr s) {
  std::string r;
  for (int i = 0; i < n; i++) r += Str_Val(s);
  return New_String_N(r.data(), static_cast<int32_t>(r.size()));
}

IPtr mcRep(int16_t n, IPtr t) {
  IPtr* old_top = Top;
  IPtr* acc = Push_Slot();
  *acc = NilT;
  for (int i = 0; i < n; i++) *acc = mcCat(t, *acc);
  Top = old_top;
  return *acc;
}



// Unsorted: elements in traversal order.
IPtr PrintCopy(IPtr x) {
  if (Kind(x) != Set && Kind(x) != Tuple) return x;
  IPtr* old_top = Top;
  IPtr* hold = Push_Slot();
  IPtr* work = Push_Slot();
  *hold = x;
  IPtr tree = Kind(x) == Set ? B(x)->set.set_value : B(x)->tuple.tuple_value;
  int32_t n = 0;
  IPtr e;
  *work = mcStart(tree);
  while (mcNext(&e, work, 1)) n++;
  IPtr arr = New_Block(Kind(x) == Set ? Set_Array : Tuple_Array, n);
  *hold = arr;
  *work = mcStart(Kind(x) == Set ? B(x)->set.set_value : B(x)->tuple.tuple_value);
  for (int32_t i = 0; mcNext(&e, work, 1); i++) B(arr)->array.data[i] = PrintCopy(e);
  Top = old_top;
  return arr;
}

const char* Pd_Name(int32_t) { return "pd"; }
