// SPDX-License-Identifier: GPL-3.0-or-later
// Logic, comparison, membership and the conditional branches, over the generic equality
// and order of the data modules.
#include <cmath>
#include <cstring>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/stack.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "instr.h"
#include "op_aux.h"

namespace {

// Replaces the two operands by one value: the pop leaves the left operand's slot on top and the
// write overwrites it, so callers must have read both operands first.
void Result(bool r) {
  stack.Top--;
  *stack.Top = New_Boolean(r);
}

// Takes both operands as well as the tested one, so that the error shows the whole expression.
bool Truth(IPtr v, const char* op, IPtr left, IPtr right) {
  if (Kind(v) != Boolean) BAD_ARGS(op, left, right);
  return B(v)->boolean.boolean_value != 0;
}

// In a string, membership means substring, so x must itself be a string; sets and tuples take an x
// of any kind.
bool Member(IPtr x, IPtr s) {
  switch (Kind(s)) {
    case Set: return mcIn_HTree(x, B(s)->set.set_value);
    case String:
      if (Kind(x) != String) BAD_ARGS("in", x, s);
      return mcSubstr(Str_Val(x), Str_Val(s));
    case Tuple: return mcIn_Tree(x, B(s)->tuple.tuple_value);
    default: BAD_ARGS("in", x, s);
  }
}

// The condition lies under the label. Both are popped whether or not the jump is taken, but only
// after the kind check, so a bad condition is reported with the stack intact.
void Branch(bool when) {
  IPtr c = Opnd(1), label = Opnd(0);
  if (Kind(c) != Boolean) BAD_VAL("Boolean expected", c);
  stack.Top -= 2;
  if ((B(c)->boolean.boolean_value != 0) == when) Jump_To(label);
}

}  // namespace

// Both operands are already evaluated and both are checked: false and 3 is an error, not false.
void opAnd() {
  IPtr a = Opnd(1), b = Opnd(0);
  bool x = Truth(a, "and", a, b), y = Truth(b, "and", a, b);
  Result(x && y);
}
void opOr() {
  IPtr a = Opnd(1), b = Opnd(0);
  bool x = Truth(a, "or", a, b), y = Truth(b, "or", a, b);
  Result(x || y);
}
void opImpl() {
  IPtr a = Opnd(1), b = Opnd(0);
  bool x = Truth(a, "impl", a, b), y = Truth(b, "impl", a, b);
  Result(!x || y);
}
// Unary, so it overwrites the top in place instead of going through Result, which would pop.
void opNot() { *stack.Top = New_Boolean(!Truth(*stack.Top, "not", 0, *stack.Top)); }

namespace {

// Comparisons of two small integers, the loops' tests, skip the generic order.
bool Both_Small() { return Kind(Opnd(1)) == Integer && Kind(Opnd(0)) == Integer; }
// Valid only once Both_Small has held.
int Left() { return Int_Val(Opnd(1)); }
int Right() { return Int_Val(Opnd(0)); }

}  // namespace

void opEq() { Result(Both_Small() ? Left() == Right() : mcEq(Opnd(1), Opnd(0))); }
void opNe() { Result(Both_Small() ? Left() != Right() : !mcEq(Opnd(1), Opnd(0))); }
void opLt() { Result(Both_Small() ? Left() < Right() : mcLt(Opnd(1), Opnd(0))); }
void opGt() { Result(Both_Small() ? Left() > Right() : mcLt(Opnd(0), Opnd(1))); }
// Derived from "less" with the operands swapped, so two values of which neither is less satisfy
// both <= and >=.
void opLe() { Result(Both_Small() ? Left() <= Right() : !mcLt(Opnd(0), Opnd(1))); }
void opGe() { Result(Both_Small() ? Left() >= Right() : !mcLt(Opnd(1), Opnd(0))); }

void opIn() { Result(Member(Opnd(1), Opnd(0))); }
void opNotin() { Result(!Member(Opnd(1), Opnd(0))); }
void opSubset() {
  IPtr a = Opnd(1), b = Opnd(0);
  if (Kind(a) != Set || Kind(b) != Set) BAD_ARGS("subset", a, b);
  Result(mcSubset(B(a)->set.set_value, B(b)->set.set_value));
}

void opBr_False() { Branch(false); }
void opBr_True() { Branch(true); }
