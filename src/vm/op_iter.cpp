// SPDX-License-Identifier: GPL-3.0-or-later
// Iterator states: their making from sets, tuples, strings, maps and prepared ranges, their
// advance, the closing of a chain and the loading of a chain's current target values.
// Ranges are never materialised: a range keeps only its current value, bound and step.
#include <cmath>
#include <cstring>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/mp.h"
#include "../data/symbol.h"
#include "arith.h"
#include "exec.h"
#include "instr.h"
#include "iter.h"
#include "mc_io.h"
#include "op_aux.h"

namespace {

IPtr Info(IPtr l) { return B(l)->list.info; }
IPtr Next(IPtr l) { return B(l)->list.next; }
IPtr Cell(IPtr l, int n) {
  while (n-- > 0) l = Next(l);
  return l;
}

// A new list of the n values in the slots from first on.
IPtr List_Of(IPtr* first, int n) {
  Slot_Frame frame;
  IPtr* l = Push_Slot();
  *l = Nil;
  for (int i = n - 1; i >= 0; i--) *l = New_List(first[i], *l);
  IPtr r = *l;
  return r;
}

// Replaces the n slots from the top down with one holding the list of their values.
void Collapse(int n) {
  IPtr r = List_Of(stack.Top - n + 1, n);
  stack.Top -= n - 1;
  *stack.Top = r;
}

// Strings keep their position in a cell of their own in front of the string (16 bits of
// i_cnt would wrap on long strings); tuples keep the index they yield with their walk.
IPtr Positioned(IPtr pos, IPtr rest) {
  Slot_Frame frame;
  Push(pos);
  Push(rest);
  IPtr c = New_List(pos, rest);
  return c;
}

// Stack: rest lhs src. The iterator replaces rest.
void GIter(int request) {
  IPtr it = New_Block(Iter, 0);
  B(it)->iter.i_LHS = Opnd(1);
  B(it)->iter.i_Rest = Opnd(2);
  B(it)->iter.i_Values = Nil;
  B(it)->iter.i_cnt = 0;
  IPtr src = Opnd(0);
  Opnd(1) = it;  // the iterator is protected while its walk state is made
  int shift = 3 * (request - 1);
  switch (Kind(src)) {
    case Set:
      B(it)->iter.i_kind = static_cast<C_Instr>(Set_Iter + shift);
      // y = f{x} takes its walk apart as it goes; the others walk without allocating.
      B(it)->iter.i_Values = request == MMap_Iter ? mcStart(B(src)->set.set_value)
                                                  : mcWalk_Start(B(src)->set.set_value, OM);
      break;
    case String:
      B(it)->iter.i_kind = static_cast<C_Instr>(String_Iter + shift);
      B(it)->iter.i_Values = Positioned(New_Real(0), src);
      break;
    case Tuple: {
      int32_t o = B(src)->tuple.tuple_origin;
      B(it)->iter.i_kind = static_cast<C_Instr>(Tuple_Iter + shift);
      B(it)->iter.i_cnt = static_cast<C_Int>(static_cast<uint16_t>(static_cast<uint32_t>(o) - 1));
      // The index of the next component goes with the walk where it is yielded.
      IPtr* index = Push_Slot();
      if (request == Map_Iter) *index = New_Integer(o);
      B(it)->iter.i_Values = mcWalk_Start(B(src)->tuple.tuple_value, *index);
      stack.Top--;
      break;
    }
    case List:
      B(it)->iter.i_kind = Count_Iter;
      B(it)->iter.i_Values = src;
      break;
    default: BAD_VAL("Can't iterate over", src);
  }
  stack.Top -= 2;
  *stack.Top = it;
}

[[noreturn]] void Bad2() { Report("Error", "Bad args in low..high"); }
[[noreturn]] void Bad3() { Report("Error", "Bad args in low,next..high"); }

bool One_Char(IPtr s) { return Kind(s) == String && strlen(Str_Val(s)) == 1; }

// A real range's last index: floor((hi - lo) / step + 0.0000001), kept in 32 bits.
int32_t Real_Count(double lo, double step, double hi) {
  if (step == 0) Report("Error", "Zero step size in floating point low,next..high");
  double q = std::floor((hi - lo) / step + 0.0000001);
  if (std::isnan(q) || q < -1) return -1;
  if (q > 2147483646.0) return 2147483646;
  return static_cast<int32_t>(q);
}

}  // namespace

// Stack: lo hi. The range list [current, bound, step] replaces lo.
void IC2() {
  IPtr lo = Opnd(1), hi = Opnd(0);
  if (Kind(lo) == Integer && Kind(hi) == Integer) {
    Push(New_Integer(1));
  } else if (is_big(lo) && is_big(hi)) {
    Opnd(1) = mpForce(Opnd(1));
    Opnd(0) = mpForce(Opnd(0));
    Push(BigOne);
  } else if (Kind(lo) == String && Kind(hi) == String) {
    if (!One_Char(lo) || !One_Char(hi)) Report("Error", "String range over single chars only");
    Push(Nil);
  } else {
    Bad2();
  }
  Collapse(3);
}

// Stack: lo nx hi. The range list replaces lo: [current, bound, step], or for reals
// [first, last index, step, index of the next value (a Real the range changes in place)].
void IC3() {
  IPtr lo = Opnd(2), nx = Opnd(1), hi = Opnd(0);
  if (Kind(lo) == Integer && Kind(nx) == Integer && Kind(hi) == Integer) {
    Opnd(1) = New_Integer(Int_Val(nx) - Int_Val(lo));
  } else if (is_big(lo) && is_big(nx) && is_big(hi)) {
    for (int i = 0; i < 3; i++) Opnd(i) = mpForce(Opnd(i));
    Opnd(1) = mpForce(mpAddSub(Opnd(1), Opnd(2), 0));
  } else if (is_rat(lo) && is_rat(nx) && is_rat(hi)) {
    Opnd(1) = RatForce(RatSub(Opnd(1), Opnd(2)));
    Opnd(2) = RatForce(Opnd(2));
    Opnd(0) = RatForce(Opnd(0));
  } else if (is_num(lo) && is_num(nx) && is_num(hi)) {
    double l = mpDouble(lo), step = mpDouble(nx) - l, h = mpDouble(hi);
    int32_t n = Real_Count(l, step, h);
    Opnd(2) = New_Real(l);
    Opnd(1) = New_Integer(n);
    Opnd(0) = New_Real(step);
    Push(New_Real(0));  // the range's own count, changed in place
    Collapse(4);
    return;
  } else {
    Bad3();
  }
  IPtr step = Opnd(1);  // slots lo, step, hi; the list is lo, hi, step
  Opnd(1) = Opnd(0);
  Opnd(0) = step;
  Collapse(3);
}

namespace {

// The value of an Integer or of a Bignum of at most three digits.
int64_t Whole(IPtr v) {
  if (Kind(v) == Integer) return Int_Val(v);
  tv_assert(Kind(v) == Bignum && BN_Len(v) <= 3);
  int64_t a = 0;
  for (int i = BN_Len(v) - 1; i >= 0; i--) a = a * 16384 + BN_Digits(v)[i];
  return B(v)->bn.sign < 0 ? -a : a;
}

// v + 1; v must stay reachable.
IPtr Succ(IPtr v) {
  if (Kind(v) == Integer) return New_Integer(Int_Val(v) + 1);
  return Arith_Plus(v, BigOne);
}

void Count_Up(IPtr it) {
  B(it)->iter.i_cnt = static_cast<C_Int>(static_cast<uint16_t>(B(it)->iter.i_cnt + 1));
}

// The stores of the counting steps into blocks that stand: the loop variable's binding takes
// the value, the range's first cell the next counter.
static inline void Set_Loop_Value(IPtr assoc, IPtr v) { B(assoc)->assoc.var_value = v; }
static inline void Set_Counter(IPtr range, IPtr c) {
  Write_Barrier(range);
  B(range)->list.info = c;
}

// Integer range: the next value is computed in 32 bits and may leave the small integers;
// the range then continues in bignum form.
bool Int_Next(IPtr range, IPtr* value) {
  IPtr c = Info(range);
  int64_t cv = Int_Val(c), b = Whole(Info(Cell(range, 1))), s = Whole(Info(Cell(range, 2)));
  if (s == 0 || (s > 0 && cv > b) || (s < 0 && cv < b)) return false;
  *value = c;
  Set_Counter(range, New_Integer(static_cast<int32_t>(cv + s)));
  return true;
}

bool Big_Next(IPtr range, IPtr* value) {
  IPtr c = Info(range), b = Info(Cell(range, 1)), s = Info(Cell(range, 2));
  int sc;
  if (Kind(b) == Bignum) {  // one comparison where both are bignums
    int16_t d = mpCmp(b, c);
    sc = d < 0 ? 1 : d == 0 ? 0 : -1;
  } else {
    sc = mcLt(b, c) ? 1 : mcEq(b, c) ? 0 : -1;
  }
  int ss = Rat_Sign(s);
  if (ss == 0 || sc * ss > 0) return false;
  *value = mpNorm(c);
  IPtr* sum = Push_Slot();
  if ((*sum = mpShort(Info(range), Info(Cell(range, 2)), Short_Op::add))) {
    *sum = mpForce(*sum);
  } else {
    *sum = mpForce(Info(Cell(range, 2)));
    *sum = mpForce(mpAddSub(Info(range), *sum, 1));
  }
  Set_Counter(range, *sum);
  stack.Top--;
  return true;
}

// Real range [first, last index, step, next index]: each value from the first and the
// index, so no rounding accumulates. The next index is a Real of the range's own.
bool Real_Next(IPtr range, IPtr* value) {
  IPtr idx = Info(Cell(range, 3));
  double i = B(idx)->real.real_value;
  if (i > static_cast<double>(Whole(Info(Cell(range, 1))))) return false;
  double first = B(Info(range))->real.real_value;
  double step = B(Info(Cell(range, 2)))->real.real_value;
  *value = New_Real(first + step * i);
  B(idx)->real.real_value = i + 1;
  return true;
}

bool Rat_Next(IPtr range, IPtr* value) {
  IPtr c = Info(range), b = Info(Cell(range, 1)), s = Info(Cell(range, 2));
  int ss = Rat_Sign(s);
  if (ss == 0 || (ss > 0 && mcLt(b, c)) || (ss < 0 && mcLt(c, b))) return false;
  *value = RatNorm(B(c)->rat.numV, B(c)->rat.denV);
  IPtr* sum = Push_Slot();
  *sum = RatForce(RatAdd(Info(range), Info(Cell(range, 2))));
  Set_Counter(range, *sum);
  stack.Top--;
  return true;
}

// Character range: codes compare as signed 8-bit numbers. The step cell (Nil) becomes OM
// once the bound has been yielded, so a bound of code 127 does not wrap around.
bool Char_Next(IPtr range, IPtr* value) {
  IPtr c = Info(range), step = Cell(range, 2);
  int8_t cc = static_cast<int8_t>(Str_Val(c)[0]);
  int8_t bc = static_cast<int8_t>(Str_Val(Info(Cell(range, 1)))[0]);
  if (Info(step) == OM || cc > bc) return false;
  *value = c;
  if (cc == bc) {
    B(step)->list.info = OM;
  } else {
    // No string holds the character of code 0: the range steps over it.
    char ch = static_cast<char>(cc + 1 == 0 ? 1 : cc + 1);
    Set_Counter(range, New_String_N(&ch, 1));
  }
  return true;
}

}  // namespace

namespace {

// Reads what stays of a range of small integers into a plain variable while iterator it
// runs (the list, the bound, the step, the variable's binding) into the memo; false where
// the step is not one Int_Range_Steps takes.
[[gnu::noinline]] bool Memo_Range(IPtr it) {
  Range_Memo& m = machine.range_memo;
  m.it = Nil;
  IPtr range = B(it)->iter.i_Values;
  IPtr bc = Next(range);
  IPtr bound = Info(bc), step = Info(Next(bc));
  IPtr target = B(it)->iter.i_LHS;
  if (Kind(bound) != Integer || Kind(step) != Integer || Kind(target) != Ref ||
      B(target)->ref.sel_list != Nil)
    return false;
  m = {it, store.collections, range, B(target)->ref.var_assoc, Int_Val(bound), Int_Val(step)};
  m.id = B(m.assoc)->assoc.var_index;
  m.counter = m.given = Nil;
  return true;
}

}  // namespace

// As Int_Next and mcAssign, where the counter, the bound and the step are small integers
// (the last step of a range yields a value and leaves a counter past the bound).
bool Int_Range_Steps(IPtr it) {
  if (switches.trace_debug) return false;
  Range_Memo& m = machine.range_memo;
  if ((m.it != it || m.epoch != store.collections) && !Memo_Range(it)) return false;
  IPtr c = Info(m.range);
  if (Kind(c) != Integer || Watched(m.id)) return false;
  const int32_t cv = Int_Val(c), b = m.bound, s = m.step;
  if (s == 0 || (s > 0 && cv > b) || (s < 0 && cv < b)) return false;
  // The next counter. The block the variable took last step is dead where the range made
  // it, the variable still holds it and nothing may have copied it since: it is the
  // counter again. Else a new block, made inline; it may collect: the range holds c.
  const int32_t next = cv + s;
  IPtr n = m.given;
  if (n != Nil && B(m.assoc)->assoc.var_value == n && m.copies == machine.copies &&
      next >= -16383 && next <= 16383) {
    B(n)->integer.integer_value = static_cast<C_Int>(next);
  } else {
    n = Integer_Inline(next);
  }
  Set_Loop_Value(m.assoc, c);
  Set_Counter(m.range, n);
  m.given = c == m.counter ? c : Nil;
  m.counter = n;
  m.copies = machine.copies;
  return true;
}

// As Set_Next or Tuple_Next and mcAssign, into a plain variable that is not watched. The
// walk allocates nothing, so the element goes to the variable before anything can collect.
bool Walk_Steps(IPtr it) {
  if (switches.trace_debug) return false;
  IPtr target = B(it)->iter.i_LHS;
  if (Kind(target) != Ref || B(target)->ref.sel_list != Nil) return false;
  IPtr a = B(target)->ref.var_assoc, v;
  if (Watched(B(a)->assoc.var_index)) return false;
  if (!mcWalk_Next(B(it)->iter.i_Values, &v, B(it)->iter.i_kind == Tuple_Iter)) return false;
  Count_Up(it);
  Set_Loop_Value(a, v);
  return true;
}

namespace {

bool Count_Next(IPtr range, IPtr* value) {
  switch (Kind(Info(range))) {
    case Integer: return Int_Next(range, value);
    case Bignum: return Big_Next(range, value);
    case Real: return Real_Next(range, value);
    case Rational: return Rat_Next(range, value);
    case String: return Char_Next(range, value);
    default: tv_assert(!"range kind"); return false;
  }
}

}  // namespace

IPtr Range_Values(IPtr range) { return mcRange_List(range, Count_Next); }

namespace {

// Strings: [characters taken | the string]. The count is the iterator's own Real, changed
// in place (exact far beyond the length of any string).
bool String_Next(IPtr it, IPtr* value) {
  IPtr pos = B(it)->iter.i_Values;
  IPtr count = Info(pos);
  double k = B(count)->real.real_value;
  char ch = Str_Val(Next(pos))[static_cast<size_t>(k)];  // never past the terminating zero
  if (ch == 0) return false;
  *value = New_String_N(&ch, 1);
  B(count)->real.real_value = k + 1;
  Count_Up(it);
  if (B(it)->iter.i_kind == String_Map_Iter) {
    IPtr* v = Push_Slot();
    *v = *value;
    *value = New_Integer(static_cast<int32_t>(k + 1));
    *value = mcTwo_Tuple(*value, *v);
    stack.Top--;
  }
  return true;
}

bool Set_Next(IPtr it, IPtr* value) {
  bool more = mcWalk_Next(B(it)->iter.i_Values, value, 0);
  if (more) Count_Up(it);
  return more;
}

// Tuples: the walk, with the index of the next component for y = t(i).
bool Tuple_Next(IPtr it, IPtr* value) {
  IPtr walk = B(it)->iter.i_Values;
  bool more = mcWalk_Next(walk, value, 1);
  if (more) {
    Count_Up(it);
    if (B(it)->iter.i_kind == Tuple_Map_Iter) {
      IPtr* index = Push_Slot();
      *index = mcWalk_Companion(walk);  // this component's index
      *value = New_List(*value, Nil);
      *value = New_List(*index, *value);
      *index = Succ(*index);
      mcWalk_Set_Companion(B(it)->iter.i_Values, *index);
      stack.Top--;
    }
  }
  return more;
}

// y = f{x} over a set: each distinct x once, with all its images. The pairs of x still
// ahead in the walk are gathered and removed from it.
bool MMap_Next(IPtr it, IPtr* value) {
  Slot_Frame frame;
  IPtr* work = Push_Slot();
  *work = B(it)->iter.i_Values;
  bool more = mcNext(value, work, 1) != 0;
  B(it)->iter.i_Values = *work;
  if (!more) return false;
  Count_Up(it);
  IPtr e = *value;
  if (Kind(e) != Tuple || mcLen(e) != 2) Report("Error", "Bad mmap in iterator");
  IPtr* x = Push_Slot();
  IPtr* img = Push_Slot();
  IPtr* part = Push_Slot();
  IPtr* rest = Push_Slot();
  *x = mcAccess(B(e)->tuple.tuple_value, 0);
  *img = mcAccess(B(e)->tuple.tuple_value, 1);
  *rest = Nil;
  for (IPtr w = *work; w != Nil; w = Next(w)) {
    *part = mcImages(Info(w), *x);
    if (*part == NilHT) {
      *part = Info(w);
    } else {
      *img = mcUnion(*img, *part);
      *part = mcDel_Image(Info(w), *x);
    }
    *rest = New_List(*part, *rest);
  }
  B(it)->iter.i_Values = mcRev(*rest);
  *img = New_Set(*img);
  *value = mcTwo_Tuple(*x, *img);
  return true;
}

void Trace_Assign(IPtr target, IPtr value) {
  mcPrint(target, stdout, switches.verbose);
  show(" := ", stdout);
  mcPrint(value, stdout, switches.verbose);
  mcFlush(stdout);
}

}  // namespace

void opMk_Iter() { GIter(Plain_Iter); }
void opMk_FIter() { GIter(Map_Iter); }
void opMk_MIter() { GIter(MMap_Iter); }

void opMk_2Cnt() {
  IC2();
  GIter(Count_Iter);
}

void opMk_3Cnt() {
  IC3();
  GIter(Count_Iter);
}

// Stack: it L. Either the next value goes to the target, or the exhausted iterator gives
// way to the one it replaced and the loop goes on at L.
void opIter_Next() {
  machine.copies++;  // what ran since the last step was not counted
  IPtr it = Opnd(1);
  if (Kind(it) != Iter) Report("Error", "Iter_Next(internal error)");
  if (Plain_Iter_Step(it)) {
    stack.Top--;
    return;
  }
  IPtr* old_top = stack.Top;
  IPtr* target = Push_Slot();
  IPtr* value = Push_Slot();
  *target = B(it)->iter.i_LHS;
  bool more = false;
  switch (B(it)->iter.i_kind) {
    case Count_Iter: more = Count_Next(B(it)->iter.i_Values, value); break;
    case String_Iter:
    case String_Map_Iter: more = String_Next(it, value); break;
    case Set_Iter:
    case Set_Map_Iter: more = Set_Next(it, value); break;
    case Tuple_Iter:
    case Tuple_Map_Iter: more = Tuple_Next(it, value); break;
    case Set_MMap_Iter: more = MMap_Next(it, value); break;
    case String_MMap_Iter: Report("Error", "Can't mmap string");
    case Tuple_MMap_Iter: Report("Error", "Can't mmap tuple");
    default: tv_assert(!"iterator kind");
  }
  if (!more) {
    IPtr label = *old_top;
    stack.Top = old_top - 1;
    Jump_To(label);
    mcDel_Env(B(it)->iter.i_LHS);
    *stack.Top = B(it)->iter.i_Rest;
    return;
  }
  if (switches.trace_debug) Trace_Assign(*target, *value);
  mcAssign(*target, *value);
  stack.Top = old_top - 1;
}

void opCl_Iter() {
  for (IPtr c = *stack.Top; c != Nil; c = B(c)->iter.i_Rest) mcDel_Env(B(c)->iter.i_LHS);
  stack.Top--;
}

// The current value of an iterator target: a place's value, a tuple of the values of a
// pattern, or OM for a placeholder.
IPtr mcFetchVal(IPtr target) {
  Depth_Guard guard;
  switch (Kind(target)) {
    case Ref: {
      IPtr v = B(B(target)->ref.var_assoc)->assoc.var_value;
      Hold(v);
      return v;
    }
    case Undef: return OM;
    case Tuple: {
      IPtr tree = B(target)->tuple.tuple_value;
      int32_t n = tree == NilT ? 0 : mcTLen(tree);
      Slot_Frame frame;
      IPtr* acc = Push_Slot();
      IPtr* v = Push_Slot();
      *acc = Nil;
      for (int32_t i = n - 1; i >= 0; i--) {
        *v = mcFetchVal(mcAccess(tree, i));
        *acc = New_List(*v, *acc);
      }
      IPtr t = New_Tuple(*acc, store.def_orig);
      return t;
    }
    default: tv_assert(!"iterator target"); return OM;
  }
}

// The values of a chain's targets, from the outermost iterator to the innermost.
IPtr mcIterLoad(IPtr chain) {
  Slot_Frame frame;
  IPtr* acc = Push_Slot();
  IPtr* v = Push_Slot();
  *acc = Nil;
  for (IPtr c = chain; c != Nil; c = B(c)->iter.i_Rest) {
    *v = mcFetchVal(B(c)->iter.i_LHS);
    *acc = New_List(*v, *acc);
  }
  IPtr r = *acc;
  return r;
}

void opIter_Load() {
  if (Kind(*stack.Top) != Iter) Assert_Fail("Kind(R(Only_Op)) == Iter", __FILE__, __LINE__);
  IPtr it = *stack.Top;
  if (B(it)->iter.i_Rest == Nil) {
    *stack.Top = mcFetchVal(B(it)->iter.i_LHS);
    return;
  }
  IPtr t;
  {
    Slot_Frame frame;
    IPtr* l = Push_Slot();
    *l = mcIterLoad(it);
    t = New_Tuple(*l, store.def_orig);
  }
  *stack.Top = t;
}
