// SPDX-License-Identifier: GPL-3.0-or-later
// Numeric functions: absolute value, sign, parity, whole parts and conversion to a real,
// the functions of reals, the printer's precision and line length, and random choices.
// Outside a function's domain the result is OM; a wrong kind of argument is an error.
#include <cmath>
#include <csignal>

#include "../common/errors.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/mp.h"
#include "../data/random.h"
#include "../vm/arith.h"
#include "../vm/mc_io.h"
#include "../vm/signals.h"
#include "pd.h"

namespace {

// A copy of a bignum with the given sign.
IPtr Big_Copy(IPtr a, C_Int sign) {
  IPtr c = New_MP(BN_Len(a));
  mpcpy(c, a);
  // Set after the copy, so the requested sign holds whatever mpcpy wrote.
  B(c)->bn.sign = sign;
  return c;
}

// x + 1 for an integer x.
IPtr Plus_One(IPtr x) {
  Slot_Frame frame;
  IPtr* a = Push_Slot();
  IPtr* one = Push_Slot();
  *a = x;
  *one = New_Integer(1);
  IPtr r = Arith_Plus(*a, *one);
  return r;
}

// Reals overflow silently here: a value beyond them is the hardware fault.
double Checked(double d) {
  // NaN takes the same path as an infinity.
  if (!std::isfinite(d)) on_fpe(SIGFPE, FPE_FLTOVF);
  return d;
}
double Finite(IPtr x) { return Checked(mpDouble(x)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// abs, sgn, even, odd

IPtr pdAbs(IPtr x) {
  switch (Kind(x)) {
    case Integer: return New_Integer(std::abs(Int_Val(x)));
    case Bignum: return Big_Copy(x, 1);
    case Real: return New_Real(std::fabs(B(x)->real.real_value));
    case Rational: {
      Slot_Frame frame;
      IPtr* n = Push_Slot();
      *n = Big_Copy(Rat_Num(x), 1);
      IPtr r = New_Block(Rational, 0);
      B(r)->rat.numV = *n;
      B(r)->rat.denV = Rat_Den(x);
      return r;
    }
    case String:
      if (mcLen(x) != 1) return OM;
      return New_Integer(static_cast<unsigned char>(Str_Val(x)[0]));
    default: Report("Error", "abs");
  }
}

IPtr pdSign(IPtr x) {
  if (Kind(x) == Real) {
    double d = B(x)->real.real_value;
    return New_Real(d > 0 ? 1.0 : d < 0 ? -1.0 : 0.0);
  }
  if (!is_rat(x)) Report("Error", "sign");
  return New_Integer(Rat_Sign(x));
}

// The parity of an integer: the base is even, so the lowest digit decides.
static bool Is_Even(IPtr x, const char* name) {
  if (Kind(x) == Integer) return Int_Val(x) % 2 == 0;
  if (Kind(x) != Bignum) Report("Error", name);
  return BN_Len(x) == 0 || BN_Digits(x)[0] % 2 == 0;
}

IPtr pdEven(IPtr x) { return New_Boolean(Is_Even(x, "even")); }
IPtr pdOdd(IPtr x) { return New_Boolean(!Is_Even(x, "odd")); }

// ---------------------------------------------------------------------------------------
// fix, floor, ceil, float

enum class Whole { Fix, Floor, Ceil };

static IPtr Whole_Part(IPtr x, Whole w, const char* name) {
  switch (Kind(x)) {
    case Integer:
    case Bignum: return x;
    case Real: {
      double d = B(x)->real.real_value;
      if (w == Whole::Floor) d = std::floor(d);
      else if (w == Whole::Ceil) d = std::ceil(d);
      return mpFix(d);
    }
    case Rational: {
      // Floor division: the quotient is below n/d, one more is above it unless exact.
      Slot_Frame frame;
      IPtr* q = Push_Slot();
      IPtr* r = Push_Slot();
      mpDivMod(Rat_Num(x), Rat_Den(x), q, r);
      bool exact = Rat_Sign(*r) == 0;
      bool up = !exact && (w == Whole::Ceil || (w == Whole::Fix && Rat_Sign(*q) < 0));
      IPtr result = up ? Plus_One(*q) : *q;
      return result;
    }
    default: Report("Error", name);
  }
}

IPtr pdFix(IPtr x) { return Whole_Part(x, Whole::Fix, "fix"); }
IPtr pdFloor(IPtr x) { return Whole_Part(x, Whole::Floor, "floor"); }
IPtr pdCeil(IPtr x) { return Whole_Part(x, Whole::Ceil, "ceil"); }

IPtr pdFloat(IPtr x) {
  if (Kind(x) == Real) return x;
  if (!is_rat(x)) Report("Error", "float");
  return New_Real(Finite(x));
}

// ---------------------------------------------------------------------------------------
// random, arb, randomize

// A position 0 .. n - 1 for n > 0.
static int32_t Random_Index(int32_t n) {
  int32_t i = static_cast<int32_t>(rrand() * n);
  // With n = 5 a draw of 0.73 gives 3.65, cut to 3. The clamp keeps the index inside even if the
  // product comes out as n.
  return i < n ? i : n - 1;
}

// 0 .. n for a bignum n > 0: a random number two digits longer than n, modulo n + 1.
static IPtr Random_Big(IPtr n) {
  Slot_Frame frame;
  IPtr* bound = Push_Slot();
  IPtr* big = Push_Slot();
  IPtr* q = Push_Slot();
  IPtr* r = Push_Slot();
  *bound = mpForce(Plus_One(n));
  // Two extra digits make the range of the random number at least mp_base squared times as large
  // as n + 1, so the low remainders are favoured only by a negligible amount.
  int32_t len = BN_Len(n) + 2;
  *big = New_MP(len);
  // The sign is set by hand because the digits are filled directly; a positive dividend keeps the
  // remainder in 0 .. n.
  B(*big)->bn.sign = 1;
  for (int32_t i = 0; i < len; i++)
    BN_Digits(*big)[i] = static_cast<C_Int>(rrand() * mp_base);
  mpDivMod(*big, *bound, q, r);
  IPtr result = *r;
  return result;
}

static IPtr Random_Real(double x) {
  // The negated test also sends NaN to OM.
  if (!(x >= 0)) return OM;
  return New_Real(Checked(rrand() * x));
}

IPtr pdRandom(IPtr x) {
  switch (Kind(x)) {
    case Integer: {
      int32_t n = Int_Val(x);
      if (n < 0) return OM;
      return New_Integer(static_cast<int32_t>(rrand() * (n + 1)));
    }
    case Bignum: return B(x)->bn.sign < 0 ? OM : Random_Big(x);
    case Real: return Random_Real(B(x)->real.real_value);
    case Rational: return Random_Real(Finite(x));
    case Set: return mcHAny(B(x)->set.set_value);
    case String: {
      int32_t len = mcLen(x);
      if (len == 0) return OM;
      return New_String_N(Str_Val(x) + Random_Index(len), 1);
    }
    case Tuple: {
      int32_t len = mcLen(x);
      if (len == 0) return OM;
      return mcAccess(B(x)->tuple.tuple_value, Random_Index(len));
    }
    default: Report("Error", "random");
  }
}

IPtr pdSeed(IPtr args) {
  IPtr n = Pd_Arg(args, 0);
  // Only the low 16 bits of an integer count, so 65537 seeds like 1. A missing argument, or one of
  // another kind, passes 0.
  Seed_Random(Kind(n) == Integer ? static_cast<uint16_t>(Int_Val(n)) : 0);
  return NonPrint;
}

// ---------------------------------------------------------------------------------------
// precision, max_line

IPtr pdPrec(IPtr n) {
  if (Kind(n) != Integer) Report("Error", "precision: needs Integer");
  return New_Integer(mcSetPrecision(Int_Val(n)));
}

IPtr pdMaxLine(IPtr n) {
  if (Kind(n) != Integer) Report("Error", "max_line: needs integer");
  return New_Integer(mcSetMaxLine(Int_Val(n)));
}

// ---------------------------------------------------------------------------------------
// Functions of reals. The library computes infinities silently: a result that overflows or
// is not a number goes to the library's error hook, which reports the arithmetic fault.

namespace {

// The exception types of the library's error record.
constexpr int Math_Domain = 1, Math_Overflow = 3;

double Real_Arg(IPtr x) {
  if (!is_num(x)) Report("Error", "predef needs number");
  return Finite(x);
}

using Real_Fn = double (*)(double);
using Domain = bool (*)(double);

// A NaN is reported as a domain error, an infinity as an overflow: sinh(1000) passes its argument
// check but overflows here. If matherr returns, the value computed by f is used, not anything left
// in e.
IPtr Real_Value(const char* name, double x, Real_Fn f) {
  double r = f(x);
  if (!std::isfinite(r)) {
    Math_Exception e{std::isnan(r) ? Math_Domain : Math_Overflow, name, x, 0, r};
    matherr(&e);
  }
  return New_Real(r);
}

// f of x as a real, for an f defined on every real.
IPtr Real_Call(const char* name, IPtr x, Real_Fn f) { return Real_Value(name, Real_Arg(x), f); }

// The domain is tested on the converted double before f runs, so sqrt(-1) gives OM and never
// reaches the error hook.
IPtr Guarded(const char* name, IPtr x, Domain in, Real_Fn f) {
  double d = Real_Arg(x);
  return in(d) ? Real_Value(name, d, f) : OM;
}

bool Nonnegative(double d) { return d >= 0; }
bool Positive(double d) { return d > 0; }
bool Unit(double d) { return -1 <= d && d <= 1; }
bool Outside_Unit(double d) { return d < -1 || d > 1; }
// The ends are left out because atanh is infinite at -1 and 1.
bool Open_Unit(double d) { return -1 < d && d < 1; }
bool From_One(double d) { return d >= 1; }
// The test is for an exact zero. The double nearest to pi/2 has a cosine of about 6e-17, so sec
// gives a huge number there, not OM; csc(0), by contrast, is OM because sin(0) is exactly 0.
bool Cos_Nonzero(double d) { return std::cos(d) != 0; }
bool Sin_Nonzero(double d) { return std::sin(d) != 0; }
bool Tan_Nonzero(double d) { return std::tan(d) != 0; }

}  // namespace

IPtr pdExp(IPtr x) {
  return Real_Call("exp", x, [](double d) { return std::exp(d); });
}
IPtr pdSin(IPtr x) {
  return Real_Call("sin", x, [](double d) { return std::sin(d); });
}
IPtr pdCos(IPtr x) {
  return Real_Call("cos", x, [](double d) { return std::cos(d); });
}
IPtr pdTan(IPtr x) {
  return Real_Call("tan", x, [](double d) { return std::tan(d); });
}
IPtr pdATan(IPtr x) {
  return Real_Call("atan", x, [](double d) { return std::atan(d); });
}
IPtr pdSinh(IPtr x) {
  return Real_Call("sinh", x, [](double d) { return std::sinh(d); });
}
IPtr pdCosh(IPtr x) {
  return Real_Call("cosh", x, [](double d) { return std::cosh(d); });
}
IPtr pdTanh(IPtr x) {
  return Real_Call("tanh", x, [](double d) { return std::tanh(d); });
}
IPtr pdAsinh(IPtr x) {
  return Real_Call("asinh", x, [](double d) { return std::asinh(d); });
}
IPtr pdACot(IPtr x) {
  return Real_Call("acot", x, [](double d) { return d == 0 ? std::acos(0.0) : std::atan(1 / d); });
}

IPtr pdSqrt(IPtr x) {
  return Guarded("sqrt", x, Nonnegative, [](double d) { return std::sqrt(d); });
}
// Zero is outside the domain, so ln(0) is OM instead of a reported minus infinity; log below does
// the same.
IPtr pdLn(IPtr x) { return Guarded("ln", x, Positive, [](double d) { return std::log(d); }); }
IPtr pdLog(IPtr x) {
  return Guarded("log", x, Positive, [](double d) { return std::log10(d); });
}
IPtr pdASin(IPtr x) { return Guarded("asin", x, Unit, [](double d) { return std::asin(d); }); }
IPtr pdACos(IPtr x) { return Guarded("acos", x, Unit, [](double d) { return std::acos(d); }); }
IPtr pdSec(IPtr x) {
  return Guarded("sec", x, Cos_Nonzero, [](double d) { return 1 / std::cos(d); });
}
IPtr pdCsc(IPtr x) {
  return Guarded("csc", x, Sin_Nonzero, [](double d) { return 1 / std::sin(d); });
}
IPtr pdCot(IPtr x) {
  return Guarded("cot", x, Tan_Nonzero, [](double d) { return 1 / std::tan(d); });
}
IPtr pdASec(IPtr x) {
  // Uses asec(d) = acos(1/d): asec(2) is acos(0.5), about 1.047. acsc does the same with asin.
  return Guarded("asec", x, Outside_Unit, [](double d) { return std::acos(1 / d); });
}
IPtr pdACsc(IPtr x) {
  return Guarded("acsc", x, Outside_Unit, [](double d) { return std::asin(1 / d); });
}
IPtr pdAcosh(IPtr x) {
  // The domain includes 1, where the result is 0.
  return Guarded("acosh", x, From_One, [](double d) { return std::acosh(d); });
}
IPtr pdAtanh(IPtr x) {
  return Guarded("atanh", x, Open_Unit, [](double d) { return std::atanh(d); });
}
