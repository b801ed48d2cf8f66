// SPDX-License-Identifier: GPL-3.0-or-later
// Multiple-precision integers (base-16384 digits, least significant first) and rationals.
// Every bignum that becomes a language value is normalised: no leading zero digit and
// at least two digits; smaller magnitudes are Integer blocks. The digit count is BN_Len
// (data/manager.h): it may exceed the 16-bit field.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "../common/block.h"
#include "manager.h"

constexpr int32_t mp_base = 16384;
constexpr int32_t mp_mask = 16383;
constexpr int mp_shift = 14;

// Sizes from which GMP does the work (the own routines give the same results below them).
struct MP_Thresholds {
  int32_t times_shorter;  // digits of the shorter factor, and
  int32_t times_work;     // the product of the factors' digit counts
  int32_t divide;         // digits of the quotient
  int32_t gcd;            // digits of the shorter of numerator and denominator (RatNorm)
  int32_t print;          // digits of the number printed
  int32_t read;           // decimal characters of a literal
};
extern MP_Thresholds mp_thresholds;

IPtr New_MP(int32_t size);
IPtr New_Big(int32_t x);
int mpToInt(IPtr x, int32_t* val);
IPtr mpNorm(IPtr n);
IPtr mpForce(IPtr x);
// GMP's own allocations refused by the system end as the store's exhaustion report (a
// std::bad_alloc), not as GMP's abort; called once by Init_Store.
void mpInit_Library();

void mpcpy(IPtr a, IPtr b);
int16_t mpUCmp(IPtr a, IPtr b);
int16_t mpCmp(IPtr a, IPtr b);
// mpCmp(a, b) == 0, answered from the digits where the signs and lengths agree.
bool mpEq(IPtr a, IPtr b);
IPtr mpUAddSub(IPtr a, IPtr b, int do_add);
// a + b, a - b or a * b of Integer or Bignum operands of up to three digits (a product
// of up to four in all), computed in 64 bits: the value and the block mpAddSub or mpTimes
// give after mpForce, without the forced copies. 0 for longer operands. The quotient and
// remainder (quot, rem) only of a non-negative by a positive operand, and only where the
// result is a small integer, the one mpDivMod normalises to; 0 otherwise.
enum class Short_Op { add, sub, times, quot, rem };
// The value of an Integer, or of a Bignum of up to three digits (42 bits), in *v.
inline bool mpShort_Value(IPtr x, int64_t* v) {
  if (Kind(x) == Integer) {
    *v = Int_Val(x);
    return true;
  }
  if (Kind(x) != Bignum) return false;
  // Digits lie in 0 .. 16383: the value is their bits side by side.
  const C_Int* d = B(x)->bn.digits;
  int64_t m;
  switch (B(x)->bn.length) {
    case 0: m = 0; break;
    case 1: m = d[0]; break;
    case 2: m = d[0] | int64_t{d[1]} << 14; break;
    case 3: m = d[0] | int64_t{d[1]} << 14 | int64_t{d[2]} << 28; break;
    default: return false;
  }
  *v = B(x)->bn.sign < 0 ? -m : m;
  return true;
}
IPtr mpShort(IPtr a, IPtr b, Short_Op op);
// The value r as mpShort gives it: a small integer, or a trimmed bignum block of n digits
// (n as the general path allots them, enough for r). Inline, so that the machine loop's
// sums make the block on the allocator's inline path.
inline IPtr mpShort_Result(int64_t r, int32_t n) {
  if (r > -16384 && r < 16384) return New_Integer(static_cast<int32_t>(r));
  IPtr p = New_Block(Bignum, n);
  C_Int* d = B(p)->bn.digits;
  uint64_t m = r < 0 ? -static_cast<uint64_t>(r) : static_cast<uint64_t>(r);
  int32_t used = 0;
  for (int32_t i = 0; i < n; i++, m >>= 14) {
    d[i] = static_cast<C_Int>(m & 16383);
    if (d[i]) used = i + 1;
  }
  B(p)->bn.sign = r < 0 ? -1 : 1;
  Set_BN_Len(p, used);
  return p;
}
// The block p, which nothing but its one holder can reach, takes the value r in place where
// it is of the kind and has the room the block mpShort_Result makes would be and have
// (an Integer for a small r, else a Bignum); false, with p as it was, otherwise.
inline bool mpShort_Rewrite(IPtr p, int64_t r) {
  if (r > -16384 && r < 16384) {
    if (Kind(p) != Integer) return false;
    B(p)->integer.integer_value = static_cast<C_Int>(r);
    return true;
  }
  uint64_t m = r < 0 ? -static_cast<uint64_t>(r) : static_cast<uint64_t>(r);
  int32_t need = 0;
  for (uint64_t t = m; t; t >>= 14) need++;
  // The room as BN_Room counts it; a block of a segment of its own is left alone.
  if (Kind(p) != Bignum || B(p)->bn.length < 0 || B(p)->header.size == Large_Size ||
      need > (B(p)->header.size - 10) / 2)
    return false;
  C_Int* d = B(p)->bn.digits;
  for (int32_t i = 0; i < need; i++, m >>= 14) d[i] = static_cast<C_Int>(m & 16383);
  for (int32_t i = need; i < B(p)->bn.length; i++) d[i] = 0;
  B(p)->bn.sign = r < 0 ? -1 : 1;
  Set_BN_Len(p, need);
  return true;
}
IPtr mpAddSub(IPtr a, IPtr b, int do_add);
IPtr mpUTimes(IPtr a, IPtr b);
IPtr mpTimes(IPtr a, IPtr b);
void mpUTSub(IPtr result, IPtr a, int16_t m, int32_t shift);
int16_t mpUCmpTimes(IPtr a, IPtr b, int32_t shift);
void mpUDivMod(IPtr a, IPtr b, IPtr* q, IPtr* r);
IPtr mpDivMod(IPtr a, IPtr b, IPtr* q, IPtr* r);
IPtr mpFloat(IPtr x);
// The value of an Integer, Bignum, Real or Rational as a double, without allocating.
double mpDouble(IPtr x);
IPtr mpFix(double x);
// Whether mpDouble of an Integer, Bignum or Rational says what the number is: every part is
// a finite double and the quotient a normal one.
bool mpFitsReal(IPtr x);
// An Integer, Bignum or Rational against the finite real r, exactly: -1, 0 or 1.
int mpCmpReal(IPtr x, double r);
// The exact value of an Integer, Bignum or Rational as "%.*g" would print it, with prec
// significant digits (a negative prec is six, 0 is one).
std::string mpGText(IPtr x, int prec);
IPtr mpStrToInt(const char* s);
IPtr mpCnt(IPtr i, IPtr j, IPtr step);
void mpPrint(IPtr x, FILE* f, int free, int width, int prec);
// The numerator and the denominator of a Rational.
inline IPtr Rat_Num(IPtr r) { return B(r)->rat.numV; }
inline IPtr Rat_Den(IPtr r) { return B(r)->rat.denV; }
IPtr RatNorm(IPtr num, IPtr den);
IPtr New_Rational(IPtr n, IPtr d);
