// SPDX-License-Identifier: GPL-3.0-or-later
// Set, tuple, type, string and conversion functions: the kind tests, domain and image of
// maps and tuples, power sets and subsets of one size, tuple bounds and the default origin,
// characters and codes, max and min, numerators and denominators, and as_string.
// Every block held across an allocation sits in a stack slot; nothing here recurses.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "../common/errors.h"
#include "../data/filetab.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/mp.h"
#include "../vm/mc_io.h"
#include "pd.h"
#include "predef.h"

namespace {

IPtr Bool(bool b) { return b ? ITRUE : IFALSE; }

int32_t Tree_Len(IPtr t) { return t == NilT ? 0 : mcTLen(t); }

// The component count of a tuple, up to its last component that is not OM.
int32_t Tuple_Len(IPtr t) { return Tree_Len(B(t)->tuple.tuple_value); }

// An index or bound as an integer value. Origins are small and lengths 32-bit, so only
// a positive value can pass 32 bits; it is made from its decimal text.
IPtr Int_Value(int64_t v) {
  if (v <= INT32_MAX) return New_Integer(static_cast<int32_t>(v));
  char text[32];
  snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
  return mpStrToInt(text);
}

// The first component of a pair, or 0 when e is not a tuple of exactly two components.
IPtr Pair_First(IPtr e) {
  if (Kind(e) != Tuple || Tuple_Len(e) != 2) return 0;
  return mcAccess(B(e)->tuple.tuple_value, 0);
}

// A finished hash tree (a slot's content) as a set; OM stays OM.
IPtr Set_Of(IPtr* tree) {
  if (Kind(*tree) == Undef) return OM;
  return Wrap_Set(*tree);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Kind tests

IPtr pdAtom(IPtr x) { return Bool(Kind(x) == Atom); }
IPtr pdBool(IPtr x) { return Bool(Kind(x) == Boolean); }
IPtr pdDefined(IPtr x) { return Bool(Kind(x) != Undef); }
IPtr pdInt(IPtr x) { return Bool(is_big(x)); }
IPtr pdFile(IPtr x) {
  return Bool(Kind(x) == File && File_Stream(B(x)->file.file_value) != nullptr);
}
IPtr pdReal(IPtr x) { return Bool(Kind(x) == Real); }
IPtr pdRational(IPtr x) { return Bool(is_rat(x)); }
IPtr pdFunc(IPtr x) { return Bool(Kind(x) == Func || Kind(x) == Predef); }
IPtr pdNumber(IPtr x) { return Bool(is_num(x)); }
IPtr pdOm(IPtr x) { return Bool(Kind(x) == Undef); }
IPtr pdSet(IPtr x) { return Bool(Kind(x) == Set); }
IPtr pdStr(IPtr x) { return Bool(Kind(x) == String); }
IPtr pdTuple(IPtr x) { return Bool(Kind(x) == Tuple); }

// A set whose elements are all pairs with a defined first component.
IPtr pdMap(IPtr x) {
  if (Kind(x) != Set) return IFALSE;
  Elem_Walk w(B(x)->set.set_value);
  IPtr e;
  while (w.Next(&e)) {
    IPtr first = Pair_First(e);
    if (!first || Kind(first) == Undef) return IFALSE;
  }
  return ITRUE;
}

// ---------------------------------------------------------------------------------------
// Domain and image

namespace {

// The set of the indices (or, with values, the components) of tuple t that are not OM.
IPtr Tuple_Parts(IPtr t, bool values) {
  Slot_Frame slots;
  IPtr* tree = slots.Push(NilHT);
  IPtr* x = slots.Push();
  int64_t index = B(t)->tuple.tuple_origin;
  Elem_Walk w(B(t)->tuple.tuple_value);
  IPtr c;
  for (; w.Next(&c); index++) {
    if (Kind(c) == Undef) continue;
    *x = values ? c : Int_Value(index);
    mcNSHWith(*x, tree);
  }
  return Set_Of(tree);
}

// The first (or, with images, the second) components of a map's pairs; OM if an element
// is no pair. The image refuses a pair whose first component is OM; the domain takes it,
// and is OM too, as no set holds OM.
IPtr Map_Parts(IPtr s, bool images) {
  Slot_Frame slots;
  IPtr* tree = slots.Push(NilHT);
  Elem_Walk w(B(s)->set.set_value);
  IPtr e;
  while (w.Next(&e)) {
    IPtr first = Pair_First(e);
    if (!first || Kind(first) == Undef) return OM;
    mcNSHWith(images ? mcAccess(B(e)->tuple.tuple_value, 1) : first, tree);
  }
  return Set_Of(tree);
}

}  // namespace

IPtr pdDomain(IPtr x) {
  if (Kind(x) == Set) return Map_Parts(x, false);
  if (Kind(x) == Tuple) return Tuple_Parts(x, false);
  Report("Error", "domain");
}

IPtr pdRange(IPtr x) {
  if (Kind(x) == Set) return Map_Parts(x, true);
  if (Kind(x) == Tuple) return Tuple_Parts(x, true);
  Report("Error", "image");
}

// ---------------------------------------------------------------------------------------
// Power sets and subsets of one size. Subsets are built as lists that share their tails,
// and become sets only at the end.

namespace {

// The elements of a set as a list in the slot, the last one walked first.
void Reversed_Elements(IPtr s, IPtr* list) {
  *list = Nil;
  Elem_Walk w(B(s)->set.set_value);
  IPtr e;
  while (w.Next(&e)) *list = New_List(e, *list);
}

// The list of subset lists in the slot made a set of sets, its cells reused.
IPtr Set_Of_Subsets(IPtr* subsets) {
  for (IPtr l = *subsets; l != Nil; l = B(l)->list.next) {
    IPtr s = New_Set(B(l)->list.info);
    Write_Barrier(l);
    B(l)->list.info = s;
  }
  return New_Set(*subsets);
}

}  // namespace

// For each element e, each subset t of the list so far is followed by e with t, both
// put on the front of the new list.
IPtr pdPow(IPtr s) {
  if (Kind(s) != Set) Report("Error", "pow");
  Slot_Frame slots;
  IPtr* subsets = slots.Push(New_List(Nil, Nil));
  IPtr* next = slots.Push(Nil);
  IPtr* with = slots.Push();
  Elem_Walk w(B(s)->set.set_value);
  IPtr e;
  while (w.Next(&e)) {
    *next = Nil;
    for (IPtr l = *subsets; l != Nil; l = B(l)->list.next) {
      IPtr t = B(l)->list.info;
      *next = New_List(t, *next);
      *with = New_List(e, t);
      *next = New_List(*with, *next);
    }
    *subsets = *next;
  }
  *next = Nil;
  return Set_Of_Subsets(subsets);
}

// The k-subsets in the order of the recursion over the element list h:T,
//   F(0, L) = [[]];  F(j, L) = [] when L has fewer than j elements;
//   F(j, h:T) = reverse(map(h:, F(j - 1, T))) ++ F(j, T),
// computed without recursion from the shortest suffix of the list to the whole list. F(j)
// of the current suffix lives in entry j of a scratch array; an entry is kept only while a
// longer suffix still needs it.
IPtr pdNpow(IPtr a, IPtr b) {
  if (Kind(a) != Set) std::swap(a, b);
  if (Kind(a) != Set || Kind(b) != Integer) Report("Error", "npow");
  int32_t k = Int_Val(b);
  if (k < 0) return OM;
  int32_t n = mcHLen(B(a)->set.set_value);
  Slot_Frame slots;
  IPtr* elems = slots.Push();
  IPtr* f = slots.Push();
  IPtr* acc = slots.Push();
  IPtr* cell = slots.Push();
  if (k > n) {
    *acc = Nil;
    return New_Set(*acc);
  }
  *f = New_Block(Tuple_Array, k + 1);
  // Entries are read through the block each time: its layout is packed.
  auto F = [&](int32_t j) -> IPtr { return B(*f)->array.data[j]; };
  auto Set_F = [&](int32_t j, IPtr v) {
    Write_Barrier(*f);
    B(*f)->array.data[j] = v;
  };
  for (int32_t j = 0; j <= k; j++) Set_F(j, Nil);
  Set_F(0, New_List(Nil, Nil));
  Reversed_Elements(a, elems);
  int32_t m = 0;  // length of the current suffix
  for (IPtr l = *elems; l != Nil; l = B(l)->list.next) {
    m++;
    IPtr h = B(l)->list.info;
    int32_t before = n - m;  // elements still to come in front of the suffix
    int32_t lo = std::max(1, k - before), hi = std::min(k, m);
    for (int32_t j = hi; j >= lo; j--) {
      *acc = F(j);
      for (IPtr w = F(j - 1); w != Nil; w = B(w)->list.next) {
        *cell = New_List(h, B(w)->list.info);
        *acc = New_List(*cell, *acc);
      }
      Set_F(j, *acc);
    }
    if (lo - 1 >= 1) Set_F(lo - 1, Nil);
  }
  *acc = F(k);
  *f = Nil;
  *elems = Nil;
  return Set_Of_Subsets(acc);
}

// ---------------------------------------------------------------------------------------
// Tuple bounds and the default origin

IPtr pdLo(IPtr t) {
  if (Kind(t) != Tuple) Report("Error", "lo: needs tuple");
  return Int_Value(B(t)->tuple.tuple_origin);
}

IPtr pdHi(IPtr t) {
  if (Kind(t) != Tuple) Report("Error", "hi: needs tuple");
  return Int_Value(static_cast<int64_t>(B(t)->tuple.tuple_origin) + Tuple_Len(t) - 1);
}

IPtr pdOrigin(IPtr args) {
  int32_t old = store.def_orig;
  IPtr n = B(args)->list.info;  // OM for origin()
  if (Kind(n) == Integer) Set_Default_Origin(Int_Val(n));
  return Int_Value(old);
}

// ---------------------------------------------------------------------------------------
// Characters and codes, order, numerators

IPtr pdChar(IPtr n) {
  if (Kind(n) != Integer) Report("Error", "char");
  int v = Int_Val(n);
  if (v < 1 || v > 255) return OM;
  char c = static_cast<char>(v);
  return New_String_N(&c, 1);
}

IPtr pdOrd(IPtr s) {
  if (Kind(s) != String) Report("Error", "ord");
  const char* text = Str_Val(s);
  if (text[0] == 0 || text[1] != 0) return OM;
  return New_Integer(static_cast<unsigned char>(text[0]));
}

// When neither is below the other, max gives its first argument and min its second.
IPtr pdMax(IPtr a, IPtr b) { return mcLt(a, b) ? b : a; }
IPtr pdMin(IPtr a, IPtr b) { return mcLt(a, b) ? a : b; }

IPtr pdNumerator(IPtr x) {
  if (is_big(x)) return x;
  if (Kind(x) == Rational) return mpNorm(B(x)->rat.numV);
  return OM;
}

IPtr pdDenominator(IPtr x) {
  if (is_big(x)) return New_Integer(1);
  if (Kind(x) == Rational) return mpNorm(B(x)->rat.denV);
  return OM;
}

// ---------------------------------------------------------------------------------------
// as_string

namespace {

// Numbers are formatted into a buffer of this size. %g never needs more than the
// precision and 7 characters (sign, point, exponent), so a larger precision is limited to
// the largest that fits; beyond 17 digits a double only shows its exact binary value.
constexpr int Number_Text_Size = 80;
constexpr int Max_Text_Prec = Number_Text_Size - 8;

std::string Func_Source(IPtr f) {
  std::string text;
  IPtr src = B(f)->close.cl_src;
  if (Kind(src) == String) return Str_Val(src);
  for (IPtr l = src; Kind(l) == List && l != Nil; l = B(l)->list.next) {
    IPtr line = B(l)->list.info;
    if (Kind(line) == String) text += Str_Val(line);
  }
  return text;
}

}  // namespace

IPtr pdAsString(IPtr args) {
  IPtr x = B(args)->list.info;
  IPtr p = B(B(args)->list.next)->list.info;  // OM when omitted
  int prec = printer.r_prec;
  if (Kind(p) == Integer) prec = Int_Val(p);
  else if (p != OM) Report("Error", "Bad precision to as_string");
  char text[Number_Text_Size];
  switch (Kind(x)) {
    case Integer:
      snprintf(text, sizeof text, "%d", Int_Val(x));
      return New_String(text);
    case Bignum:
    case Rational:
      // Beyond the reals the text is the exact value's, rounded as %g rounds.
      if (!mpFitsReal(x)) return New_String(mpGText(x, std::min(prec, Max_Text_Prec)).c_str());
      [[fallthrough]];
    case Real:
      // A negative precision is printf's: as if none were given.
      snprintf(text, sizeof text, "%0.*g", std::min(prec, Max_Text_Prec), mpDouble(x));
      return New_String(text);
    case Func: return New_String(Func_Source(x).c_str());
    case Predef: return New_String(Pd_Name(B(x)->pd.pd_name));
    default: return New_String("Not available as string");
  }
}
