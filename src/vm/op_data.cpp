// SPDX-License-Identifier: GPL-3.0-or-later
// Data construction and selection: tuple and set formers, ranges, #, with, less, the from
// statements, origins, application f(x), image sets f{x} and slices. Selecting from a
// reference records a selector on it instead, for the assignment that follows.
#include <cstring>
#include <string>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/hooks.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/mp.h"
#include "../data/symbol.h"
#include "instr.h"
#include "iter.h"
#include "mc_io.h"
#include "op_aux.h"

namespace {

// The kind of selection a Sel block records when the operand is a Ref: f(x), f{x} or a slice.
enum Sel_Types : int8_t { SMap_Sel = 1, MMap_Sel, Slice_Sel };

// Appends a selector at the end of a reference's chain.
void Add_Sel(IPtr sel, IPtr ref) {
  IPtr last = Nil;
  // The walk ends at the tail, so selectors stay in the order they were applied: after f(1)(2) the
  // chain holds 1, then 2.
  for (IPtr s = B(ref)->ref.sel_list; s != Nil; s = B(s)->sel.sel_next) last = s;
  if (last == Nil) B(ref)->ref.sel_list = sel;
  else B(last)->sel.sel_next = sel;
}

// A selector on ref, which stays in its slot below the operands.
void Select_Ref(IPtr ref, int8_t is, IPtr at, IPtr to) {
  IPtr s;
  {
    // Both indices sit in slots while New_Block may collect; the frame drops them again, so ref
    // and the operands are back where the caller expects them.
    Slot_Frame frame;
    Push(at);
    Push(to);
    s = New_Block(Sel, 0);
  }
  B(s)->sel.sel_is = is;
  B(s)->sel.at_index = at;
  B(s)->sel.to_index = to;
  B(s)->sel.sel_next = Nil;
  Add_Sel(s, ref);
}

// Several arguments (or none) form one key: a tuple with origin 1, made in the slot.
IPtr Key_Of(IPtr* arg) {
  // A single argument is its own key: f(3) looks up 3, while f(3, 4) looks up the tuple [3, 4].
  if (Kind(*arg) == List) *arg = New_Tuple(*arg, 1);
  return *arg;
}

// Runs before Key_Of, so several arguments are still a List and print separated by commas, without
// tuple brackets.
void Show_Args(IPtr arg) {
  if (Kind(arg) != List) return mcPrint(arg, stdout, switches.verbose);
  for (IPtr l = arg; l != Nil; l = B(l)->list.next) {
    mcPrint(B(l)->list.info, stdout, switches.verbose);
    if (B(l)->list.next != Nil) show(", ", stdout);
  }
}

// The mark was set by Load_Value, so the name shown is that of the variable the value was last
// loaded from.
void Watch_Head(IPtr f) {
  std::string head = std::string("! Evaluate: ") + Id_String(Id_Watched(f));
  mcPutString(head.c_str());
}

void Watch_Apply(IPtr f, IPtr arg, const char* open, const char* close) {
  Watch_Head(f);
  show(open, stdout);
  Show_Args(arg);
  show(close, stdout);
  mcFlush(stdout);
}

void Watch_Yields(IPtr r) {
  mcPutString("! Yields: ");
  mcPrint(r, stdout, switches.verbose);
  mcFlush(stdout);
}

[[noreturn]] void Bad_Index(bool image, IPtr f, IPtr idx) {
  if (image) BAD_MMAP("", f, idx);
  BAD_SMAP("", f, idx);
}

// f(i) of a string or tuple f: the character or component, OM beyond the end.
IPtr Index_Value(IPtr f, IPtr idx, bool image) {
  int32_t i = 0;
  if (!mpToInt(idx, &i)) Bad_Index(image, f, idx);
  if (Kind(f) == String) {
    // Strings count from 1: index 3 of "abcd" copies the one character at offset 2. An index below
    // 1 is an error, but one past the end is OM.
    if (i < 1) Bad_Index(image, f, idx);
    if (i > mcLen(f)) return OM;
    return New_String_N(Str_Val(f) + i - 1, 1);
  }
  // The difference is taken in 64 bits because the origin may be negative. With origin 5, index 7
  // is offset 2 and index 4 is an error; the cast below fits once the offset is under the length.
  int64_t at = static_cast<int64_t>(i) - B(f)->tuple.tuple_origin;
  if (at < 0) Bad_Index(image, f, idx);
  if (at >= mcLen(f)) return OM;
  return mcAccess(B(f)->tuple.tuple_value, static_cast<int32_t>(at));
}

// The single image of the key in the slot at the top under map f.
IPtr Map_Value(IPtr f) {
  IPtr key = Key_Of(stack.Top);
  if (Kind(key) == Undef) BAD_SMAP("", f, key);
  Slot_Frame frame;
  IPtr* h = Push_Slot();
  *h = mcImages(B(f)->set.set_value, key);
  if (*h == NilHT) return OM;
  // With f = {[1, 2], [1, 3]}, f(1) stops here, while f{1} in opMMap gives both images.
  if (mcHLen(*h) > 1) BAD_SMAP("multiple images", f, key);
  Elem_Walk w(*h);
  IPtr r = OM;
  w.Next(&r);
  return r;
}

// The result r of a selection replaces f; the argument slot is popped.
void Selected(IPtr r, bool watched) {
  // The caller must have dropped its work slots, so that Opnd(1) is f's slot again.
  Opnd(1) = r;
  stack.Top--;
  if (watched) Watch_Yields(*stack.Top);
}

}  // namespace

void opMk_Tuple() { *stack.Top = New_Tuple(*stack.Top, store.def_orig); }
void opMk_Set() { *stack.Top = New_Set(*stack.Top); }

// IC2 folds both operands into one slot, 1..3 becoming the list [1, 3, 1] of current, bound and
// step; Range_Values then steps it with the same Count_Next the iterators use.
void opCnt2() {
  IC2();
  *stack.Top = Range_Values(*stack.Top);
}

// IC3 turns the second operand into a step: 1, 3..7 becomes [1, 7, 2].
void opCnt3() {
  IC3();
  *stack.Top = Range_Values(*stack.Top);
}

void opCount() { *stack.Top = New_Integer(mcLen(*stack.Top)); }

void opWith() {
  IPtr s = Opnd(1), x = Opnd(0);
  IPtr r;
  if (Kind(s) == Set) {
    r = mcWith(x, s);
  } else if (Kind(s) == Tuple) {
    // The new tree needs a slot of its own while New_Tuple allocates. It is popped before the
    // shared pop of x below, so the result lands in s's slot.
    IPtr* tree = Push_Slot();
    *tree = mcCat(B(s)->tuple.tuple_value, x);
    r = New_Tuple(*tree, B(s)->tuple.tuple_origin);
    stack.Top--;
  } else {
    BAD_ARGS("with", s, x);
  }
  stack.Top--;
  *stack.Top = r;
}

void opLess() {
  if (Kind(Opnd(1)) != Set) BAD_ARGS("less", Opnd(1), Opnd(0));
  IPtr r = mcLess(Opnd(0), Opnd(1));
  stack.Top--;
  *stack.Top = r;
}

void opFrom() {
  mcFrom(Opnd(1), Opnd(0));
  stack.Top -= 2;
}
void opFromb() {
  mcFromb(Opnd(1), Opnd(0));
  stack.Top -= 2;
}
void opFrome() {
  mcFrome(Opnd(1), Opnd(0));
  stack.Top -= 2;
}

void opOrig() {
  IPtr a = Opnd(1), b = Opnd(0);
  // The tuple may stand on either side. If both operands are tuples, n is one too and the check
  // below rejects it. The new tuple takes over the component tree; just the origin differs.
  IPtr t = Kind(a) == Tuple ? a : b, n = Kind(a) == Tuple ? b : a;
  if (Kind(t) != Tuple || Kind(n) != Integer) BAD_ARGS("@", a, b);
  IPtr r = New_Tuple(B(t)->tuple.tuple_value, Int_Val(n));
  stack.Top--;
  *stack.Top = r;
}

void opSMap() {
  IPtr f = Opnd(1);
  // Read before the dispatch, since the result overwrites f's slot.
  bool watched = Id_Watched(f) != 0;
  if (watched) Watch_Apply(f, Opnd(0), "(", ")");
  switch (Kind(f)) {
    case Set: return Selected(Map_Value(f), watched);
    case String:
    case Tuple: return Selected(Index_Value(f, Opnd(0), false), watched);
    case Func:
      // A return of 1 means the body has just been entered and there is no result to show yet. On
      // 0 the result is already in f's slot and the argument popped, so Selected must not run.
      if (Call_Func() == 0 && watched) Watch_Yields(*stack.Top);
      return;
    case Predef:
      // Predefined functions get their arguments as a list, so a lone argument is wrapped; several
      // already form one.
      if (Kind(Opnd(0)) != List) Opnd(0) = New_List(Opnd(0), Nil);
      return Selected(hooks.call_predefined(Opnd(1), Opnd(0)), watched);
    case Ref:
      // The reference stays on the stack with its longer chain, and just the argument is popped.
      Select_Ref(f, SMap_Sel, Key_Of(stack.Top), OM);
      stack.Top--;
      return;
    default: BAD_SMAP("", f, Opnd(0));
  }
}

void opMMap() {
  IPtr f = Opnd(1);
  int k = Kind(f);
  // Functions carry a mark too but have no f{x} form here, so they go to the error without a trace
  // line.
  bool watched = (k == Set || k == String || k == Tuple) && Id_Watched(f) != 0;
  if (watched) Watch_Apply(f, Opnd(0), "{", "}");
  switch (k) {
    case Set: {
      IPtr key = Key_Of(stack.Top);
      // This push comes after Key_Of, which works on the top slot; from here on the argument is
      // Opnd(1).
      IPtr* h = Push_Slot();
      *h = mcImages(B(f)->set.set_value, key);
      IPtr r = New_Set(*h);
      stack.Top--;
      return Selected(r, watched);
    }
    case String:
    case Tuple: {
      // The component becomes a set of one: for t = [10, 20], t{2} is {20}, and t{3} is the empty
      // set because OM turns into an empty list.
      IPtr* l = Push_Slot();
      *l = Index_Value(f, Opnd(1), true);
      *l = Kind(*l) == Undef ? Nil : New_List(*l, Nil);
      IPtr r = New_Set(*l);
      stack.Top--;
      return Selected(r, watched);
    }
    case Ref:
      Select_Ref(f, MMap_Sel, Key_Of(stack.Top), OM);
      stack.Top--;
      return;
    default: BAD_MMAP("", f, Opnd(0));
  }
}

namespace {

IPtr Slice_Of(IPtr b, IPtr lo, IPtr hi) {
  bool str = Kind(b) == String;
  // The bounds are in the value's own numbering, so the origin is subtracted before the tree is
  // cut: with origin 5, a slice from 6 starts at offset 1. The new tuple keeps origin 5.
  int64_t o = str ? 1 : B(b)->tuple.tuple_origin;
  int64_t at, to;
  if (!mcSlice_Bounds(lo, hi, o, mcLen(b), &at, &to)) BAD_SLICE("", b, lo, hi);
  if (str) return mcSSlice(b, static_cast<int32_t>(at), static_cast<int32_t>(to));
  IPtr* part = Push_Slot();
  *part = mcTSlice_Cut(B(b)->tuple.tuple_value, at - o, to - o);
  IPtr r = New_Tuple(*part, static_cast<int32_t>(o));
  stack.Top--;
  return r;
}

void Watch_Slice(IPtr b, IPtr lo, IPtr hi) {
  Watch_Head(b);
  show("(", stdout);
  // A Nil bound was left out in the source and prints as nothing, as in (2..).
  if (lo != Nil) mcPrint(lo, stdout, switches.verbose);
  show("..", stdout);
  if (hi != Nil) mcPrint(hi, stdout, switches.verbose);
  show(")", stdout);
  mcFlush(stdout);
}

}  // namespace

void opSlice() {
  IPtr b = Opnd(2), lo = Opnd(1), hi = Opnd(0);
  int k = Kind(b);
  if (k == Ref) {
    Select_Ref(b, Slice_Sel, lo, hi);
    stack.Top -= 2;
    return;
  }
  if (k != String && k != Tuple) BAD_SLICE("", b, lo, hi);
  bool watched = Id_Watched(b) != 0;
  if (watched) Watch_Slice(b, lo, hi);
  // The operands stay in their slots until the slice is made, because making it allocates.
  IPtr r = Slice_Of(b, lo, hi);
  stack.Top -= 2;
  *stack.Top = r;
  if (watched) Watch_Yields(r);
}
