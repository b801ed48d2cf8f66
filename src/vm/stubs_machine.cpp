// Temporary definitions until the numbers and collections modules are merged.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../common/check.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/mp.h"
#include "../data/symbol.h"
#include "../front/errors.h"
#include "instr.h"
#include "mc_io.h"
#include "op_aux.h"

// Supplies small versions of the machine's operations on values: assignment, integer arithmetic,
// string joining, comparison, membership and printf fields, while set membership and the from
// family report an error. The binary operators find their operands at Top[-1] and Top[0] and leave
// one result in their place; the mc functions take arguments instead. mcEq, mcLt and mcIn_Tree
// rest on the same Equal and Less_Than. A traversal starts with mcStart, whose list mcNext then
// uses up, one leaf per call.
IPtr mpStrToInt(const char* s) {
  long v = strtol(s, nullptr, 10);
  return New_Integer(static_cast<int32_t>(v));
}

IPtr mcImages(IPtr, IPtr) { return NilHT; }

IPtr mcPdCall(IPtr f, IPtr args) { BAD_SMAP("", f, args); }

// A List already serves as a worklist and is returned as it is; an empty tree gives Nil, so the
// first mcNext returns 0.
IPtr mcStart(IPtr x) {
  if (Kind(x) == List) return x;
  if (x == NilT || x == NilHT) return Nil;
  return New_List(x, Nil);
}

// Uses *work as a stack of parts still to visit: a Tree, HTree or List pushes its right side or
// tail and is entered at its left side or head, so leaves come out left to right. For a Tree over
// 1 and 2, the first call returns 1 and leaves the right side pending, the second yields 2, and
// the third returns 0 with *x set to OM.
int mcNext(IPtr* x, IPtr* work, int) {
  if (*work == Nil) {
    *x = OM;
    return 0;
  }
  *x = B(*work)->list.info;
  *work = B(*work)->list.next;
  for (;;) {
    if (Kind(*x) == Tree) {
      *work = New_List(B(*x)->tree.tright, *work);
      *x = B(*x)->tree.tleft;
    } else if (Kind(*x) == HTree) {
      *work = New_List(B(*x)->htree.htright, *work);
      *x = B(*x)->htree.htleft;
    } else if (*x == Nil) {
      // A list tail that has run out is no element, so the next pending part is taken instead.
      if (*work == Nil) {
        *x = OM;
        return 0;
      }
      *x = B(*work)->list.info;
      *work = B(*work)->list.next;
    } else if (Kind(*x) == List) {
      *work = New_List(B(*x)->list.next, *work);
      *x = B(*x)->list.info;
    } else {
      return 1;
    }
  }
}

static void Assign_Values(IPtr lhs, IPtr rhs);

void mcAssign(IPtr lhs, IPtr rhs) {
  switch (Kind(lhs)) {
    case Ref: {
      IPtr a = B(lhs)->ref.var_assoc;
      // Report does not return, so an assignment through a selector cannot go on to overwrite the
      // whole variable.
      if (B(lhs)->ref.sel_list != Nil)
        Report("Error", "Selector assignment needs the collections module");
      if (Watched(B(a)->assoc.var_index)) {
        show("! ", stdout);
        mcPrint(lhs, stdout, verbose);
        show(" := ", stdout);
        mcPrint(rhs, stdout, verbose);
        mcFlush(stdout);
      }
      B(a)->assoc.var_value = rhs;
      return;
    }
    case Tuple: Assign_Values(lhs, rhs); return;
    // An undefined target takes no value: that position of the right side is skipped.
    case Undef: return;
    default: BAD_ARGS(":=", lhs, rhs);
  }
}

// Hands each target its value through mcAssign, which comes back here for a nested tuple: [a, [b,
// c]] := [1, [2, 3]] sets a to 1, then b to 2 and c to 3. The targets set the count, so surplus
// values are ignored. An undefined right side gives OM to each target.
static void Assign_Values(IPtr lhs, IPtr rhs) {
  IPtr t = B(lhs)->tuple.tuple_value;
  int32_t n = t == NilT ? 0 : mcTLen(t);
  IPtr rest = Kind(rhs) == List ? rhs : Nil;
  if (Kind(rhs) != Tuple && Kind(rhs) != List && Kind(rhs) != Undef) BAD_ARGS(":=", lhs, rhs);
  for (int32_t i = 0; i < n; i++) {
    IPtr v = OM;
    if (Kind(rhs) == Tuple) {
      IPtr rt = B(rhs)->tuple.tuple_value;
      v = rt == NilT ? OM : mcAccess(rt, i);
    } else if (Kind(rhs) == List) {
      v = B(rest)->list.info;
      rest = B(rest)->list.next;
    }
    mcAssign(mcAccess(t, i), v);
  }
}

// Small-integer arithmetic.
static void Arith(const char* name, int32_t (*f)(int32_t, int32_t, bool*)) {
  IPtr a = Top[-1], b = Top[0];
  bool ok = Kind(a) == Integer && Kind(b) == Integer;
  int32_t r = 0;
  // f runs only on two integers and may clear ok itself, so wrong kinds and refused values, such
  // as a zero divisor, end in the same error.
  if (ok) r = f(Int_Val(a), Int_Val(b), &ok);
  if (!ok) BAD_ARGS(name, a, b);
  IPtr v = New_Integer(r);
  // Popped only after the result is allocated; until then both operands stay on the stack.
  Top--;
  *Top = v;
}

static void Concat() {
  IPtr a = Top[-1], b = Top[0];
  std::string s = std::string(Str_Val(a)) + Str_Val(b);
  IPtr v = New_String(s.c_str());
  Top--;
  *Top = v;
}

void opPlus() {
  if (Kind(Top[-1]) == String && Kind(Top[0]) == String) return Concat();
  Arith("+", [](int32_t x, int32_t y, bool*) { return x + y; });
}
void opMinus() { Arith("-", [](int32_t x, int32_t y, bool*) { return x - y; }); }
void opTimes() { Arith("*", [](int32_t x, int32_t y, bool*) { return x * y; }); }
// Only exact quotients are accepted: 6 / 3 gives 2, while 7 / 2 is reported as bad arguments.
void opSlash() {
  Arith("/", [](int32_t x, int32_t y, bool* ok) {
    return (*ok = y != 0 && x % y == 0) ? x / y : 0;
  });
}
// Rounds toward zero: -7 div 2 is -3.
void opDiv() {
  Arith("div", [](int32_t x, int32_t y, bool* ok) { return (*ok = y != 0) ? x / y : 0; });
}
// The result is never negative, whatever the signs: -7 mod 3 has remainder -1, and adding 3 gives
// 2.
void opMod() {
  Arith("mod", [](int32_t x, int32_t y, bool* ok) {
    if (!(*ok = y != 0)) return 0;
    int32_t m = x % y;
    return m < 0 ? m + std::abs(y) : m;
  });
}
void opExp() {
  Arith("**", [](int32_t x, int32_t y, bool* ok) {
    int64_t r = 1;
    if (!(*ok = y >= 0)) return 0;
    // Both factors fit 32 bits, so the 64-bit product cannot overflow before the range test, which
    // stops the loop at the first value out of range. With y = 0 the loop is skipped and the
    // result is 1.
    for (int32_t i = 0; i < y && *ok; i++) {
      r *= x;
      *ok = r > -(1LL << 31) && r < (1LL << 31);
    }
    return static_cast<int32_t>(r);
  });
}
void opNegate() {
  if (Kind(*Top) != Integer) BAD_ARGS("-", 0, *Top);
  *Top = New_Integer(-Int_Val(*Top));
}

// Equality and order over numbers, strings, atoms and tuples of them.
namespace {
bool Is_Num(IPtr v) { return Kind(v) == Integer || Kind(v) == Real; }
double Num(IPtr v) { return Kind(v) == Integer ? Int_Val(v) : B(v)->real.real_value; }

bool Equal(IPtr a, IPtr b);
int nesting_depth = 0;  // of tuples being compared: deep values end in an error, not a crash

bool Tuple_Equal(IPtr a, IPtr b) {
  IPtr ta = B(a)->tuple.tuple_value, tb = B(b)->tuple.tuple_value;
  int32_t na = ta == NilT ? 0 : mcTLen(ta), nb = tb == NilT ? 0 : mcTLen(tb);
  // The origin counts as part of the value: tuples with equal elements but different origins
  // differ. Returning before the increment keeps nesting_depth balanced.
  if (na != nb || B(a)->tuple.tuple_origin != B(b)->tuple.tuple_origin) return false;
  if (++nesting_depth > 10000) {
    // Report leaves without unwinding the count, so it is reset first; otherwise the next
    // comparison would start at the limit.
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
  // Must come before the kind test, which would make the integer 3 and the real 3.0 unequal.
  if (Is_Num(a) && Is_Num(b)) return Num(a) == Num(b);
  if (Kind(a) != Kind(b)) return false;
  switch (Kind(a)) {
    case Undef: return true;
    case String: return strcmp(Str_Val(a), Str_Val(b)) == 0;
    case Atom: return B(a)->atom.atom_value == B(b)->atom.atom_value;
    case Tuple: return Tuple_Equal(a, b);
    // Kinds without a case, booleans among them, are equal only when the first test found the same
    // reference.
    default: return false;
  }
}

bool Less_Than(IPtr a, IPtr b) {
  if (Is_Num(a) && Is_Num(b)) return Num(a) < Num(b);
  if (Kind(a) == String && Kind(b) == String) return strcmp(Str_Val(a), Str_Val(b)) < 0;
  BAD_ARGS("<relation>", a, b);
}


void Write_Text(const char* s, FILE* f) {
  if (f == stdout) mcPutString(s);
  else fputs(s, f);
}

}  // namespace

int mcEq(IPtr x, IPtr y) { return Equal(x, y); }
int mcLt(IPtr a, IPtr b) { return Less_Than(a, b); }
// True when s occurs in t, so the arguments change places for strstr; an empty s is found in any
// t.
int mcSubstr(IPtr s, IPtr t) { return strstr(Str_Val(t), Str_Val(s)) != nullptr; }
int mcIn_Tree(IPtr x, IPtr t) {
  int32_t n = t == NilT ? 0 : mcTLen(t);
  for (int32_t i = 0; i < n; i++)
    if (Equal(x, mcAccess(t, i))) return 1;
  return 0;
}

// Sets wait for the hash trees.
int mcIn_HTree(IPtr, IPtr) { Report("Error", "Sets need the collections module"); }
int mcSubset(IPtr, IPtr) { Report("Error", "Sets need the collections module"); }
IPtr mcWith(IPtr, IPtr) { Report("Error", "Sets need the collections module"); }
IPtr mcLess(IPtr, IPtr) { Report("Error", "Sets need the collections module"); }
void mcFrom(IPtr, IPtr) { Report("Error", "from needs the collections module"); }
void mcFromb(IPtr, IPtr) { Report("Error", "fromb needs the collections module"); }
void mcFrome(IPtr, IPtr) { Report("Error", "frome needs the collections module"); }

// One printf field: integers and reals right-justified in the width, strings as they are.
void mcPrintF(IPtr v, IPtr format, FILE* f) {
  int width = Kind(format) == Integer ? Int_Val(format) : 0;
  // Widths of 0 to 150 are kept; -3 or 151 prints with no padding.
  if (width < 0 || width > 150) width = 0;  // plain form: no exact-width fields yet
  char text[IO_Temp_Size];
  switch (Kind(v)) {
    case Integer: snprintf(text, sizeof text, "%*d", width, Int_Val(v)); break;
    case Real: snprintf(text, sizeof text, "%*g", width, B(v)->real.real_value); break;
    case String: {
      std::string s(Str_Val(v));
      // Strings bypass the fixed buffer, so long ones are not cut. Shorter ones are padded on the
      // left: "ab" in width 5 gets three blanks.
      if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
      Write_Text(s.c_str(), f);
      return;
    }
    case Boolean: snprintf(text, sizeof text, "%*s", width, v == ITRUE ? "true" : "false"); break;
    default: snprintf(text, sizeof text, "%*s", width, "OM"); break;
  }
  Write_Text(text, f);
}

