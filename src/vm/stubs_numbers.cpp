// Temporary stand-ins for routines of other modules, until they are merged.
#include <cstring>
#include <string>

#include "../common/check.h"
#include "../data/manager.h"
#include "../data/micro.h"

// Provides string and tuple repetition, string joining, element traversal and a copy of sets and
// tuples into arrays for printing; the three set operations only assert a false condition.
// PrintCopy drives mcStart and mcNext, keeping its worklist in a stack slot between calls.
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
  // Zero or negative n leaves NilT; n = 3 puts t in front three times.
  for (int i = 0; i < n; i++) *acc = mcCat(t, *acc);
  Top = old_top;
  // The slot now lies above Top, so it is read before anything is pushed again.
  return *acc;
}

IPtr mcStart(IPtr x) {
  if (Kind(x) == List) return x;
  if (x == NilT || x == NilHT) return Nil;
  return New_List(x, Nil);
}

int mcNext(IPtr* x, IPtr* work, int) {
  for (;;) {
    if (*work == Nil) {
      *x = OM;
      return 0;
    }
    IPtr v = B(*work)->list.info;
    *work = B(*work)->list.next;
    for (;;) {
      // Empty parts yield nothing: with NilT and then 5 pending, this goes back for the next part
      // and the call returns 5.
      if (v == Nil || v == NilT || v == NilHT) break;
      if (Kind(v) == Tree) {
        *work = New_List(B(v)->tree.tright, *work);
        v = B(v)->tree.tleft;
      } else if (Kind(v) == HTree) {
        *work = New_List(B(v)->htree.htright, *work);
        v = B(v)->htree.htleft;
      } else if (Kind(v) == List) {
        *work = New_List(B(v)->list.next, *work);
        v = B(v)->list.info;
      } else {
        *x = v;
        return 1;
      }
    }
  }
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
  // The block needs its size up front, hence one walk to count and a second to fill. Nested values
  // are converted too: {1, [2, 3]} becomes a Set_Array of two, one entry being a Tuple_Array.
  IPtr arr = New_Block(Kind(x) == Set ? Set_Array : Tuple_Array, n);
  *hold = arr;
  *work = mcStart(Kind(x) == Set ? B(x)->set.set_value : B(x)->tuple.tuple_value);
  for (int32_t i = 0; mcNext(&e, work, 1); i++) B(arr)->array.data[i] = PrintCopy(e);
  Top = old_top;
  return arr;
}

const char* Id_String(int16_t) { return "x"; }
const char* Pd_Name(int32_t) { return "pd"; }
