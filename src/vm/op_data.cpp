// Data construction and selection, and the iterator instructions: tuples, sets, ranges,
// counts, application and slices, and iterator states over ranges, strings, tuples and
// sets. These are the plain forms for integers, strings and tuples.
#include <cstring>
#include <string>

#include "../common/check.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/symbol.h"
#include "../front/errors.h"
#include "../front/exec.h"
#include "instr.h"
#include "mc_io.h"
#include "op_aux.h"

namespace {

enum Iter_Types : int8_t {
  Plain_Iter = 1, Map_Iter, MMap_Iter, Count_Iter, String_Iter, Set_Iter, Tuple_Iter,
  String_Map_Iter, Set_Map_Iter, Tuple_Map_Iter, String_MMap_Iter, Set_MMap_Iter,
  Tuple_MMap_Iter,
};

enum Sel_Types : int8_t { SMap_Sel = 1, MMap_Sel, Slice_Sel };

// The list lo, lo + step, ... not past hi, of small integers (a zero step gives Nil).
IPtr Int_Range(int32_t lo, int32_t hi, int32_t step) {
  IPtr* old_top = Top;
  IPtr* acc = Push_Slot();
  *acc = Nil;
  if (step != 0) {
    for (int64_t a = lo; step > 0 ? a <= hi : a >= hi; a += step) {
      IPtr* v = Push_Slot();
      *v = New_Integer(static_cast<int32_t>(a));
      *acc = New_List(*v, *acc);
      Top--;
    }
  }
  IPtr rev = Nil;
  for (IPtr l = *acc; l != Nil; l = B(l)->list.next) {
    *Top = rev;
    rev = New_List(B(l)->list.info, rev);
  }
  Top = old_top;
  return rev;
}

int32_t Str_Len(IPtr s) { return static_cast<int32_t>(strlen(Str_Val(s))); }

// Appends a selector to a reference's chain (the slots hold ref, the new selector).
void Add_Sel(IPtr sel, IPtr ref) {
  IPtr* p = &B(ref)->ref.sel_list;
  IPtr last = Nil;
  for (IPtr s = *p; s != Nil; s = B(s)->sel.sel_next) last = s;
  if (last == Nil) B(ref)->ref.sel_list = sel;
  else B(last)->sel.sel_next = sel;
}

// A selector on a reference held in a slot below the arguments; the reference stays the result.
void Select_Ref(IPtr ref, int8_t is, IPtr at, IPtr to) {
  IPtr* old_top = Top;
  *++Top = at;
  *++Top = to;
  IPtr s = New_Block(Sel, 0);
  B(s)->sel.sel_is = is;
  B(s)->sel.at_index = at;
  B(s)->sel.to_index = to;
  B(s)->sel.sel_next = Nil;
  Top = old_top;
  Add_Sel(s, ref);
}

IPtr Key_Of(IPtr* arg) {
  if (Kind(*arg) == List) *arg = New_Tuple(*arg, 1);
  return *arg;
}

void Watch_Apply(IPtr f, IPtr arg, const char* open, const char* close) {
  std::string head = std::string("! Evaluate: ") + Id_String(Id_Watched(f)) + open;
  mcPutString(head.c_str());
  if (Kind(arg) == List) {
    for (IPtr l = arg; l != Nil; l = B(l)->list.next) {
      mcPrint(B(l)->list.info, stdout, verbose);
      if (B(l)->list.next != Nil) show(", ", stdout);
    }
  } else {
    mcPrint(arg, stdout, verbose);
  }
  show(close, stdout);
  mcFlush(stdout);
}

void Watch_Yields(IPtr r) {
  mcPutString("! Yields: ");
  mcPrint(r, stdout, verbose);
  mcFlush(stdout);
}

// The component or character at an integer index; OM beyond the end.
IPtr Index_Value(IPtr f, IPtr idx, bool* bad) {
  *bad = !Small(idx);
  if (*bad) return OM;
  int32_t i = Int_Val(idx);
  if (Kind(f) == String) {
    if (i < 1) return *bad = true, OM;
    if (i > Str_Len(f)) return OM;
    return New_String_N(Str_Val(f) + i - 1, 1);
  }
  int32_t o = B(f)->tuple.tuple_origin;
  if (i < o) return *bad = true, OM;
  IPtr tree = B(f)->tuple.tuple_value;
  if (i - o >= mcTLen(tree) || tree == NilT) return OM;
  return mcAccess(tree, i - o);
}

}  // namespace

void opMk_Tuple() { *Top = New_Tuple(*Top, def_orig); }
void opMk_Set() { *Top = New_Set(*Top); }

void opCnt2() {
  if (!Small(Opnd(1)) || !Small(Opnd(0))) Report("Error", "Bad args in low..high");
  IPtr r = Int_Range(Int_Val(Opnd(1)), Int_Val(Opnd(0)), 1);
  Top--;
  *Top = r;
}

void opCnt3() {
  if (!Small(Opnd(2)) || !Small(Opnd(1)) || !Small(Opnd(0)))
    Report("Error", "Bad args in low,next..high");
  int32_t lo = Int_Val(Opnd(2));
  IPtr r = Int_Range(lo, Int_Val(Opnd(0)), Int_Val(Opnd(1)) - lo);
  Top -= 2;
  *Top = r;
}

void opCount() {
  IPtr x = *Top;
  int32_t n = 0;
  switch (Kind(x)) {
    case String: n = Str_Len(x); break;
    case Tuple: n = B(x)->tuple.tuple_value == NilT ? 0 : mcTLen(B(x)->tuple.tuple_value); break;
    case List:
      for (IPtr l = x; l != Nil; l = B(l)->list.next) n++;
      break;
    case Set: {
      IPtr h = B(x)->set.set_value;
      if (h == NilHT) n = 0;
      else if (Kind(h) == HTree) n = B(h)->htree.hlen;
      else if (Kind(h) == List) for (IPtr l = h; l != Nil; l = B(l)->list.next) n++;
      else n = 1;
      break;
    }
    default: BAD_ARGS("#", 0, x);
  }
  *Top = New_Integer(n);
}

void opWith() {
  IPtr s = Opnd(1);
  if (Kind(s) == Set) {
    IPtr r = mcWith(Opnd(0), s);
    Top--;
    *Top = r;
    return;
  }
  if (Kind(s) != Tuple) BAD_ARGS("with", s, Opnd(0));
  // Both operands stay in their slots while the tree grows.
  IPtr tree = mcCat(B(s)->tuple.tuple_value, Opnd(0));
  IPtr r = New_Tuple(tree, B(Opnd(1))->tuple.tuple_origin);
  Top--;
  *Top = r;
}

void opLess() {
  if (Kind(Opnd(1)) != Set) BAD_ARGS("less", Opnd(1), Opnd(0));
  IPtr r = mcLess(Opnd(0), Opnd(1));
  Top--;
  *Top = r;
}

void opFrom() {
  mcFrom(Opnd(1), Opnd(0));
  Top -= 2;
}
void opFromb() {
  mcFromb(Opnd(1), Opnd(0));
  Top -= 2;
}
void opFrome() {
  mcFrome(Opnd(1), Opnd(0));
  Top -= 2;
}

void opOrig() {
  IPtr a = Opnd(1), b = Opnd(0);
  IPtr t = Kind(a) == Tuple ? a : b, n = Kind(a) == Tuple ? b : a;
  if (Kind(t) != Tuple || !Small(n)) BAD_ARGS("@", a, b);
  IPtr r = New_Tuple(B(t)->tuple.tuple_value, Int_Val(n));
  Top--;
  *Top = r;
}

void opSMap() {
  IPtr f = Opnd(1);
  bool watched = Id_Watched(f) != 0;
  if (watched) Watch_Apply(f, Opnd(0), "(", ")");
  IPtr r = OM;
  switch (Kind(f)) {
    case Func:
      if (Call_Func()) return;
      if (watched) Watch_Yields(*Top);
      return;
    case Ref: Select_Ref(f, SMap_Sel, Key_Of(Top), OM); r = Opnd(1); break;
    case String:
    case Tuple: {
      bool bad = false;
      r = Index_Value(f, Opnd(0), &bad);
      if (bad) BAD_SMAP("", f, Opnd(0));
      break;
    }
    case Predef:
      if (Kind(Opnd(0)) != List) Opnd(0) = New_List(Opnd(0), Nil);
      r = mcPdCall(Opnd(1), Opnd(0));
      break;
    case Set: {
      IPtr key = Key_Of(Top);
      if (key == OM) BAD_SMAP("", f, key);
      IPtr h = mcImages(B(f)->set.set_value, key);
      if (h == NilHT) r = OM;
      else if (Kind(h) == HTree || Kind(h) == List) BAD_SMAP("multiple images", f, Opnd(0));
      else r = h;
      break;
    }
    default: BAD_SMAP("", f, Opnd(0));
  }
  if (watched) Watch_Yields(r);
  Top--;
  *Top = r;
}

void opMMap() {
  IPtr f = Opnd(1);
  switch (Kind(f)) {
    case Ref: Select_Ref(f, MMap_Sel, Key_Of(Top), OM); break;
    case String:
    case Tuple: {
      bool bad = false;
      IPtr v = Index_Value(f, Opnd(0), &bad);
      if (bad) BAD_MMAP("", f, Opnd(0));
      *Top = v;
      IPtr* old_top = Top;
      IPtr* l = Push_Slot();
      *l = v == OM ? Nil : New_List(v, Nil);
      IPtr s = New_Set(*l);
      Top = old_top;
      Opnd(1) = s;
      break;
    }
    default: BAD_MMAP("", f, Opnd(0));
  }
  Top--;
}

void opSlice() {
  IPtr b = Opnd(2), lo = Opnd(1), hi = Opnd(0);
  if (Kind(b) == Ref) {
    Select_Ref(b, Slice_Sel, lo, hi);
    Top -= 2;
    return;
  }
  if (Kind(b) != String && Kind(b) != Tuple) BAD_SLICE("", b, lo, hi);
  int32_t o = Kind(b) == String ? 1 : B(b)->tuple.tuple_origin;
  IPtr tree = Kind(b) == Tuple ? B(b)->tuple.tuple_value : NilT;
  int32_t len = Kind(b) == String ? Str_Len(b) : (tree == NilT ? 0 : mcTLen(tree));
  if ((lo != Nil && !Small(lo)) || (hi != Nil && !Small(hi))) BAD_SLICE("", b, lo, hi);
  int32_t l = lo == Nil ? o : Int_Val(lo);
  int32_t h = hi == Nil ? o + len - 1 : Int_Val(hi);
  if (l < o || h > o + len - 1 || h < l - 1) BAD_SLICE("", b, lo, hi);
  IPtr r;
  if (Kind(b) == String) {
    r = New_String_N(Str_Val(b) + (l - o), h - l + 1);
  } else {
    IPtr* old_top = Top;
    IPtr* acc = Push_Slot();
    *acc = Nil;
    for (int32_t i = h; i >= l; i--) *acc = New_List(mcAccess(tree, i - o), *acc);
    r = New_Tuple(*acc, o);
    Top = old_top;
  }
  Top -= 2;
  *Top = r;
}

// ---------------------------------------------------------------------------------------
// Iterators

namespace {

void Del_Env(IPtr target) {
  switch (Kind(target)) {
    case Ref: Environment = B(Environment)->list.next; break;
    case Undef: break;
    case Tuple: {
      IPtr tree = B(target)->tuple.tuple_value;
      int32_t n = tree == NilT ? 0 : mcTLen(tree);
      for (int32_t i = 0; i < n; i++) Del_Env(mcAccess(tree, i));
      break;
    }
    default: {
      snprintf(io_temp, IO_Temp_Size, "Kind = %d\n", Kind(target));
      mcEputs();
      tv_assert(!"iterator target");
    }
  }
}

// Stack: rest lhs src; the iterator replaces rest.
void GIter(int request) {
  IPtr it = New_Block(Iter, 0);
  Block* b = B(it);
  b->iter.i_LHS = Opnd(1);
  b->iter.i_Rest = Opnd(2);
  b->iter.i_cnt = 0;
  IPtr src = Opnd(0);
  Opnd(2) = it;  // the fresh iterator rides in the chain slot from here on
  switch (Kind(src)) {
    case String:
      b->iter.i_kind = static_cast<C_Instr>(String_Iter + 3 * (request - 1));
      b->iter.i_Values = src;
      break;
    case Set:
      b->iter.i_kind = static_cast<C_Instr>(Set_Iter + 3 * (request - 1));
      b->iter.i_Values = mcStart(B(src)->set.set_value);
      break;
    case Tuple:
      b->iter.i_kind = static_cast<C_Instr>(Tuple_Iter + 3 * (request - 1));
      b->iter.i_Values = mcStart(B(src)->tuple.tuple_value);
      b->iter.i_cnt = static_cast<C_Int>(B(src)->tuple.tuple_origin - 1);
      break;
    case List: b->iter.i_kind = Count_Iter; b->iter.i_Values = src; break;
    default: Opnd(2) = b->iter.i_Rest; BAD_VAL("Can't iterate over", src);
  }
  Top -= 2;
}

// A range list [current, bound, step] in the slot at the top.
void Range_List(IPtr lo, IPtr hi, IPtr step) {
  IPtr* old_top = Top;
  *++Top = lo;
  *++Top = hi;
  *++Top = step;
  IPtr* l = Push_Slot();
  *l = New_List(old_top[3], Nil);
  *l = New_List(old_top[2], *l);
  *l = New_List(old_top[1], *l);
  IPtr r = *l;
  Top = old_top;
  *++Top = r;
}

// The value of an integer that fits 32 bits (steps may be big integers).
int64_t Int_Of(IPtr v) {
  if (Kind(v) == Integer) return Int_Val(v);
  int64_t a = 0;
  for (int i = B(v)->bn.length - 1; i >= 0; i--) a = a * 16384 + BN_Digits(v)[i];
  return B(v)->bn.sign < 0 ? -a : a;
}

// The next value of an integer range, or false when it is done.
bool Count_Next(IPtr range, IPtr* value) {
  IPtr c = B(range)->list.info;
  IPtr rest = B(range)->list.next;
  int64_t cv = Int_Of(c), b = Int_Of(B(rest)->list.info);
  int64_t s = Int_Of(B(B(rest)->list.next)->list.info);
  if (s == 0 || (s > 0 && cv > b) || (s < 0 && cv < b)) return false;
  *value = c;
  int64_t next = cv + s;
  // Past 32 bits the bound, a small integer, is certainly passed.
  if (next > INT32_MAX || next < INT32_MIN) next = s > 0 ? b + 1 : b - 1;
  B(range)->list.info = New_Integer(static_cast<int32_t>(next));
  return true;
}

}  // namespace

void opMk_Iter() { GIter(Plain_Iter); }
void opMk_FIter() { GIter(Map_Iter); }
void opMk_MIter() { GIter(MMap_Iter); }

void opMk_2Cnt() {
  if (!Small(Opnd(1)) || !Small(Opnd(0))) Report("Error", "Bad args in low..high");
  IPtr* old_top = Top;
  IPtr* one = Push_Slot();
  *one = New_Integer(1);
  Range_List(old_top[-1], old_top[0], *one);
  IPtr r = *Top;
  Top = old_top - 1;
  *Top = r;
  GIter(Count_Iter);
}

void opMk_3Cnt() {
  if (!Small(Opnd(2)) || !Small(Opnd(1)) || !Small(Opnd(0)))
    Report("Error", "Bad args in low,next..high");
  IPtr* old_top = Top;
  IPtr* step = Push_Slot();
  *step = New_Integer(Int_Val(old_top[-1]) - Int_Val(old_top[-2]));
  Range_List(old_top[-2], old_top[0], *step);
  IPtr r = *Top;
  Top = old_top - 2;
  *Top = r;
  GIter(Count_Iter);
}

void opIter_Next() {
  IPtr it = Opnd(1);
  if (Kind(it) != Iter) Report("Error", "Iter_Next(internal error)");
  IPtr* old_top = Top;
  IPtr* target = Push_Slot();
  IPtr* value = Push_Slot();
  *target = B(it)->iter.i_LHS;
  bool more = false;
  Block* b = B(it);
  switch (b->iter.i_kind) {
    case Count_Iter: more = Count_Next(b->iter.i_Values, value); break;
    case String_Iter:
    case String_Map_Iter: {
      IPtr s = b->iter.i_Values;
      if (b->iter.i_cnt >= Str_Len(s)) break;
      more = true;
      *value = New_String_N(Str_Val(s) + b->iter.i_cnt, 1);
      b->iter.i_cnt++;
      if (b->iter.i_kind == String_Map_Iter) {
        IPtr* pair = Push_Slot();
        *pair = New_List(*value, Nil);
        *pair = New_List(New_Integer(b->iter.i_cnt), *pair);
        *value = *pair;
      }
      break;
    }
    case Set_Iter:
    case Tuple_Iter:
    case Set_Map_Iter:
    case Tuple_Map_Iter: {
      IPtr* work = Push_Slot();
      *work = b->iter.i_Values;
      more = mcNext(value, work, b->iter.i_kind == Tuple_Iter || b->iter.i_kind == Tuple_Map_Iter);
      B(it)->iter.i_Values = *work;
      if (!more) break;
      B(it)->iter.i_cnt++;
      if (b->iter.i_kind == Tuple_Map_Iter) {
        *work = New_List(*value, Nil);
        *work = New_List(New_Integer(B(it)->iter.i_cnt), *work);
        *value = *work;
      }
      break;
    }
    case String_MMap_Iter: Report("Error", "Can't mmap string");
    case Tuple_MMap_Iter: Report("Error", "Can't mmap tuple");
    default: Report("Error", "Iteration over maps needs the collections module");
  }
  if (!more) {
    Top = old_top - 1;
    Jump_To(old_top[0]);
    Del_Env(B(it)->iter.i_LHS);
    *Top = B(it)->iter.i_Rest;
    return;
  }
  if (trace_debug) {
    mcPrint(*target, stdout, verbose);
    show(" := ", stdout);
    mcPrint(*value, stdout, verbose);
    mcFlush(stdout);
  }
  mcAssign(*target, *value);
  Top = old_top - 1;
}

void opCl_Iter() {
  for (IPtr c = *Top; c != Nil; c = B(c)->iter.i_Rest) Del_Env(B(c)->iter.i_LHS);
  Top--;
}

namespace {

IPtr Fetch_Val(IPtr target) {
  switch (Kind(target)) {
    case Ref: return B(B(target)->ref.var_assoc)->assoc.var_value;
    case Undef: return OM;
    case Tuple: {
      IPtr tree = B(target)->tuple.tuple_value;
      int32_t n = tree == NilT ? 0 : mcTLen(tree);
      IPtr* old_top = Top;
      IPtr* acc = Push_Slot();
      *acc = Nil;
      for (int32_t i = n - 1; i >= 0; i--) {
        IPtr* v = Push_Slot();
        *v = Fetch_Val(mcAccess(tree, i));
        *acc = New_List(*v, *acc);
        Top--;
      }
      IPtr t = New_Tuple(*acc, def_orig);
      Top = old_top;
      return t;
    }
    default: tv_assert(!"iterator target"); return OM;
  }
}

}  // namespace

void opIter_Load() {
  tv_assert(Kind(*Top) == Iter);
  IPtr it = *Top;
  if (B(it)->iter.i_Rest == Nil) {
    *Top = Fetch_Val(B(it)->iter.i_LHS);
    return;
  }
  IPtr* old_top = Top;
  IPtr* acc = Push_Slot();
  *acc = Nil;
  for (IPtr c = it; c != Nil; c = B(c)->iter.i_Rest) {
    IPtr* v = Push_Slot();
    *v = Fetch_Val(B(c)->iter.i_LHS);
    *acc = New_List(*v, *acc);
    Top--;
  }
  IPtr t = New_Tuple(*acc, def_orig);
  Top = old_top;
  *Top = t;
}
