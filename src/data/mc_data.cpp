// SPDX-License-Identifier: GPL-3.0-or-later
// Generic value operations: equality, the numeric and string order, length, strings,
// list primitives, ranges of small integers and assignment to places.
// mcEq never allocates: components of nested tuples are compared with an explicit stack,
// so callers may walk trees with raw references while they compare.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/hooks.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "manager.h"
#include "micro.h"
#include "mp.h"
#include "symbol.h"

Walk_State walks;

Depth_Guard::Depth_Guard() : depth_(walks.data_depth) {
  if (walks.data_depth >= nesting_limits.data ||
      stack.Top >= stack.AStack + AStack_Size - Slot_Reserve)
    Report("Error", "Stack Overflow");
  walks.data_depth++;
}

Depth_Guard::Depth_Guard(int16_t& depth, int limit) : depth_(depth) {
  if (limit > 0 && depth >= limit) Report("Error", "Stack Overflow");
  depth++;
}

// ---------------------------------------------------------------------------------------
// Equality

// A bignum's digits without leading zeros.
static int32_t Used_Digits(IPtr b) {
  int32_t n = BN_Len(b);
  while (n > 0 && BN_Digits(b)[n - 1] == 0) n--;
  return n;
}

// Integer value i against bignum b (normalised bignums never match).
static int Int_Big_Eq(IPtr i, IPtr b) {
  int32_t n = Used_Digits(b);
  if (n > 2) return 0;
  int32_t v = n == 0 ? 0 : BN_Digits(b)[0] + (n > 1 ? BN_Digits(b)[1] * 16384 : 0);
  return B(b)->bn.sign * v == Int_Val(i) || (v == 0 && Int_Val(i) == 0);
}

// Bignum b against the real x truncated toward zero.
static int Big_Real_Eq(IPtr b, double x) {
  if (!std::isfinite(x)) return 0;
  C_Int d[80];
  int n = 0;
  for (double f = std::trunc(std::fabs(x)); f >= 1; n++) {
    double q = std::floor(f / 16384.0);
    d[n] = static_cast<C_Int>(f - q * 16384.0);
    f = q;
  }
  int32_t m = Used_Digits(b);
  if (m != n) return 0;
  if (n > 0 && (x < 0 ? -1 : 1) != B(b)->bn.sign) return 0;
  for (int i = 0; i < n; i++)
    if (d[i] != BN_Digits(b)[i]) return 0;
  return 1;
}

static IPtr Walk_Root(IPtr x) {
  if (Kind(x) == Tuple) return B(x)->tuple.tuple_value;
  return x;
}

static int Set_Eq(IPtr x, IPtr y);

// 0 or 1 when settled; 2 when x and y are collections whose elements still need comparing.
static int Eq_Shallow(IPtr x, IPtr y) {
  if (x == y) return 1;
  int kx = Kind(x), ky = Kind(y);
  if (kx == ky) {
    switch (kx) {
      case Atom: return Atom_Serial(x) == Atom_Serial(y);
      case Boolean: return B(x)->boolean.boolean_value == B(y)->boolean.boolean_value;
      case Integer: return Int_Val(x) == Int_Val(y);
      case Bignum: return mpEq(x, y);
      case Real: return B(x)->real.real_value == B(y)->real.real_value;
      case Rational:
        return mcEq(B(x)->rat.numV, B(y)->rat.numV) && mcEq(B(x)->rat.denV, B(y)->rat.denV);
      case String: return strcmp(Str_Val(x), Str_Val(y)) == 0;
      case Undef: return 1;
      case Func: case Predef: case File: return 0;
      // Elements are distinct, so one inclusion between equal sizes is equality; testing
      // both ways would double the work at every level of nesting.
      case Set: {
        IPtr a = B(x)->set.set_value, b = B(y)->set.set_value;
        if (mcHLen(a) != mcHLen(b) || mcHash(x, 0) != mcHash(y, 0)) return 0;
        // Outermost, mcSubset opens the comparison's scope; nested, the results are kept.
        return walks.eq_scopes == 0 ? mcSubset(a, b) : Set_Eq(x, y);
      }
      case HTree: return mcHLen(x) == mcHLen(y) && mcSubset(x, y);
      case Tuple: {
        IPtr a = B(x)->tuple.tuple_value, b = B(y)->tuple.tuple_value;
        int32_t la = a == NilT ? 0 : mcTLen(a), lb = b == NilT ? 0 : mcTLen(b);
        if (la != lb || B(x)->tuple.tuple_origin != B(y)->tuple.tuple_origin) return 0;
        if (mcHash(x, 0) != mcHash(y, 0)) return 0;
        return 2;
      }
      case List: case Tree: return 2;
      default:
        snprintf(report.io_temp, IO_Temp_Size, "x=%x y=%x", x, y);
        mcEputs();
        snprintf(report.io_temp, IO_Temp_Size, "Kind(x)=%d\n", kx);
        mcEputs();
        tv_assert(!"comparable kind");
        return 0;
    }
  }
  if (kx > ky) {
    std::swap(x, y);
    std::swap(kx, ky);
  }
  // Now kx < ky.
  if (kx == Integer && ky == Bignum) return Int_Big_Eq(x, y);
  if (kx == Integer && ky == Real) return static_cast<double>(Int_Val(x)) == B(y)->real.real_value;
  if (kx == Bignum && ky == Real) return Big_Real_Eq(x, B(y)->real.real_value);
  if (kx == Real && ky == Rational) {
    double r = B(x)->real.real_value;
    // Parts beyond a double make its quotient inf, nan or 0: the exact value decides.
    if (!mpFitsReal(y)) return std::isfinite(r) && mpCmpReal(y, r) == 0;
    return r == Num_Double(y);
  }
  return 0;
}

// The pairs of one comparison (walks.seen, micro.h): values whose parts are shared
// (t := [t, t], s := {s, {s}}) compare each pair of parts once, not once per path to it.
namespace {

uint32_t New_Generation() { return ++walks.seen_gen == 0 ? Restart_Generations() : walks.seen_gen; }

Seen_Pair& Seen_Slot(IPtr a, IPtr b) {
  return walks.seen[(a * 0x9E3779B1u + b * 0x85EBCA77u) >> (32 - Seen_Bits)];
}

// The result of a comparison of a and b ended in this scope, or 0.
uint32_t Known(IPtr a, IPtr b) {
  const Seen_Pair& s = Seen_Slot(a, b);
  return s.gen == walks.scope_gen && s.a == a && s.b == b ? s.state : 0;
}

int Remember(IPtr a, IPtr b, int r) {
  Seen_Slot(a, b) = {a, b, walks.scope_gen, r ? Pair_Equal : Pair_Unequal};
  return r;
}

// Pair_Equal when a and b need no comparing on walk gen's list (put there already or
// known equal), Pair_Unequal when known to differ, 0 when now put there.
uint32_t Seen_Before(IPtr a, IPtr b, uint32_t gen) {
  Seen_Pair& s = Seen_Slot(a, b);
  if (s.a == a && s.b == b) {
    if (s.gen == gen) return Pair_Equal;
    if (s.gen == walks.scope_gen && s.state != 0) return s.state;
  }
  s = {a, b, gen, 0};
  return 0;
}

int Eq_Walk(IPtr x, IPtr y) {
  uint32_t gen = New_Generation();
  std::vector<std::pair<IPtr, IPtr>> work{{x, y}};
  while (!work.empty()) {
    auto [a, b] = work.back();
    work.pop_back();
    Elem_Walk wa(Walk_Root(a)), wb(Walk_Root(b));
    IPtr ea, eb;
    for (;;) {
      bool ha = wa.Next(&ea), hb = wb.Next(&eb);
      if (ha != hb) return 0;
      if (!ha) break;
      int s = Eq_Shallow(ea, eb);
      if (s == 0) return 0;
      if (s == 2) {
        uint32_t seen = Seen_Before(ea, eb, gen);
        if (seen == Pair_Unequal) return 0;
        if (seen == 0) work.push_back({ea, eb});
      }
    }
  }
  return 1;
}
}  // namespace

uint32_t Restart_Generations() {
  for (Seen_Pair& s : walks.seen) s.gen = 0;
  walks.seen_gen = 1;
  return 1;
}

// Sets compared within a comparison's scope.
static int Set_Eq(IPtr x, IPtr y) {
  if (uint32_t k = Known(x, y)) return k == Pair_Equal;
  return Remember(x, y, mcSubset(B(x)->set.set_value, B(y)->set.set_value));
}

// Two pairs alike in length, origin and hash whose components settle at once (numbers,
// strings, atoms): 0 or 1; 2 when they need the walk. The pairs of maps and relations meet
// here far more often than any other tuples.
static int Pair_Eq(IPtr x, IPtr y) {
  if (Kind(x) != Tuple) return 2;
  IPtr a = B(x)->tuple.tuple_value, b = B(y)->tuple.tuple_value;
  if (Kind(a) != Tree || B(a)->tree.len != 2 || Kind(b) != Tree) return 2;
  int first = Eq_Shallow(B(a)->tree.tleft, B(b)->tree.tleft);
  if (first != 1) return first;
  return Eq_Shallow(B(a)->tree.tright, B(b)->tree.tright);
}

int mcEq(IPtr x, IPtr y) {
  int r = Eq_Shallow(x, y);
  if (r != 2) return r;
  if ((r = Pair_Eq(x, y)) != 2) return r;
  Eq_Scope scope;
  if (!scope.Outer())
    if (uint32_t k = Known(x, y)) return k == Pair_Equal;
  // The work list lives outside the store: running out of memory there is the store's report.
  try {
    r = Eq_Walk(x, y);
  } catch (const std::bad_alloc&) {
    Memory_Exhausted();
  }
  return scope.Outer() ? r : Remember(x, y, r);
}

// ---------------------------------------------------------------------------------------
// Order of numbers and strings

// Numerator and denominator of an integer or rational, as bignums.
static void Rat_Parts(IPtr x, IPtr* num, IPtr* den) {
  if (Kind(x) == Rational) {
    *num = B(x)->rat.numV;
    *den = B(x)->rat.denV;
  } else {
    *num = mpForce(x);
    *den = BigOne;
  }
}

int Rat_Lt(IPtr a, IPtr b) {
  Slot_Frame frame;
  IPtr* na = Push_Slot();
  IPtr* da = Push_Slot();
  IPtr* nb = Push_Slot();
  IPtr* db = Push_Slot();
  Rat_Parts(a, na, da);
  Rat_Parts(b, nb, db);
  IPtr* left = Push_Slot();
  IPtr* right = Push_Slot();
  *left = mpTimes(*na, *db);
  *right = mpTimes(*nb, *da);
  int r = mcLt(*left, *right);
  return r;
}

// A bignum or rational x against the real r: -1, 0 or 1. The doubles decide where the
// conversion is exact (bignums up to 2^53) or, for a rational within the reals, as equality
// does; beyond, the exact values. An infinite real is beyond every number; nan is unordered.
static int Num_Real_Cmp(IPtr x, double r) {
  if (!std::isfinite(r)) return std::isnan(r) ? 0 : r > 0 ? -1 : 1;
  double d = Num_Double(x);
  bool doubles = Kind(x) == Bignum ? std::fabs(d) <= 9007199254740992.0 : mpFitsReal(x);
  if (!doubles) return mpCmpReal(x, r);
  return d < r ? -1 : d > r ? 1 : 0;
}

int mcLt(IPtr a, IPtr b) {
  int ka = Kind(a), kb = Kind(b);
  if (ka == kb) {
    switch (ka) {
      case Integer: return Int_Val(a) < Int_Val(b);
      case Bignum: return mpCmp(a, b) < 0;
      case Real: return B(a)->real.real_value < B(b)->real.real_value;
      case Rational: return Rat_Lt(a, b);
      case String: return strcmp(Str_Val(a), Str_Val(b)) < 0;
      default: BAD_ARGS("<relation>", a, b);
    }
  }
  if (!is_num(a) || !is_num(b)) BAD_ARGS("<relation>", a, b);
  if (ka == Real && kb == Integer) return B(a)->real.real_value < Int_Val(b);
  if (ka == Integer && kb == Real) return Int_Val(a) < B(b)->real.real_value;
  if (ka == Real) return Num_Real_Cmp(b, B(a)->real.real_value) > 0;
  if (kb == Real) return Num_Real_Cmp(a, B(b)->real.real_value) < 0;
  if (ka == Rational || kb == Rational) return Rat_Lt(a, b);
  // An integer against a bignum.
  Slot_Frame frame;
  IPtr* big = Push_Slot();
  *big = mpForce(ka == Integer ? a : b);
  int r = ka == Integer ? mpCmp(*big, b) < 0 : mpCmp(a, *big) < 0;
  return r;
}

// ---------------------------------------------------------------------------------------
// Length, strings, lists

// A string holds no NUL before its end (New_String_N), and its block is at most a few bytes
// longer than its text needs: the request rounded up, a byte more for some makers, and the
// piece of up to 12 bytes a split leaves on. So only the last bytes are looked at.
int32_t mcStr_Len(IPtr s) {
  constexpr int32_t Slack = 32;  // more than the spare room of any string's block
  int32_t room = Block_Bytes(s) - static_cast<int32_t>(offsetof(Block, str.string_value));
  int32_t from = room > Slack ? room - Slack : 0;
  return from + static_cast<int32_t>(strlen(Str_Val(s) + from));
}

int32_t mcLen(IPtr x) {
  switch (Kind(x)) {
    case String: return mcStr_Len(x);
    case Tuple: {
      IPtr t = B(x)->tuple.tuple_value;
      return t == NilT ? 0 : mcTLen(t);
    }
    case Set: {
      IPtr t = B(x)->set.set_value;
      return t == NilHT ? 0 : mcHLen(t);
    }
    case List: {
      int32_t n = 0;
      for (IPtr l = x; l != Nil; l = B(l)->list.next) n++;
      return n;
    }
    case Tree: return x == NilT ? 0 : static_cast<int32_t>(B(x)->tree.len);
    case HTree: return B(x)->htree.hlen;
    default: BAD_ARGS("#", 0, x);
  }
}

IPtr mcStr_Concat(IPtr a, IPtr b) {
  tv_assert(Kind(a) == String && Kind(b) == String);
  size_t la = static_cast<size_t>(mcStr_Len(a)), lb = static_cast<size_t>(mcStr_Len(b));
  Slot_Frame frame;
  Push(a);
  Push(b);
  IPtr s = New_Block(String, static_cast<int32_t>(la + lb + 1));
  memcpy(Str_Val(s), Str_Val(a), la);
  memcpy(Str_Val(s) + la, Str_Val(b), lb);
  Str_Val(s)[la + lb] = 0;
  return s;
}

// One block of the final length instead of n growing copies; the text is the same.
IPtr mcStr_Rep(int16_t n, IPtr s) {
  tv_assert(Kind(s) == String);
  size_t len = static_cast<size_t>(mcStr_Len(s));
  int64_t total = n > 0 ? static_cast<int64_t>(len) * n : 0;
  if (total > 0x3FFFFFFF) Report("Error", "Internal object too large.");
  Slot_Frame frame;
  Push(s);
  IPtr r = New_Block(String, static_cast<int32_t>(total));
  for (int16_t i = 0; i < n; i++) memcpy(Str_Val(r) + i * len, Str_Val(s), len);
  Str_Val(r)[total] = 0;
  return r;
}

IPtr mcRep(int16_t n, IPtr t) {
  Slot_Frame frame;
  IPtr* acc = Push_Slot();
  *acc = NilT;
  for (int16_t i = 0; i < n; i++) *acc = mcCat(t, *acc);
  IPtr r = *acc;
  return r;
}

int mcSubstr(const char* s, const char* t) { return strstr(t, s) != nullptr; }

IPtr mcCons(IPtr x, IPtr l) {
  tv_assert(x && Kind(l) == List);
  return New_List(x, l);
}

int mcIn_List(IPtr x, IPtr l) {
  tv_assert(x && Kind(l) == List);
  for (; l != Nil; l = B(l)->list.next) {
    Walk_Step();
    if (mcEq(x, B(l)->list.info)) return 1;
  }
  return 0;
}

IPtr mcRev(IPtr l) {
  tv_assert(Kind(l) == List);
  Slot_Frame frame;
  IPtr* ans = Push_Slot();
  *ans = Nil;
  for (; l != Nil; l = B(l)->list.next) *ans = New_List(B(l)->list.info, *ans);
  IPtr r = *ans;
  return r;
}

IPtr mcRange_List(IPtr range, bool (*next)(IPtr range, IPtr* value)) {
  Slot_Frame frame;
  IPtr* r = Push_Slot();
  IPtr* head = Push_Slot();
  IPtr* value = Push_Slot();
  *r = range;
  *head = Nil;
  IPtr tail = Nil;
  while (next(*r, value)) {
    IPtr cell = New_List(*value, Nil);
    Write_Barrier(tail);  // Nil: a constant, never remembered
    if (tail == Nil) *head = cell;
    else B(tail)->list.next = cell;
    tail = cell;
  }
  IPtr l = *head;
  return l;
}

// Small-integer range [current, bound, step]; the sums stay in 32 bits.
static bool Small_Next(IPtr range, IPtr* value) {
  IPtr bound = B(range)->list.next, step = B(bound)->list.next;
  int32_t v = Int_Val(B(range)->list.info), b = Int_Val(B(bound)->list.info);
  int32_t s = Int_Val(B(step)->list.info);
  if (s == 0 || (s < 0 ? v < b : b < v)) return false;
  *value = B(range)->list.info;
  B(range)->list.info = New_Integer(v + s);
  Write_Barrier(range);
  return true;
}

IPtr mcCnt(int16_t a, int16_t b, int16_t step) {
  Slot_Frame frame;
  IPtr* range = Push_Slot();
  IPtr* x = Push_Slot();
  *range = Nil;
  for (int32_t v : {static_cast<int32_t>(step), static_cast<int32_t>(b), static_cast<int32_t>(a)}) {
    *x = New_Integer(v);
    *range = New_List(*x, *range);
  }
  IPtr r = mcRange_List(*range, Small_Next);
  return r;
}

// ---------------------------------------------------------------------------------------
// Assignment

static void Assign_Tuple(IPtr lhs, IPtr rhs) {
  if (Kind(rhs) != Tuple && Kind(rhs) != List && Kind(rhs) != Undef) BAD_ARGS(":=", lhs, rhs);
  IPtr targets = B(lhs)->tuple.tuple_value;
  int32_t n = targets == NilT ? 0 : mcTLen(targets);
  IPtr rtree = Kind(rhs) == Tuple ? static_cast<IPtr>(B(rhs)->tuple.tuple_value) : NilT;
  IPtr rest = Kind(rhs) == List ? rhs : Nil;
  for (int32_t i = 0; i < n; i++) {
    IPtr v = OM;
    if (rtree != NilT) {
      v = mcAccess(rtree, i);
    } else if (rest != Nil) {
      v = B(rest)->list.info;
      rest = B(rest)->list.next;
    }
    mcAssign(mcAccess(targets, i), v);
  }
}

void mcAssign(IPtr lhs, IPtr rhs) {
  switch (Kind(lhs)) {
    case Ref: {
      IPtr a = B(lhs)->ref.var_assoc;
      if (Watched(B(a)->assoc.var_index)) {
        hooks.show("! ", stdout);
        hooks.print(lhs, stdout, switches.verbose);
        hooks.show(" := ", stdout);
        hooks.print(rhs, stdout, switches.verbose);
        hooks.flush(stdout);
      }
      IPtr sels = B(lhs)->ref.sel_list;
      B(a)->assoc.var_value = sels == Nil ? rhs : mcModify_Var(B(a)->assoc.var_value, sels, rhs);
      return;
    }
    case Tuple: Assign_Tuple(lhs, rhs); return;
    case Undef: return;
    default: BAD_ARGS(":=", lhs, rhs);
  }
}
