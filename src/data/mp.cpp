// SPDX-License-Identifier: GPL-3.0-or-later
// Multiple-precision integers of base-16384 digits, least significant first, rationals,
// and the integers of the language (New_Integer: small ones in an Integer block).
// Results that become values are normalised (mpNorm); working bignums stay inside the
// arithmetic. Every intermediate block is kept in a stack slot across allocating calls.
// From the sizes in mp_thresholds on, the digits are repacked into GMP's limbs and GMP's
// mpn routines do the work; every result, down to the length of a working bignum, is the
// one the own routines give below the thresholds.
#include "mp.h"

#if TAVRO_GMP
#include <gmp.h>
#else
#include "mp_own.h"
#endif

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/hooks.h"
#include "manager.h"
#include "micro.h"

// Measured with bench/thresholds.cpp (figures in bench/RESULTS.md): from these sizes on GMP
// takes less time, conversions included. A gcd is faster with GMP at every size.
#if TAVRO_GMP
MP_Thresholds mp_thresholds = {
    .times_shorter = 3, .times_work = 64, .divide = 4, .gcd = 1, .print = 3, .read = 24};
#else
// Without GMP the own routines do all the work.
MP_Thresholds mp_thresholds = {.times_shorter = INT32_MAX,
                               .times_work = INT32_MAX,
                               .divide = INT32_MAX,
                               .gcd = INT32_MAX,
                               .print = INT32_MAX,
                               .read = INT32_MAX};
#endif

static inline int32_t Len(IPtr p) { return BN_Len(p); }
static inline void Set_Len(IPtr p, int32_t n) { Set_BN_Len(p, n); }
static inline C_Int& Sgn(IPtr p) { return B(p)->bn.sign; }
static inline C_Int* Dig(IPtr p) { return B(p)->bn.digits; }
static inline int32_t Digit(IPtr p, int32_t i) { return i < Len(p) ? Dig(p)[i] : 0; }

// Length without leading zero digits: working operands may carry some.
static int32_t Used(IPtr p) {
  int32_t n = Len(p);
  while (n > 0 && Dig(p)[n - 1] == 0) n--;
  return n;
}

static void Trim(IPtr p) { Set_Len(p, Used(p)); }

// A zero working bignum; a count beyond what a block can describe is refused by the store.
static IPtr New_Digits(int64_t size) {
  if (size < 1) size = 1;
  IPtr p = New_Block(Bignum, static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)));
  int32_t n = static_cast<int32_t>(size);
  Sgn(p) = 0;
  Set_Len(p, n);
  std::memset(Dig(p), 0, static_cast<size_t>(n) * sizeof(C_Int));
  return p;
}

IPtr New_MP(int32_t size) { return New_Digits(size); }

IPtr New_Big(int32_t x) {
  IPtr p = New_Digits(3);
  int64_t a = x;
  Sgn(p) = x < 0 ? -1 : 1;
  if (a < 0) a = -a;
  for (int i = 0; i < 3; i++) {
    Dig(p)[i] = static_cast<C_Int>(a & mp_mask);
    a >>= mp_shift;
  }
  Trim(p);
  return p;
}

int mpToInt(IPtr x, int32_t* val) {
  if (Kind(x) == Integer) {
    *val = Int_Val(x);
    return 1;
  }
  if (Kind(x) != Bignum || Len(x) > 2) return 0;
  *val = Sgn(x) * (Digit(x, 0) + Digit(x, 1) * mp_base);
  return 1;
}

IPtr mpNorm(IPtr n) {
  if (Kind(n) == Integer) return n;
  tv_assert(Kind(n) == Bignum);
  Trim(n);
  if (Len(n) <= 1) return New_Integer(Len(n) == 0 ? 0 : Sgn(n) * Dig(n)[0]);
  return n;
}

IPtr mpForce(IPtr x) {
  if (Kind(x) == Integer) return New_Big(Int_Val(x));
  tv_assert(Kind(x) == Bignum);
  return x;
}

void mpcpy(IPtr a, IPtr b) {
  tv_assert(Kind(a) == Bignum && Kind(b) == Bignum && Len(a) >= Len(b));
  int32_t n = Len(b);
  Sgn(a) = Sgn(b);
  Set_Len(a, n);
  std::memmove(Dig(a), Dig(b), static_cast<size_t>(n) * sizeof(C_Int));
}

int16_t mpUCmp(IPtr a, IPtr b) {
  tv_assert(Kind(a) == Bignum && Kind(b) == Bignum);
  int32_t la = Used(a), lb = Used(b);
  if (la != lb) return la > lb ? 1 : -1;
  for (int32_t i = la - 1; i >= 0; i--)
    if (Dig(a)[i] != Dig(b)[i]) return static_cast<int16_t>(Dig(a)[i] - Dig(b)[i]);
  return 0;
}

int16_t mpCmp(IPtr a, IPtr b) {
  tv_assert(Kind(a) == Bignum && Kind(b) == Bignum);
  if (Sgn(a) != Sgn(b)) return Sgn(a);
  int16_t c = mpUCmp(a, b);
  return static_cast<int16_t>(c > 0 ? Sgn(a) : c < 0 ? -Sgn(a) : 0);
}

bool mpEq(IPtr a, IPtr b) {
  // Of the same sign and length (the common case in a bin), the digits decide.
  int32_t n = Len(a);
  if (Sgn(a) == Sgn(b) && n == Len(b))
    return std::memcmp(Dig(a), Dig(b), static_cast<size_t>(n) * sizeof(C_Int)) == 0;
  return mpCmp(a, b) == 0;
}

IPtr mpUAddSub(IPtr a, IPtr b, int do_add) {
  tv_assert(Kind(a) == Bignum && Kind(b) == Bignum);
  int32_t la = Len(a), lb = Len(b), n = std::max(la, lb) + 1;
  IPtr r;
  {
    Slot_Frame frame;
    Push(a);
    Push(b);
    r = New_Digits(n);
  }
  const C_Int *da = Dig(a), *db = Dig(b);
  int32_t carry = 0;
  for (int32_t i = 0; i < n; i++) {
    int32_t d = i < lb ? db[i] : 0;
    int32_t t = (i < la ? da[i] : 0) + (do_add ? d : -d) + carry;
    if (do_add) {
      carry = t >= mp_base;
      if (carry) t -= mp_base;
    } else {
      carry = t < 0 ? -1 : 0;
      if (carry) t += mp_base;
    }
    Dig(r)[i] = static_cast<C_Int>(t);
  }
  Sgn(r) = 1;
  return r;
}

IPtr mpAddSub(IPtr a, IPtr b, int do_add) {
  tv_assert(Kind(a) == Bignum && Kind(b) == Bignum);
  IPtr r;
  if ((do_add != 0) == (Sgn(a) == Sgn(b))) {
    r = mpUAddSub(a, b, 1);
    Sgn(r) = Sgn(a);
  } else if (mpUCmp(a, b) < 0) {
    C_Int s = do_add ? Sgn(b) : static_cast<C_Int>(-Sgn(a));
    r = mpUAddSub(b, a, 0);
    Sgn(r) = s;
  } else {
    r = mpUAddSub(a, b, 0);
    Sgn(r) = Sgn(a);
  }
  return mpNorm(r);
}

// Operands of up to three digits (42 bits), the loops' sums and counters past the small
// range: their value, and the length mpForce gives them.
static bool Short_Operand(IPtr x, int64_t* v, int32_t* len) {
  if (Kind(x) == Integer) {
    *v = Int_Val(x);
    *len = *v != 0;
    return true;
  }
  int32_t n = Len(x);
  if (n > 3) return false;
  int64_t m = 0;
  for (int32_t i = n - 1; i >= 0; i--) m = m * mp_base + Dig(x)[i];
  *v = Sgn(x) < 0 ? -m : m;
  *len = n;
  return true;
}

IPtr mpShort(IPtr a, IPtr b, Short_Op op) {
  int64_t x, y;
  int32_t la, lb;
  if (!Short_Operand(a, &x, &la) || !Short_Operand(b, &y, &lb)) return 0;
  if (op == Short_Op::quot || op == Short_Op::rem) {
    if (x < 0 || y <= 0) return 0;
    int64_t r = op == Short_Op::quot ? x / y : x % y;
    return r < mp_base ? New_Integer(static_cast<int32_t>(r)) : 0;
  }
  if (op == Short_Op::times && la + lb > 4) return 0;  // beyond 56 bits
  int64_t r = op == Short_Op::add ? x + y : op == Short_Op::sub ? x - y : x * y;
  // The block the general path makes: as many digits as it allots, trimmed.
  return mpShort_Result(r, op == Short_Op::times ? la + lb + 1 : std::max(la, lb) + 1);
}

// ---------------------------------------------------------------------------------------
// GMP's limbs. Digit i holds bits 14 i .. 14 i + 13 of the magnitude, so the repacking is a
// bit shuffle in both directions. The limbs live outside the store.

static_assert(GMP_NUMB_BITS == 64 && GMP_NAIL_BITS == 0, "64-bit limbs without nails");
using Limbs = std::vector<mp_limb_t>;

#if TAVRO_GMP
// GMP's allocation functions: a refusal throws, which the driver reports as the store's
// exhaustion (the limbs are vectors, so nothing of ours is left behind).
static void* Gmp_Allocate(size_t n) {
  if (void* p = std::malloc(n)) return p;
  throw std::bad_alloc();
}
static void* Gmp_Reallocate(void* old, size_t, size_t n) {
  if (void* p = std::realloc(old, n)) return p;
  throw std::bad_alloc();
}
static void Gmp_Free(void* p, size_t) { std::free(p); }

void mpInit_Library() { mp_set_memory_functions(Gmp_Allocate, Gmp_Reallocate, Gmp_Free); }
#else
void mpInit_Library() {}
#endif

// Scratch space; a refusal of the system's memory is the store's exhaustion report.
static Limbs New_Limbs(size_t n) {
  try {
    return Limbs(n);
  } catch (const std::bad_alloc&) {
    Report("Error", "Allocated data memory exhausted");
  }
}

static size_t Limb_Count(int32_t digits) { return (static_cast<size_t>(digits) * 14 + 63) / 64; }

// The magnitude of d[0 .. n) as limbs; returns the count without leading zero limbs.
static mp_size_t To_Limbs(const C_Int* d, int32_t n, mp_limb_t* out) {
  mp_size_t k = 0;
  mp_limb_t acc = 0;
  int bits = 0;
  for (int32_t i = 0; i < n; i++) {
    mp_limb_t v = static_cast<mp_limb_t>(d[i]);
    acc |= v << bits;
    bits += mp_shift;
    if (bits >= 64) {
      out[k++] = acc;
      bits -= 64;
      acc = bits ? v >> (mp_shift - bits) : 0;
    }
  }
  if (bits) out[k++] = acc;
  while (k > 0 && out[k - 1] == 0) k--;
  return k;
}

#if TAVRO_GMP
// Digits d[0 .. n) of the magnitude l[0 .. k), which must fit in them.
static void From_Limbs(const mp_limb_t* l, mp_size_t k, C_Int* d, int32_t n) {
  mp_size_t j = 0;
  int bits = 0;
  for (int32_t i = 0; i < n; i++) {
    mp_limb_t v = 0;
    if (j < k) {
      v = l[j] >> bits;
      if (bits > 64 - mp_shift && j + 1 < k) v |= l[j + 1] << (64 - bits);
    }
    d[i] = static_cast<C_Int>(v & mp_mask);
    bits += mp_shift;
    if (bits >= 64) {
      bits -= 64;
      j++;
    }
  }
}

// |a| * |b| into the digits of r (la + lb + 1 of them, all zero); a square when a and b
// are one block.
static void Gmp_Times(IPtr a, int32_t la, IPtr b, int32_t lb, IPtr r) {
  Limbs x = New_Limbs(Limb_Count(la)), y;
  mp_size_t nx = To_Limbs(Dig(a), la, x.data()), ny = nx;
  Limbs out = New_Limbs(x.size() + (a == b ? x.size() : Limb_Count(lb)));
  if (a == b) {
    mpn_sqr(out.data(), x.data(), nx);
  } else {
    y = New_Limbs(Limb_Count(lb));
    ny = To_Limbs(Dig(b), lb, y.data());
    if (nx >= ny) mpn_mul(out.data(), x.data(), nx, y.data(), ny);
    else mpn_mul(out.data(), y.data(), ny, x.data(), nx);
  }
  From_Limbs(out.data(), nx + ny, Dig(r), la + lb);
}

// q = |a| div |b| and r = |a| mod |b| into the digits of the working bignums the long
// division made (q of its full length, r a copy of |a|); then r is trimmed as there.
static void Gmp_DivMod(IPtr r, int32_t la, IPtr b, int32_t lb, IPtr q) {
  Limbs x = New_Limbs(Limb_Count(la)), y = New_Limbs(Limb_Count(lb));
  mp_size_t nx = To_Limbs(Dig(r), la, x.data()), ny = To_Limbs(Dig(b), lb, y.data());
  if (nx < ny) {  // |a| < |b| in fewer limbs: the quotient is 0, r stays |a|
    Trim(r);
    return;
  }
  Limbs lq = New_Limbs(static_cast<size_t>(nx - ny + 1)), lr = New_Limbs(static_cast<size_t>(ny));
  mpn_tdiv_qr(lq.data(), lr.data(), 0, x.data(), nx, y.data(), ny);
  From_Limbs(lq.data(), nx - ny + 1, Dig(q), Len(q));
  From_Limbs(lr.data(), ny, Dig(r), Len(r));
  Trim(r);
}

// Shifts l[0 .. n) right past its low zero bits; returns how many there were.
static mp_bitcnt_t Strip_Twos(mp_limb_t* l, mp_size_t& n) {
  mp_size_t z = 0;
  while (l[z] == 0) z++;
  int bits = __builtin_ctzll(l[z]);
  if (bits) mpn_rshift(l, l + z, n - z, static_cast<unsigned>(bits));
  else if (z) std::memmove(l, l + z, static_cast<size_t>(n - z) * sizeof(mp_limb_t));
  n -= z;
  while (n > 0 && l[n - 1] == 0) n--;
  return static_cast<mp_bitcnt_t>(z) * 64 + static_cast<mp_bitcnt_t>(bits);
}

// The gcd of two non-zero magnitudes as a working bignum with den's sign. Euclid's divisor
// has den's sign when den divides num; with it every time, the divisions of RatNorm still
// give a positive denominator and the same result.
static IPtr Gmp_Gcd(IPtr num, int32_t ln, IPtr den, int32_t ld) {
  Limbs x = New_Limbs(Limb_Count(ln)), y = New_Limbs(Limb_Count(ld));
  mp_size_t nx = To_Limbs(Dig(num), ln, x.data()), ny = To_Limbs(Dig(den), ld, y.data());
  mp_bitcnt_t twos = std::min(Strip_Twos(x.data(), nx), Strip_Twos(y.data(), ny));
  if (nx < ny) {
    std::swap(x, y);
    std::swap(nx, ny);
  }
  size_t words = twos / 64;
  Limbs g = New_Limbs(static_cast<size_t>(ny) + words + 1);
  mp_size_t ng = mpn_gcd(g.data() + words, x.data(), nx, y.data(), ny);
  if (twos % 64) {
    g[words + static_cast<size_t>(ng)] =
        mpn_lshift(g.data() + words, g.data() + words, ng, static_cast<unsigned>(twos % 64));
    ng++;
  }
  C_Int sign = Sgn(den);
  IPtr p = New_Digits(std::min(ln, ld));
  From_Limbs(g.data(), ng + static_cast<mp_size_t>(words), Dig(p), Len(p));
  Sgn(p) = sign;
  Trim(p);
  return p;
}

// The decimal digits of a non-zero magnitude, most significant first, no leading zero.
static std::string Gmp_Decimal(IPtr x, int32_t n) {
  Limbs l = New_Limbs(Limb_Count(n));
  mp_size_t k = To_Limbs(Dig(x), n, l.data());
  std::string text(static_cast<size_t>(k) * 20 + 2, '\0');
  size_t len = mpn_get_str(reinterpret_cast<unsigned char*>(text.data()), 10, l.data(), k);
  text.resize(len);
  size_t zeros = text.find_first_not_of('\0');
  text.erase(0, zeros);
  for (char& c : text) c = static_cast<char>(c + '0');
  return text;
}

#endif

// ---------------------------------------------------------------------------------------
// Multiplication and division

IPtr mpUTimes(IPtr a, IPtr b) {
  tv_assert(Kind(a) == Bignum && Kind(b) == Bignum);
  int32_t la = Len(a), lb = Len(b);
  IPtr r;
  {
    Slot_Frame frame;
    Push(a);
    Push(b);
    r = New_Digits(static_cast<int64_t>(la) + lb + 1);
  }
  // A factor of one or two digits keeps the product linear: the own loop is faster.
#if TAVRO_GMP
  int32_t ua = Used(a), ub = Used(b);
  if (std::min(ua, ub) >= std::max(mp_thresholds.times_shorter, 1) &&
      static_cast<int64_t>(ua) * ub >= mp_thresholds.times_work) {
    Gmp_Times(a, ua, b, ub, r);
    return r;
  }
#endif
  C_Int *ra = Dig(r), *da = Dig(a), *db = Dig(b);
  for (int32_t i = 0; i < lb; i++) {
    Walk_Steps(la / 16 + 1);
    int32_t m = db[i];
    if (m == 0) continue;
    int32_t carry = 0, k = i;
    for (int32_t j = 0; j < la; j++, k++) {
      int32_t t = m * da[j] + carry + ra[k];
      ra[k] = static_cast<C_Int>(t & mp_mask);
      carry = t >> mp_shift;
    }
    while (carry != 0) {
      int32_t t = carry + ra[k];
      ra[k++] = static_cast<C_Int>(t & mp_mask);
      carry = t >> mp_shift;
    }
  }
  return r;
}

IPtr mpTimes(IPtr a, IPtr b) {
  IPtr r = mpUTimes(a, b);
  Sgn(r) = static_cast<C_Int>(Sgn(a) * Sgn(b));
  return mpNorm(r);
}

void mpUTSub(IPtr result, IPtr a, int16_t m, int32_t shift) {
  int32_t la = Len(a), lr = Len(result);
  if (lr < shift + la) return;
  C_Int *r = Dig(result), *d = Dig(a);
  int32_t carry = 0, i = 0;
  for (; i < la; i++) {
    int32_t t = r[shift + i] + carry - m * d[i];
    r[shift + i] = static_cast<C_Int>(t & mp_mask);
    carry = t >> mp_shift;
  }
  while (carry != 0) {
    tv_assert(i + shift < lr);
    int32_t t = carry + r[shift + i];
    r[shift + i] = static_cast<C_Int>(t & mp_mask);
    carry = t >> mp_shift;
    i++;
  }
  Trim(result);
}

int16_t mpUCmpTimes(IPtr a, IPtr b, int32_t shift) {
  int32_t la = Used(a), lb = Used(b);
  if (lb == 0) return static_cast<int16_t>(la > 0);
  if (la != lb + shift) return la > lb + shift ? 1 : -1;
  for (int32_t i = lb - 1; i >= 0; i--) {
    int32_t x = Dig(a)[i + shift], y = Dig(b)[i];
    if (x != y) return x > y ? 1 : -1;
  }
  for (int32_t i = 0; i < shift; i++)
    if (Dig(a)[i]) return 1;
  return 0;
}

void mpUDivMod(IPtr a, IPtr b, IPtr* q, IPtr* r) {
  tv_assert(Kind(a) == Bignum && Kind(b) == Bignum);
  Slot_Frame frame;
  IPtr* sa = Push_Slot();
  IPtr* sb = Push_Slot();
  IPtr* sr = Push_Slot();
  *sa = a;
  *sb = b;
  Trim(b);
  int32_t lb = Len(b), la = Len(a);
  tv_assert(lb > 0);
  int32_t n = la - lb;
  *sr = New_Digits(la);
  mpcpy(*sr, *sa);
  Sgn(*sr) = 1;
  IPtr qq = New_Digits(std::max<int32_t>(n, 0) + 1);
  Sgn(qq) = 1;
  IPtr rr = *sr;
  b = *sb;
#if TAVRO_GMP
  int32_t ua = Used(rr);
  if (ua - lb + 1 >= std::max(mp_thresholds.divide, 1)) {
    Gmp_DivMod(rr, ua, b, lb, qq);
    *q = qq;
    *r = rr;
    return;
  }
#endif
  double trialb = Dig(b)[lb - 1];
  if (lb > 1) trialb += (Dig(b)[lb - 2] + 1) / 16384.0;
  int32_t trialr = 0;
  for (; n >= 0; n--) {
    Walk_Steps(lb / 16 + 1);
    trialr = Digit(rr, n + lb - 1) + trialr * mp_base;
    int16_t m = static_cast<int16_t>(trialr / trialb);
    mpUTSub(rr, b, m, n);
    while (mpUCmpTimes(rr, b, n) >= 0) {
      mpUTSub(rr, b, 1, n);
      m++;
    }
    Dig(qq)[n] = m;
    trialr = Digit(rr, n + lb - 1);
  }
  *q = qq;
  *r = rr;
}

IPtr mpDivMod(IPtr a, IPtr b, IPtr* q, IPtr* r) {
  Slot_Frame frame;
  IPtr* sa = Push_Slot();
  IPtr* sb = Push_Slot();
  IPtr* sq = Push_Slot();
  IPtr* sr = Push_Slot();
  *sa = a;
  *sb = b;
  mpUDivMod(a, b, sq, sr);
  Trim(*sq);
  Trim(*sr);
  tv_assert(Sgn(*sr) == 1 && Sgn(*sq) == 1);
  if (Sgn(*sa) < 0) {
    Sgn(*sq) = -1;
    if (Len(*sr) > 0) {
      *sq = mpForce(mpAddSub(*sq, BigOne, 0));
      *sr = mpUAddSub(*sb, *sr, 0);
    }
  }
  if (Sgn(*sb) < 0) Sgn(*sq) = static_cast<C_Int>(-Sgn(*sq));
  *sq = mpNorm(*sq);
  *sr = mpNorm(*sr);
  *q = *sq;
  *r = *sr;
  return *r;
}

static double Big_Double(IPtr x) {
  double f = 0;
  for (int32_t i = Len(x) - 1; i >= 0; i--) f = Dig(x)[i] + f * 16384.0;
  return f * Sgn(x);
}

// The value of a number as a double, without allocating.
double mpDouble(IPtr x) {
  switch (Kind(x)) {
    case Integer: return Int_Val(x);
    case Bignum: return Big_Double(x);
    case Real: return B(x)->real.real_value;
    case Rational: return Big_Double(B(x)->rat.numV) / Big_Double(B(x)->rat.denV);
    default: tv_assert(!"a number for mpFloat"); return 0;
  }
}

IPtr mpFloat(IPtr x) {
  if (Kind(x) == Real) return x;
  return New_Real(mpDouble(x));
}

IPtr mpFix(double x) {
  if (!std::isfinite(x)) Report("Error", "Floating point error");
  double f = std::fabs(x);
  int32_t places = 0;
  for (;;) {
    places++;
    if (f < 1) break;
    f = f / 16384;
  }
  IPtr p = New_Digits(places);
  Sgn(p) = x < 0 ? -1 : 1;
  f = std::fabs(x);
  for (int32_t i = 0; f >= 1; i++) {
    double q = std::floor(f / 16384.0);
    Dig(p)[i] = static_cast<C_Int>(f - q * 16384.0);
    f = q;
  }
  return mpNorm(p);
}

// value = value * mul + add in place; the block has room for the carry.
static void Mul_Add(IPtr p, int32_t mul, int32_t add) {
  int32_t carry = add;
  for (int32_t i = 0, n = Len(p); i < n; i++) {
    int32_t t = Dig(p)[i] * mul + carry;
    Dig(p)[i] = static_cast<C_Int>(t & mp_mask);
    carry = t >> mp_shift;
  }
  tv_assert(carry == 0);
}

// Four decimal digits at a time into one working bignum: the same value as digit by digit.
// ---------------------------------------------------------------------------------------
// Exact values beside reals: numbers beyond a double are compared and written through GMP.

namespace {

struct Mpz {
  mpz_t v;
  Mpz() { mpz_init(v); }
  ~Mpz() { mpz_clear(v); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
};

void Set_Mpz(mpz_t z, IPtr x) {
  if (Kind(x) == Integer) {
    mpz_set_si(z, Int_Val(x));
    return;
  }
  int32_t n = Used(x);
  Limbs l = New_Limbs(Limb_Count(n));
  mp_size_t k = To_Limbs(Dig(x), n, l.data());
  mpz_import(z, static_cast<size_t>(k), -1, sizeof(mp_limb_t), 0, 0, l.data());
  if (Sgn(x) < 0) mpz_neg(z, z);
}

// Numerator and (positive) denominator of an Integer, Bignum or Rational.
void Set_Parts(IPtr x, mpz_t num, mpz_t den) {
  if (Kind(x) == Rational) {
    Set_Mpz(num, B(x)->rat.numV);
    Set_Mpz(den, B(x)->rat.denV);
  } else {
    Set_Mpz(num, x);
    mpz_set_ui(den, 1);
  }
}

// floor(num * 10^s / den) for s of either sign, with the remainder's rounding to nearest
// (ties to even) applied: the digits of num/den scaled by 10^s.
void Scaled_Round(mpz_t q, const mpz_t num, const mpz_t den, long s) {
  Mpz a, b, r, p;
  mpz_ui_pow_ui(p.v, 10, static_cast<unsigned long>(s < 0 ? -s : s));
  if (s >= 0) {
    mpz_mul(a.v, num, p.v);
    mpz_set(b.v, den);
  } else {
    mpz_set(a.v, num);
    mpz_mul(b.v, den, p.v);
  }
  mpz_tdiv_qr(q, r.v, a.v, b.v);
  mpz_mul_2exp(r.v, r.v, 1);
  int c = mpz_cmp(r.v, b.v);
  if (c > 0 || (c == 0 && mpz_odd_p(q))) mpz_add_ui(q, q, 1);
}

}  // namespace

bool mpFitsReal(IPtr x) {
  if (Kind(x) == Integer) return true;
  if (Kind(x) == Bignum) return std::isfinite(Big_Double(x));
  double n = Big_Double(B(x)->rat.numV), d = Big_Double(B(x)->rat.denV);
  return std::isfinite(n) && std::isfinite(d) && std::fabs(n / d) >= DBL_MIN;
}

int mpCmpReal(IPtr x, double r) {
  Mpz n, d;
  Set_Parts(x, n.v, d.v);
  mpq_t a, b;
  mpq_init(a);
  mpq_init(b);
  mpz_swap(mpq_numref(a), n.v);
  mpz_swap(mpq_denref(a), d.v);
  mpq_set_d(b, r);
  int c = mpq_cmp(a, b);
  mpq_clear(a);
  mpq_clear(b);
  return c > 0 ? 1 : c < 0 ? -1 : 0;
}

std::string mpGText(IPtr x, int prec) {
  int p = prec < 0 ? 6 : prec == 0 ? 1 : prec;
  Mpz n, d, q, limit;
  Set_Parts(x, n.v, d.v);
  if (mpz_sgn(n.v) == 0) return "0";
  bool negative = mpz_sgn(n.v) < 0;
  mpz_abs(n.v, n.v);
  // The decimal exponent e of the leading digit, from an estimate off by at most two.
  long e = static_cast<long>(mpz_sizeinbase(n.v, 10)) - static_cast<long>(mpz_sizeinbase(d.v, 10));
  Mpz t, a, b, pw;
  for (;;) {
    long s = p - 1 - e;
    mpz_ui_pow_ui(pw.v, 10, static_cast<unsigned long>(s < 0 ? -s : s));
    if (s >= 0) {
      mpz_mul(a.v, n.v, pw.v);
      mpz_set(b.v, d.v);
    } else {
      mpz_set(a.v, n.v);
      mpz_mul(b.v, d.v, pw.v);
    }
    mpz_tdiv_q(t.v, a.v, b.v);
    // The leading digit is at 10^e when p - 1 <= log10(t) < p.
    mpz_ui_pow_ui(limit.v, 10, static_cast<unsigned long>(p - 1));
    if (mpz_cmp(t.v, limit.v) < 0) {
      e--;
      continue;
    }
    mpz_mul_ui(limit.v, limit.v, 10);
    if (mpz_cmp(t.v, limit.v) >= 0) {
      e++;
      continue;
    }
    break;
  }
  Scaled_Round(q.v, n.v, d.v, p - 1 - e);
  if (mpz_cmp(q.v, limit.v) == 0) {  // rounded up to the next power of ten
    mpz_tdiv_q_ui(q.v, q.v, 10);
    e++;
  }
  std::vector<char> buf(mpz_sizeinbase(q.v, 10) + 2);
  std::string digits = mpz_get_str(buf.data(), 10, q.v);
  std::string text = negative ? "-" : "";
  auto trimmed = [](std::string whole, std::string frac) {
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    return frac.empty() ? whole : whole + "." + frac;
  };
  if (e < -4 || e >= p) {
    char tail[32];
    snprintf(tail, sizeof tail, "e%c%02ld", e < 0 ? '-' : '+', e < 0 ? -e : e);
    text += trimmed(digits.substr(0, 1), digits.substr(1)) + tail;
  } else if (e >= 0) {
    size_t whole = static_cast<size_t>(e) + 1;
    text += trimmed(digits.substr(0, whole), digits.substr(whole));
  } else {
    text += trimmed("0", std::string(static_cast<size_t>(-e - 1), '0') + digits);
  }
  return text;
}

IPtr mpStrToInt(const char* s) {
  size_t n = strlen(s);
  IPtr p = New_Digits(static_cast<int64_t>(n / 4.2 + 2));
  Sgn(p) = 1;
  while (*s == '0' && n > 1) {
    s++;
    n--;
  }
#if TAVRO_GMP
  if (n >= static_cast<size_t>(std::max(mp_thresholds.read, 1)) && *s != '0') {
    std::string values(s, n);
    for (char& c : values) c = static_cast<char>(c - '0');
    Limbs l = New_Limbs(n / 19 + 2);
    mp_size_t k =
        mpn_set_str(l.data(), reinterpret_cast<const unsigned char*>(values.data()), n, 10);
    From_Limbs(l.data(), k, Dig(p), Len(p));
    return mpNorm(p);
  }
#endif
  size_t i = 0, first = n % 4;
  if (first == 0) first = 4;
  while (i < n) {
    int32_t chunk = 0, mul = 1;
    for (size_t k = i == 0 ? first : 4; k > 0 && i < n; k--, i++) {
      chunk = chunk * 10 + (s[i] - '0');
      mul *= 10;
    }
    Mul_Add(p, mul, chunk);
  }
  return mpNorm(p);
}

// Bignum range [current, bound, step], the step not zero.
static bool Big_Range_Next(IPtr range, IPtr* value) {
  IPtr bound = B(range)->list.next, step = B(bound)->list.next;
  if (mpCmp(B(range)->list.info, B(bound)->list.info) * Sgn(B(step)->list.info) > 0) return false;
  *value = mpNorm(B(range)->list.info);
  IPtr next = mpForce(mpAddSub(B(range)->list.info, B(step)->list.info, 1));
  Write_Barrier(range);
  B(range)->list.info = next;
  return true;
}

IPtr mpCnt(IPtr i, IPtr j, IPtr step) {
  tv_assert(Kind(i) == Bignum && Kind(j) == Bignum && Kind(step) == Bignum);
  if (Used(step) == 0) return Nil;
  Slot_Frame frame;
  IPtr* range = Push_Slot();
  *range = New_List(step, Nil);
  *range = New_List(j, *range);
  *range = New_List(i, *range);
  IPtr r = mcRange_List(*range, Big_Range_Next);
  return r;
}

// The decimal digits of a magnitude, most significant first, "0" for zero. Below the
// threshold: pairs of digits (base 2^28) divided by 10^9 per pass, the same text as four
// digits at a time in a ninth of the passes.
static std::string Decimal(IPtr x) {
  int32_t n = Used(x);
  if (n == 0) return "0";
#if TAVRO_GMP
  if (n >= std::max(mp_thresholds.print, 1)) return Gmp_Decimal(x, n);
#endif
  std::vector<uint64_t> mag(static_cast<size_t>((n + 1) / 2));
  for (int32_t i = 0; i < n; i++)
    mag[static_cast<size_t>(i / 2)] |= static_cast<uint64_t>(Dig(x)[i]) << (i % 2 * mp_shift);
  std::string text;
  text.reserve(static_cast<size_t>(n * 4.228 + 10.0));
  while (!mag.empty()) {
    Walk_Steps(static_cast<int32_t>(mag.size() / 16) + 1);
    uint64_t rem = 0;
    for (size_t i = mag.size(); i-- > 0;) {
      uint64_t t = rem << (2 * mp_shift) | mag[i];
      mag[i] = t / 1000000000;
      rem = t % 1000000000;
    }
    while (!mag.empty() && mag.back() == 0) mag.pop_back();
    for (int k = 0; k < 9; k++, rem /= 10) text += static_cast<char>('0' + rem % 10);
  }
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  std::reverse(text.begin(), text.end());
  return text;
}

void mpPrint(IPtr x, FILE* f, int free, int width, int prec) {
  tv_assert(Kind(x) == Bignum);
  std::string text = Decimal(x);
  if (Sgn(x) < 0) text.insert(text.begin(), '-');
  int len = static_cast<int>(text.size());
  auto put = [f](char c) {
    if (f == stdout) mcputc(c);
    else putc(c, f);
  };
  if (!free && width >= len)
    for (int k = width - len; k > 0; k--) put(' ');
  int count = 0;
  for (int k = 0; k < len; k++) {
    char c[2] = {text[static_cast<size_t>(k)], 0};
    if (free) {
      hooks.show(c, f);
      continue;
    }
    put(c[0]);
    // A break only between characters: the last line ends without one.
    if (++count + 1 == prec && k < len - 1) {
      put('\\');
      put('\n');
      count = 0;
    }
  }
}

IPtr RatNorm(IPtr num, IPtr den) {
  tv_assert(Kind(num) == Bignum && Kind(den) == Bignum);
  Slot_Frame frame;
  IPtr* sn = Push_Slot();
  IPtr* sd = Push_Slot();
  IPtr* a = Push_Slot();
  IPtr* b = Push_Slot();
  IPtr* q = Push_Slot();
  IPtr* r = Push_Slot();
  *sn = num;
  *sd = den;
  *a = num;
  *b = den;
#if TAVRO_GMP
  int32_t ln = Used(num), ld = Used(den);
  if (std::min(ln, ld) >= std::max(mp_thresholds.gcd, 1)) {
    *a = Gmp_Gcd(num, ln, den, ld);
  } else
#endif
  {
    while (Used(*b) > 0) {
      mpUDivMod(*a, *b, q, r);
      *a = *b;
      Trim(*r);
      *b = *r;
    }
  }
  IPtr* nv = q;
  IPtr* dv = r;
  IPtr* rem = b;
  mpDivMod(*sn, *a, nv, rem);
  mpDivMod(*sd, *a, dv, rem);
  IPtr result;
  if (Kind(*dv) == Integer && Int_Val(*dv) == 1) {
    result = *nv;
  } else {
    *nv = mpForce(*nv);
    *dv = mpForce(*dv);
    if (Sgn(*dv) < 0) {
      Sgn(*dv) = 1;
      Sgn(*nv) = static_cast<C_Int>(-Sgn(*nv));
    }
    result = New_Block(Rational, 0);
    B(result)->rat.numV = *nv;
    B(result)->rat.denV = *dv;
  }
  return result;
}

IPtr New_Rational(IPtr n, IPtr d) {
  Slot_Frame frame;
  IPtr* sn = Push_Slot();
  IPtr* sd = Push_Slot();
  *sn = n;
  *sd = d;
  *sn = mpForce(*sn);
  *sd = mpForce(*sd);
  IPtr r = RatNorm(*sn, *sd);
  return r;
}
