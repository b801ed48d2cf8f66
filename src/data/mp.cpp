// Multiple-precision integers of base-16384 digits, least significant first, and rationals.
// Results that become values are normalised (mpNorm); working bignums stay inside the
// arithmetic. Every intermediate block is kept in a stack slot across allocating calls.
#include "mp.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/hooks.h"
#include "manager.h"

static inline C_Int& Len(IPtr p) { return B(p)->bn.length; }
static inline C_Int& Sgn(IPtr p) { return B(p)->bn.sign; }
static inline C_Int* Dig(IPtr p) { return B(p)->bn.digits; }
static inline int32_t Digit(IPtr p, int32_t i) { return i < Len(p) ? Dig(p)[i] : 0; }

static void Trim(IPtr p) {
  while (Len(p) > 0 && Dig(p)[Len(p) - 1] == 0) Len(p)--;
}

// The digit count of a request may exceed the 16-bit count: the store refuses it.
static IPtr New_MP32(int32_t size) {
  if (size < 1) size = 1;
  IPtr p = New_Block(Bignum, size);
  Sgn(p) = 0;
  Len(p) = static_cast<C_Int>(size);
  for (int32_t i = 0; i < size; i++) Dig(p)[i] = 0;
  return p;
}

IPtr New_MP(int16_t size) { return New_MP32(size); }

IPtr New_Big(int32_t x) {
  IPtr p = New_MP32(3);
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
  Sgn(a) = Sgn(b);
  Len(a) = Len(b);
  for (int i = 0; i < Len(b); i++) Dig(a)[i] = Dig(b)[i];
}

// Length without leading zero digits: working operands may carry some.
static int32_t Used(IPtr p) {
  int32_t n = Len(p);
  while (n > 0 && Dig(p)[n - 1] == 0) n--;
  return n;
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

IPtr mpUAddSub(IPtr a, IPtr b, int do_add) {
  tv_assert(Kind(a) == Bignum && Kind(b) == Bignum);
  int32_t n = std::max<int32_t>(Len(a), Len(b)) + 1;
  IPtr r;
  {
    Slot_Frame frame;
    Push(a);
    Push(b);
    r = New_MP32(n);
  }
  int32_t carry = 0;
  for (int32_t i = 0; i < n; i++) {
    int32_t d = Digit(b, i);
    int32_t t = Digit(a, i) + (do_add ? d : -d) + carry;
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

// ---------------------------------------------------------------------------------------
// Karatsuba multiplication on plain digit arrays outside the store, for long operands.
// The digits are those of the schoolbook product: only the way of computing them differs.

using Digs = std::vector<int32_t>;

// Below this many digits in the shorter operand the schoolbook product is faster.
constexpr int32_t Karatsuba_Min = 32;

// out[0 .. na + nb) = a * b, schoolbook.
static void School(const int32_t* a, int32_t na, const int32_t* b, int32_t nb, int32_t* out) {
  std::fill(out, out + na + nb, 0);
  for (int32_t i = 0; i < nb; i++) {
    int32_t m = b[i], carry = 0, k = i;
    if (m == 0) continue;
    for (int32_t j = 0; j < na; j++, k++) {
      int32_t t = m * a[j] + carry + out[k];
      out[k] = t & mp_mask;
      carry = t >> mp_shift;
    }
    for (; carry != 0; k++) {
      int32_t t = carry + out[k];
      out[k] = t & mp_mask;
      carry = t >> mp_shift;
    }
  }
}

// dst[0 .. dn) += src[0 .. sn); the sum fits in dn digits.
static void Add_Into(int32_t* dst, int32_t dn, const int32_t* src, int32_t sn) {
  while (sn > 0 && src[sn - 1] == 0) sn--;
  int32_t carry = 0, i = 0;
  for (; i < sn; i++) {
    int32_t t = dst[i] + src[i] + carry;
    dst[i] = t & mp_mask;
    carry = t >> mp_shift;
  }
  for (; carry != 0; i++) {
    tv_assert(i < dn);
    int32_t t = dst[i] + carry;
    dst[i] = t & mp_mask;
    carry = t >> mp_shift;
  }
}

// dst[0 .. dn) -= src[0 .. sn); the difference is not negative.
static void Sub_Into(int32_t* dst, int32_t dn, const int32_t* src, int32_t sn) {
  while (sn > 0 && src[sn - 1] == 0) sn--;
  int32_t borrow = 0, i = 0;
  for (; i < sn; i++) {
    int32_t t = dst[i] - src[i] + borrow;
    dst[i] = t & mp_mask;
    borrow = t >> mp_shift;
  }
  for (; borrow != 0; i++) {
    tv_assert(i < dn);
    int32_t t = dst[i] + borrow;
    dst[i] = t & mp_mask;
    borrow = t >> mp_shift;
  }
}

// out[0 .. na + nb) = a * b. The recursion halves the operands: its depth is bounded by the
// logarithm of the longest bignum.
static void Kara(const int32_t* a, int32_t na, const int32_t* b, int32_t nb, int32_t* out) {
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  if (nb < Karatsuba_Min) return School(a, na, b, nb, out);
  int32_t m = (na + 1) / 2;
  if (nb <= m) {
    // Unbalanced: a in pieces as long as b.
    std::fill(out, out + na + nb, 0);
    Digs part(static_cast<size_t>(2 * nb));
    for (int32_t off = 0; off < na; off += nb) {
      int32_t len = std::min(nb, na - off);
      Kara(a + off, len, b, nb, part.data());
      Add_Into(out + off, na + nb - off, part.data(), len + nb);
    }
    return;
  }
  // a = a1 B^m + a0, b = b1 B^m + b0; a b = z2 B^2m + (z1 - z2 - z0) B^m + z0.
  int32_t ha = na - m, hb = nb - m;
  Digs sa(static_cast<size_t>(m + 1)), sb(static_cast<size_t>(m + 1));
  std::copy(a, a + m, sa.begin());
  std::copy(b, b + m, sb.begin());
  Add_Into(sa.data(), m + 1, a + m, ha);
  Add_Into(sb.data(), m + 1, b + m, hb);
  Digs z1(static_cast<size_t>(2 * m + 2));
  Kara(sa.data(), m + 1, sb.data(), m + 1, z1.data());
  Kara(a, m, b, m, out);                  // z0 in out[0 .. 2m)
  Kara(a + m, ha, b + m, hb, out + 2 * m);  // z2 in out[2m .. na + nb)
  Sub_Into(z1.data(), 2 * m + 2, out, 2 * m);
  Sub_Into(z1.data(), 2 * m + 2, out + 2 * m, ha + hb);
  Add_Into(out + m, na + nb - m, z1.data(), 2 * m + 2);
}

// |a| * |b| into the digits of r (la + lb + 1 of them, all zero).
static void Kara_Times(IPtr a, IPtr b, IPtr r) {
  int32_t la = Used(a), lb = Used(b);
  Digs da(Dig(a), Dig(a) + la), db(Dig(b), Dig(b) + lb), out(static_cast<size_t>(la + lb));
  Kara(da.data(), la, db.data(), lb, out.data());
  for (int32_t i = 0; i < la + lb; i++) Dig(r)[i] = static_cast<C_Int>(out[i]);
}

IPtr mpUTimes(IPtr a, IPtr b) {
  tv_assert(Kind(a) == Bignum && Kind(b) == Bignum);
  int32_t la = Len(a), lb = Len(b);
  IPtr r;
  {
    Slot_Frame frame;
    Push(a);
    Push(b);
    r = New_MP32(la + lb + 1);
  }
  if (std::min(Used(a), Used(b)) >= Karatsuba_Min) {
    Kara_Times(a, b, r);
    return r;
  }
  C_Int *ra = Dig(r), *da = Dig(a), *db = Dig(b);
  for (int32_t i = 0; i < lb; i++) {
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

void mpUTSub(IPtr result, IPtr a, int16_t m, int16_t shift) {
  int32_t la = Len(a);
  if (Len(result) < shift + la) return;
  C_Int *r = Dig(result), *d = Dig(a);
  int32_t carry = 0, i = 0;
  for (; i < la; i++) {
    int32_t t = r[shift + i] + carry - m * d[i];
    r[shift + i] = static_cast<C_Int>(t & mp_mask);
    carry = t >> mp_shift;
  }
  while (carry != 0) {
    tv_assert(i + shift < Len(result));
    int32_t t = carry + r[shift + i];
    r[shift + i] = static_cast<C_Int>(t & mp_mask);
    carry = t >> mp_shift;
    i++;
  }
  Trim(result);
}

int16_t mpUCmpTimes(IPtr a, IPtr b, int16_t shift) {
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
  *sr = New_MP32(la);
  mpcpy(*sr, *sa);
  Sgn(*sr) = 1;
  IPtr qq = New_MP32(std::max<int32_t>(n, 0) + 1);
  Sgn(qq) = 1;
  IPtr rr = *sr;
  b = *sb;
  double trialb = Dig(b)[lb - 1];
  if (lb > 1) trialb += (Dig(b)[lb - 2] + 1) / 16384.0;
  int32_t trialr = 0;
  for (; n >= 0; n--) {
    trialr = Digit(rr, n + lb - 1) + trialr * mp_base;
    int16_t m = static_cast<int16_t>(trialr / trialb);
    mpUTSub(rr, b, m, static_cast<int16_t>(n));
    while (mpUCmpTimes(rr, b, static_cast<int16_t>(n)) >= 0) {
      mpUTSub(rr, b, 1, static_cast<int16_t>(n));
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
  IPtr p = New_MP32(places);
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
  for (int32_t i = 0; i < Len(p); i++) {
    int32_t t = Dig(p)[i] * mul + carry;
    Dig(p)[i] = static_cast<C_Int>(t & mp_mask);
    carry = t >> mp_shift;
  }
  tv_assert(carry == 0);
}

// Four decimal digits at a time into one working bignum: the same value as digit by digit.
IPtr mpStrToInt(const char* s) {
  size_t n = strlen(s);
  IPtr p = New_MP32(static_cast<int32_t>(n / 4.2 + 2));
  Sgn(p) = 1;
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

IPtr mpCnt(IPtr i, IPtr j, IPtr step) {
  tv_assert(Kind(i) == Bignum && Kind(j) == Bignum && Kind(step) == Bignum);
  if (Used(step) == 0) return Nil;
  Slot_Frame frame;
  IPtr* sj = Push_Slot();
  IPtr* ss = Push_Slot();
  IPtr* cur = Push_Slot();
  IPtr* head = Push_Slot();
  IPtr* val = Push_Slot();
  *sj = j;
  *ss = step;
  *cur = i;
  *head = Nil;
  IPtr tail = Nil;
  int s = Sgn(step);
  while (mpCmp(*cur, *sj) * s <= 0) {
    *val = mpNorm(*cur);
    IPtr cell = New_List(*val, Nil);
    if (tail == Nil) *head = cell;
    else B(tail)->list.next = cell;
    tail = cell;
    *cur = mpForce(mpAddSub(*cur, *ss, 1));
  }
  IPtr r = *head;
  return r;
}

// The decimal digits of a magnitude, least significant first, with leading zeros. Pairs of
// digits (base 2^28) divided by 10^9 per pass: the same text as four digits at a time,
// in a ninth of the passes.
static std::string Decimal_Reversed(IPtr x) {
  int32_t n = Used(x);
  std::vector<uint64_t> mag(static_cast<size_t>((n + 1) / 2));
  for (int32_t i = 0; i < n; i++)
    mag[static_cast<size_t>(i / 2)] |= static_cast<uint64_t>(Dig(x)[i]) << (i % 2 * mp_shift);
  std::string text;
  text.reserve(static_cast<size_t>(n * 4.228 + 10.0));
  while (!mag.empty()) {
    uint64_t rem = 0;
    for (size_t i = mag.size(); i-- > 0;) {
      uint64_t t = rem << (2 * mp_shift) | mag[i];
      mag[i] = t / 1000000000;
      rem = t % 1000000000;
    }
    while (!mag.empty() && mag.back() == 0) mag.pop_back();
    for (int k = 0; k < 9; k++, rem /= 10) text += static_cast<char>('0' + rem % 10);
  }
  if (text.empty()) text += '0';
  return text;
}

void mpPrint(IPtr x, FILE* f, int free, int width, int prec) {
  tv_assert(Kind(x) == Bignum);
  std::string text = Decimal_Reversed(x);
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  if (Sgn(x) < 0) text += '-';
  int len = static_cast<int>(text.size());
  auto put = [f](char c) {
    if (f == stdout) mcputc(c);
    else putc(c, f);
  };
  if (!free && width >= len)
    for (int k = width - len; k > 0; k--) put(' ');
  int count = 0;
  for (int k = len - 1; k >= 0; k--) {
    char c[2] = {text[static_cast<size_t>(k)], 0};
    if (free) {
      hooks.show(c, f);
      continue;
    }
    put(c[0]);
    // A break only between characters: the last line ends without one.
    if (++count + 1 == prec && k > 0) {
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
  while (Used(*b) > 0) {
    mpUDivMod(*a, *b, q, r);
    *a = *b;
    Trim(*r);
    *b = *r;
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
