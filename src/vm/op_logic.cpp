// Logic, comparison, membership and the conditional branches. Plain forms: equality
// and order over numbers, strings, booleans and tuples of them.
#include <cmath>
#include <cstring>

#include "../common/check.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../front/errors.h"
#include "instr.h"
#include "op_aux.h"

namespace {

bool Is_Num(IPtr v) { return Kind(v) == Integer || Kind(v) == Real; }
double Num(IPtr v) { return Kind(v) == Integer ? Int_Val(v) : B(v)->real.real_value; }

bool Equal(IPtr a, IPtr b);
int nesting_depth = 0;  // of tuples being compared: deep values end in an error, not a crash

bool Tuple_Equal(IPtr a, IPtr b) {
  IPtr ta = B(a)->tuple.tuple_value, tb = B(b)->tuple.tuple_value;
  int32_t na = ta == NilT ? 0 : mcTLen(ta), nb = tb == NilT ? 0 : mcTLen(tb);
  if (na != nb || B(a)->tuple.tuple_origin != B(b)->tuple.tuple_origin) return false;
  if (++nesting_depth > 10000) {
    nesting_depth = 0;
    Report("Error", "Stack Overflow");
  }
  bool same = true;
  for (int32_t i = 0; i < na && same; i++) same = Equal(mcAccess(ta, i), mcAccess(tb, i));
  nesting_depth--;
  return same;
}

bool Equal(IPtr a, IPtr b) {
  if (a == b) return true;
  if (Is_Num(a) && Is_Num(b)) return Num(a) == Num(b);
  if (Kind(a) != Kind(b)) return false;
  switch (Kind(a)) {
    case Undef: return true;
    case String: return strcmp(Str_Val(a), Str_Val(b)) == 0;
    case Atom: return B(a)->atom.atom_value == B(b)->atom.atom_value;
    case Tuple: return Tuple_Equal(a, b);
    default: return false;
  }
}

bool Less_Than(IPtr a, IPtr b) {
  if (Is_Num(a) && Is_Num(b)) return Num(a) < Num(b);
  if (Kind(a) == String && Kind(b) == String) return strcmp(Str_Val(a), Str_Val(b)) < 0;
  BAD_ARGS("<relation>", a, b);
}

void Result(bool r) {
  Top--;
  *Top = New_Boolean(r);
}

bool Truth(IPtr v, const char* op, IPtr left, IPtr right) {
  if (Kind(v) != Boolean) BAD_ARGS(op, left, right);
  return B(v)->boolean.boolean_value != 0;
}

bool Member(IPtr x, IPtr s) {
  switch (Kind(s)) {
    case String:
      if (Kind(x) != String) BAD_ARGS("in", x, s);
      return strstr(Str_Val(s), Str_Val(x)) != nullptr;
    case Tuple: {
      IPtr t = B(s)->tuple.tuple_value;
      int32_t n = t == NilT ? 0 : mcTLen(t);
      for (int32_t i = 0; i < n; i++)
        if (Equal(x, mcAccess(t, i))) return true;
      return false;
    }
    default: BAD_ARGS("in", x, s);
  }
}

void Branch(bool when) {
  IPtr c = Opnd(1), label = Opnd(0);
  if (Kind(c) != Boolean) BAD_VAL("Boolean expected", c);
  Top -= 2;
  if ((B(c)->boolean.boolean_value != 0) == when) Jump_To(label);
}

}  // namespace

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
void opNot() { *Top = New_Boolean(!Truth(*Top, "not", 0, *Top)); }

void opEq() { Result(Equal(Opnd(1), Opnd(0))); }
void opNe() { Result(!Equal(Opnd(1), Opnd(0))); }
void opLt() { Result(Less_Than(Opnd(1), Opnd(0))); }
void opGt() { Result(Less_Than(Opnd(0), Opnd(1))); }
void opLe() { Result(!Less_Than(Opnd(0), Opnd(1))); }
void opGe() { Result(!Less_Than(Opnd(1), Opnd(0))); }

void opIn() { Result(Member(Opnd(1), Opnd(0))); }
void opNotin() { Result(!Member(Opnd(1), Opnd(0))); }
void opSubset() { BAD_ARGS("subset", Opnd(1), Opnd(0)); }

void opBr_False() { Branch(false); }
void opBr_True() { Branch(true); }
