// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic operators: dispatch on the operand kinds, the promotions of the numeric
// tower (small, big, rational, real), rational arithmetic, powers, and the non-numeric
// meanings of +, - and * on sets, strings and tuples. Operands are never modified.
#include "arith.h"

#include <cmath>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/mp.h"
#include "iter.h"

// ---------------------------------------------------------------------------------------
// Helpers

static inline C_Int Big_Sign(IPtr p) { return B(p)->bn.sign; }
// Looks at each digit, so leading zero digits or a length of 0 do no harm.
static inline bool Big_Zero(IPtr p) {
  for (int32_t i = BN_Len(p) - 1; i >= 0; i--)
    if (BN_Digits(p)[i]) return false;
  return true;
}
static bool Is_Zero(IPtr x) {
  if (Kind(x) == Integer) return Int_Val(x) == 0;
  if (Kind(x) == Bignum) return Big_Zero(x);
  if (Kind(x) == Real) return B(x)->real.real_value == 0.0;
  return false;
}

[[noreturn]] static void Divide_By_Zero() { Report("Error", "Divide by zero"); }

// Reals overflow silently here: a non-finite operand or result is the hardware fault.
static double Real_Of(IPtr x) {
  double d = mpDouble(x);
  if (!std::isfinite(d)) Report("Error", "Floating point error");
  return d;
}
static IPtr Real_Result(double r) {
  if (!std::isfinite(r)) Report("Error", "Floating point error");
  return New_Real(r);
}

// The numeric class of a pair: which arithmetic applies.
enum Tower { T_None, T_Small, T_Big, T_Rat, T_Real };
// The first class that fits wins, so two small integers are settled before the wider tests. A real
// on either side takes the pair to real arithmetic. T_None sends the caller on to the non-numeric
// meanings or to its error.
static Tower Tower_Of(IPtr a, IPtr b) {
  int ka = Kind(a), kb = Kind(b);
  if (ka == Integer && kb == Integer) return T_Small;
  if (is_big(a) && is_big(b)) return T_Big;
  if ((ka == Real && is_num(b)) || (kb == Real && is_num(a))) return T_Real;
  if (is_rat(a) && is_rat(b)) return T_Rat;
  return T_None;
}

// Both in bignum form, then a bignum operation; the operands stay protected in slots.
template <typename F>
static IPtr With_Bigs(IPtr a, IPtr b, F f) {
  // Each converted operand goes back into its slot before the next step that may allocate, and f
  // reads both from there.
  Slot_Frame frame;
  IPtr* sa = Push_Slot();
  IPtr* sb = Push_Slot();
  *sa = a;
  *sb = b;
  *sa = mpForce(*sa);
  *sb = mpForce(*sb);
  IPtr r = f(*sa, *sb);
  return r;
}

// ---------------------------------------------------------------------------------------
// Rationals

IPtr RatForce(IPtr a) {
  // A rational comes back as the same block, not a copy. For an integer n the result is n over the
  // shared BigOne, so neither part may be changed in place.
  if (Kind(a) == Rational) return a;
  tv_assert(Kind(a) == Integer || Kind(a) == Bignum);
  Slot_Frame frame;
  IPtr* s = Push_Slot();
  *s = mpForce(a);
  IPtr r = New_Block(Rational, 0);
  B(r)->rat.numV = *s;
  B(r)->rat.denV = BigOne;
  return r;
}

// (n1 * d2 op n2 * d1) / (d1 * d2), or the product / quotient forms.
enum Rat_Op { R_Add, R_Sub, R_Times, R_Div };
// Every intermediate result gets a slot, since the next multiplication may allocate. Nothing is
// reduced here: numerator and denominator go to New_Rational as they come out.
static IPtr Rat_Arith(IPtr a, IPtr b, Rat_Op op) {
  Slot_Frame frame;
  IPtr* ra = Push_Slot();
  IPtr* rb = Push_Slot();
  IPtr* n = Push_Slot();
  IPtr* d = Push_Slot();
  *ra = a;
  *rb = b;
  *ra = RatForce(*ra);
  *rb = RatForce(*rb);
  switch (op) {
    case R_Add:
    // For 1/2 + 1/3 the products are 3 and 2, giving 5 over 6, and the difference gives 1 over 6.
    // The products are forced to bignum form for mpAddSub.
    case R_Sub: {
      IPtr* t = Push_Slot();
      *n = mpForce(mpTimes(Rat_Num(*ra), Rat_Den(*rb)));
      *t = mpForce(mpTimes(Rat_Num(*rb), Rat_Den(*ra)));
      *n = mpAddSub(*n, *t, op == R_Add);
      *d = mpTimes(Rat_Den(*ra), Rat_Den(*rb));
      break;
    }
    case R_Times:
      *n = mpTimes(Rat_Num(*ra), Rat_Num(*rb));
      *d = mpTimes(Rat_Den(*ra), Rat_Den(*rb));
      break;
    // Multiplies by the reciprocal: 1/2 by 1/3 gives 3 over 2. A negative b puts its sign into d,
    // and a zero b must be ruled out by the caller.
    case R_Div:
      *n = mpTimes(Rat_Num(*ra), Rat_Den(*rb));
      *d = mpTimes(Rat_Num(*rb), Rat_Den(*ra));
      break;
  }
  IPtr r = New_Rational(*n, *d);
  return r;
}

IPtr RatAdd(IPtr a, IPtr b) { return Rat_Arith(a, b, R_Add); }
IPtr RatSub(IPtr a, IPtr b) { return Rat_Arith(a, b, R_Sub); }
IPtr RatTimes(IPtr a, IPtr b) { return Rat_Arith(a, b, R_Times); }
IPtr RatDiv(IPtr a, IPtr b) { return Rat_Arith(a, b, R_Div); }

int Rat_Sign(IPtr a) {
  switch (Kind(a)) {
    case Integer: return (Int_Val(a) > 0) - (Int_Val(a) < 0);
    case Bignum: return Big_Zero(a) ? 0 : Big_Sign(a);
    // The numerator alone decides, which relies on denominators being positive.
    case Rational: return Rat_Sign(Rat_Num(a));
    default: tv_assert(!"a rational operand"); return 0;
  }
}

// The rational range of the range instructions, from i in rational form.
IPtr RatCnt(IPtr i, IPtr j, IPtr step) {
  // The list is built from its end, so that it reads first, limit, step as Range_Values takes it.
  // Only the first value is put into rational form.
  Slot_Frame frame;
  IPtr* range = Push_Slot();
  IPtr* first = Push_Slot();
  *range = New_List(step, Nil);
  *range = New_List(j, *range);
  *first = RatForce(i);
  *range = New_List(*first, *range);
  IPtr r = Range_Values(*range);
  return r;
}

// ---------------------------------------------------------------------------------------
// Plus, Minus, Times

static IPtr Sum(IPtr a, IPtr b, int add, const char* name) {
  switch (Tower_Of(a, b)) {
    // Computed in int, where 32767 + 1 is still 32768, and New_Integer receives the full result.
    // Small_Or repeats this case and has to agree with it.
    case T_Small: return New_Integer(add ? Int_Val(a) + Int_Val(b) : Int_Val(a) - Int_Val(b));
    case T_Big:
      // A null result means that mpShort did not take the pair, and the general bignum path
      // follows.
      if (IPtr r = mpShort(a, b, add ? Short_Op::add : Short_Op::sub)) return r;
      return With_Bigs(a, b, [add](IPtr x, IPtr y) { return mpAddSub(x, y, add); });
    case T_Real: {
      double x = Real_Of(a), y = Real_Of(b);
      return Real_Result(add ? x + y : x - y);
    }
    case T_Rat: return add ? RatAdd(a, b) : RatSub(a, b);
    case T_None: break;
  }
  int k = Kind(a);
  // Only operands of equal kind have a meaning here. Sets take both operators, strings and tuples
  // just the sum, and a joined tuple keeps the origin of its left operand.
  if (k == Kind(b)) {
    if (k == Set)
      return New_Set(add ? mcUnion(B(a)->set.set_value, B(b)->set.set_value)
                         : mcDiff(B(a)->set.set_value, B(b)->set.set_value));
    if (add && k == String) return mcStr_Concat(a, b);
    if (add && k == Tuple)
      return New_Tuple(mcCat(B(a)->tuple.tuple_value, B(b)->tuple.tuple_value),
                       B(a)->tuple.tuple_origin);
  }
  BAD_ARGS(name, a, b);
}

IPtr Arith_Plus(IPtr a, IPtr b) { return Sum(a, b, 1, "+"); }
IPtr Arith_Minus(IPtr a, IPtr b) { return Sum(a, b, 0, "-"); }

// n copies of a string or of a tuple's components, n a small integer.
static IPtr Repeat(IPtr n, IPtr x) {
  int16_t count = Int_Val(n);
  if (Kind(x) == String) return mcStr_Rep(count, x);
  return New_Tuple(mcRep(count, B(x)->tuple.tuple_value), B(x)->tuple.tuple_origin);
}

IPtr Arith_Times(IPtr a, IPtr b) {
  switch (Tower_Of(a, b)) {
    case T_Small: return New_Integer(Int_Val(a) * Int_Val(b));
    case T_Big:
      if (IPtr r = mpShort(a, b, Short_Op::times)) return r;
      return With_Bigs(a, b, [](IPtr x, IPtr y) { return mpTimes(x, y); });
    case T_Real: {
      double x = Real_Of(a), y = Real_Of(b);
      return Real_Result(x * y);
    }
    case T_Rat: return RatTimes(a, b);
    case T_None: break;
  }
  int ka = Kind(a), kb = Kind(b);
  if (ka == Set && kb == Set) return New_Set(mcInter(B(a)->set.set_value, B(b)->set.set_value));
  // The count may stand on either side, and Repeat gets it first in both cases.
  if (ka == Integer && (kb == String || kb == Tuple)) return Repeat(a, b);
  if (kb == Integer && (ka == String || ka == Tuple)) return Repeat(b, a);
  BAD_ARGS("*", a, b);
}

// ---------------------------------------------------------------------------------------
// Slash, Div, Mod

static IPtr Real_Divide(IPtr a, IPtr b) {
  double x = Real_Of(a), y = Real_Of(b);
  // Tested before dividing, so that a zero divisor gets its own message and not the one for a
  // non-finite result.
  if (y == 0.0) Divide_By_Zero();
  return Real_Result(x / y);
}

// Two integers give a rational or a real, depending on do_rational: 1/2 stays a fraction or
// becomes 0.5. A zero divisor is caught before a rational is built on it.
IPtr Arith_Slash(IPtr a, IPtr b) {
  switch (Tower_Of(a, b)) {
    case T_Small:
    case T_Big:
      if (!switches.do_rational) return Real_Divide(a, b);
      if (Is_Zero(b)) Divide_By_Zero();
      return New_Rational(a, b);
    case T_Real: return Real_Divide(a, b);
    case T_Rat:
      if (Is_Zero(b)) Divide_By_Zero();
      return RatDiv(a, b);
    case T_None: break;
  }
  BAD_ARGS("/", a, b);
}

// sign(b) * floor(a / |b|) on small integers.
static int32_t Small_Div(int32_t a, int32_t b) {
  int32_t s = b > 0 ? 1 : -1, m = b > 0 ? b : -b;
  // C++ division truncates toward zero, so a negative remainder calls for one less to reach the
  // floor. -7 div 2 goes from -3 to -4, and 7 div -2 is 3 with the sign turned, -3. With the
  // remainder of Arith_Mod, a = b * q + r holds.
  int32_t q = a / m;
  if (a % m < 0) q -= 1;
  return q * s;
}

static IPtr Big_Quotient(IPtr x, IPtr y) {
  IPtr q, r;
  mpDivMod(x, y, &q, &r);
  return q;
}

static IPtr Big_Remainder(IPtr x, IPtr y) {
  IPtr q, r;
  // The remainder is taken from the return value; q and r only receive the other results.
  return mpDivMod(x, y, &q, &r);
}

IPtr Arith_Div(IPtr a, IPtr b) {
  Tower t = Tower_Of(a, b);
  // Kinds are checked before zero, so a real operand is a bad argument even when the divisor is 0.
  if (t != T_Small && t != T_Big) BAD_ARGS("div", a, b);
  if (Is_Zero(b)) Divide_By_Zero();
  if (t == T_Small) return New_Integer(Small_Div(Int_Val(a), Int_Val(b)));
  if (IPtr r = mpShort(a, b, Short_Op::quot)) return r;
  return With_Bigs(a, b, Big_Quotient);
}

IPtr Arith_Mod(IPtr a, IPtr b) {
  Tower t = Tower_Of(a, b);
  // Unlike div, a zero divisor is reported here as a bad argument.
  if ((t != T_Small && t != T_Big) || Is_Zero(b)) BAD_ARGS("mod", a, b);
  if (t == T_Small) {
    int32_t m = std::abs(static_cast<int32_t>(Int_Val(b)));
    int32_t r = Int_Val(a) % m;
    // Brings the remainder into 0 ... m - 1: -7 mod 3 is first -1, then 2.
    if (r < 0) r += m;
    return New_Integer(r);
  }
  if (IPtr r = mpShort(a, b, Short_Op::rem)) return r;
  return With_Bigs(a, b, Big_Remainder);
}

// ---------------------------------------------------------------------------------------
// Exp

// |x| * |y| as a trimmed working bignum of sign +1.
static IPtr Mag_Times(IPtr x, IPtr y) {
  // Leading zero digits are cut from the product by shortening its length, so they do not add up
  // over repeated squarings.
  IPtr t = mpUTimes(x, y);
  B(t)->bn.sign = 1;
  int32_t n = BN_Len(t);
  while (n > 0 && BN_Digits(t)[n - 1] == 0) n--;
  Set_BN_Len(t, n);
  return t;
}

static int Bit(IPtr x, int32_t i) { return (BN_Digits(x)[i / mp_shift] >> (i % mp_shift)) & 1; }

// The index of the highest set bit of a non-zero bignum.
static int32_t Top_Bit(IPtr x) {
  // Neither loop has a lower bound. Int_Power therefore deals with a zero exponent before it calls
  // this.
  int32_t n = BN_Len(x);
  while (BN_Digits(x)[n - 1] == 0) n--;
  int32_t i = n * mp_shift - 1;
  while (!Bit(x, i)) i--;
  return i;
}

// Integer base, integer exponent: binary powering on the exponent's bits.
static IPtr Int_Power(IPtr a, IPtr b) {
  Slot_Frame frame;
  IPtr* base = Push_Slot();
  IPtr* e = Push_Slot();
  IPtr* r = Push_Slot();
  *base = a;
  *e = b;
  *base = mpForce(*base);
  *e = mpForce(*e);
  // Settled first, as zero needs its own results: 0 to the power 0 or to a negative power is OM,
  // and any other base to the power 0 is 1.
  bool base_zero = Big_Zero(*base), e_zero = Big_Zero(*e);
  bool neg = !e_zero && Big_Sign(*e) < 0;
  IPtr result;
  if (base_zero && (neg || e_zero)) {
    result = OM;
  } else if (e_zero) {
    result = New_Integer(1);
  } else {
    *r = BigOne;
    // The exponent's bits from the lowest, as repeated halving would give them; reading
    // them in place keeps a long exponent (of the base 1 or -1) linear.
    int32_t top = Top_Bit(*e);
    // The loop works on magnitudes only. The result takes the base's sign when the exponent is
    // odd, that is, when its lowest bit is set.
    C_Int sign = Bit(*e, 0) ? Big_Sign(*base) : 1;
    // For 3 ** 5 the bits are 1, 0, 1: r becomes 3, the base 9 and then 81, and r ends as 243.
    for (int32_t i = 0;; i++) {
      if (Bit(*e, i)) *r = Mag_Times(*r, *base);
      // Leaves before a last squaring whose result, the largest of all, would not be used.
      if (i == top) break;
      *base = Mag_Times(*base, *base);
    }
    // The top bit is set, so at least one Mag_Times has run and r is no longer the shared BigOne,
    // whose sign must not change.
    B(*r)->bn.sign = sign;
    *r = mpNorm(*r);
    // A negative exponent gives the reciprocal: 2 ** -3 is 1/8 with do_rational and 0.125 without.
    if (!neg) result = *r;
    else if (switches.do_rational) result = New_Rational(BigOne, *r);
    else result = Real_Result(1.0 / Real_Of(*r));
  }
  return result;
}

// Rational base, small exponent: squaring while even, one multiplication per odd step.
static IPtr Rat_Power(IPtr a, IPtr b) {
  Slot_Frame frame;
  IPtr* base = Push_Slot();
  IPtr* r = Push_Slot();
  *base = a;
  *r = New_Integer(1);
  int32_t n = std::abs(static_cast<int32_t>(Int_Val(b)));
  // For exponent 6 the base is squared and n is 3; r takes the square and n is 2; the base reaches
  // the fourth power and r the sixth. Exponent 0 skips the loop and leaves 1.
  while (n != 0) {
    while (n % 2 == 0) {
      *base = RatTimes(*base, *base);
      n /= 2;
    }
    *r = RatTimes(*r, *base);
    n -= 1;
  }
  IPtr result = *r;
  // A negative exponent swaps numerator and denominator, for which r must be in rational form.
  if (Int_Val(b) < 0) {
    *r = RatForce(*r);
    result = New_Rational(Rat_Den(*r), Rat_Num(*r));
  }
  return result;
}

static IPtr Real_Power(IPtr a, IPtr b, bool real_exponent) {
  double x = Real_Of(a);
  // Depends on the exponent's kind, not its value: -2.0 ** 2.0 is OM, while -2.0 ** 2 is 4.0.
  // Rational exponents count as real.
  if (x < 0 && real_exponent) return OM;
  double y = Real_Of(b);
  // The same rule as in Int_Power: zero to the power 0 or below is OM.
  if (x == 0 && y <= 0) return OM;
  double r = std::pow(x, y);
  if (!std::isfinite(r)) Report("Error", "Arithmetic error");
  return New_Real(r);
}

IPtr Arith_Exp(IPtr a, IPtr b) {
  int ka = Kind(a), kb = Kind(b);
  // Integer pairs are taken out first and stay exact. A real on either side, or a rational
  // exponent on an integer or real base, leads to pow. A rational base with a rational exponent
  // has no case and ends as a bad argument.
  if (is_big(a) && is_big(b)) return Int_Power(a, b);
  if ((kb == Real && is_num(a)) || (ka == Real && is_big(b)))
    return Real_Power(a, b, kb == Real);
  if (kb == Rational && (is_big(a) || ka == Real)) return Real_Power(a, b, true);
  if (ka == Rational && kb == Integer) return Rat_Power(a, b);
  if (ka == Rational && kb == Bignum) Report("Error", "rat ** bignum not yet available");
  BAD_ARGS("**", a, b);
}

// ---------------------------------------------------------------------------------------
// Negate

static IPtr Big_Negated(IPtr a) {
  // Works on a copy of the same length, since the operand may be in use elsewhere.
  IPtr c = New_MP(BN_Len(a));
  mpcpy(c, a);
  B(c)->bn.sign = static_cast<C_Int>(-B(c)->bn.sign);
  return c;
}

IPtr Arith_Negate(IPtr a) {
  switch (Kind(a)) {
    case Integer: return New_Integer(-Int_Val(a));
    case Bignum: return Big_Negated(a);
    case Real: return New_Real(-B(a)->real.real_value);
    case Rational: {
      // The new numerator waits in a slot while the block is allocated. The denominator is shared
      // with the operand.
      Slot_Frame frame;
      IPtr* n = Push_Slot();
      *n = Big_Negated(Rat_Num(a));
      IPtr r = New_Block(Rational, 0);
      B(r)->rat.numV = *n;
      B(r)->rat.denV = Rat_Den(a);
      return r;
    }
    default: BAD_ARGS("-", 0, a);
  }
}

// ---------------------------------------------------------------------------------------
// Instruction handlers: compute while the operands are in their slots, then pop.

static void Binary(IPtr (*op)(IPtr, IPtr)) {
  // The right operand is on top. The result replaces the left one, so the stack ends one slot
  // lower.
  IPtr r = op(*(stack.Top - 1), *stack.Top);
  stack.Top--;
  *stack.Top = r;
}

// Sums and differences of two small integers, the loops' counters, skip the dispatch.
static void Small_Or(IPtr (*op)(IPtr, IPtr), int add) {
  IPtr a = *(stack.Top - 1), b = *stack.Top;
  IPtr r;
  // Must give what Sum gives for two small integers; other pairs go through the full operator.
  if (Kind(a) == Integer && Kind(b) == Integer)
    r = New_Integer(add ? Int_Val(a) + Int_Val(b) : Int_Val(a) - Int_Val(b));
  else
    r = op(a, b);
  stack.Top--;
  *stack.Top = r;
}

void opPlus() { Small_Or(Arith_Plus, 1); }
void opMinus() { Small_Or(Arith_Minus, 0); }
void opTimes() { Binary(Arith_Times); }
void opSlash() { Binary(Arith_Slash); }
void opDiv() { Binary(Arith_Div); }
void opMod() { Binary(Arith_Mod); }
void opExp() { Binary(Arith_Exp); }
void opNegate() { *stack.Top = Arith_Negate(*stack.Top); }
