// SPDX-License-Identifier: GPL-3.0-or-later
// The few integer and fraction calls of the exact-value routines of mp.cpp (comparison with
// a real, the text of a number beyond a double), done on plain 32-bit words for a build
// without GMP (WebAssembly). Same names and meanings as GMP's, so that the routines are
// written once; only what those routines call is here. Magnitudes are least significant
// word first, without leading zero words.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using mp_limb_t = uint64_t;
using mp_size_t = long;
using mp_bitcnt_t = unsigned long;
#define GMP_NUMB_BITS 64
#define GMP_NAIL_BITS 0

struct Own_Mpz {
  int sign = 0;  // -1, 0, 1
  std::vector<uint32_t> mag;
};
using mpz_t = Own_Mpz[1];
using mpz_ptr = Own_Mpz*;
using mpz_srcptr = const Own_Mpz*;

namespace own_mp {

using Mag = std::vector<uint32_t>;

inline void Trim(Mag& m) {
  while (!m.empty() && m.back() == 0) m.pop_back();
}

inline void Fix(mpz_ptr z) {
  Trim(z->mag);
  if (z->mag.empty()) z->sign = 0;
}

inline int Cmp_Mag(const Mag& a, const Mag& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

inline Mag Mul_Mag(const Mag& a, const Mag& b) {
  if (a.empty() || b.empty()) return {};
  Mag r(a.size() + b.size(), 0);
  for (size_t i = 0; i < a.size(); i++) {
    uint64_t carry = 0;
    for (size_t j = 0; j < b.size(); j++) {
      uint64_t t = uint64_t{a[i]} * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    r[i + b.size()] = static_cast<uint32_t>(carry);
  }
  Trim(r);
  return r;
}

// a -= b, a >= b.
inline void Sub_Mag(Mag& a, const Mag& b) {
  int64_t borrow = 0;
  for (size_t i = 0; i < a.size(); i++) {
    int64_t t = int64_t{a[i]} - (i < b.size() ? b[i] : 0) - borrow;
    borrow = t < 0;
    a[i] = static_cast<uint32_t>(t + (borrow << 32));
  }
  Trim(a);
}

inline Mag Shl_Mag(const Mag& a, mp_bitcnt_t bits) {
  if (a.empty()) return {};
  size_t words = bits / 32;
  unsigned s = bits % 32;
  Mag r(a.size() + words + 1, 0);
  for (size_t i = 0; i < a.size(); i++) {
    r[i + words] |= a[i] << s;
    if (s) r[i + words + 1] |= a[i] >> (32 - s);
  }
  Trim(r);
  return r;
}

inline size_t Bits(const Mag& a) {
  if (a.empty()) return 0;
  uint32_t top = a.back();
  size_t n = 0;
  while (top) {
    n++;
    top >>= 1;
  }
  return (a.size() - 1) * 32 + n;
}

// q = a div b, r = a mod b, b not zero: one bit of the quotient at a time, or a word at a
// time for a one-word divisor.
inline void DivMod_Mag(const Mag& a, const Mag& b, Mag& q, Mag& r) {
  q.assign(a.size(), 0);
  r.clear();
  if (b.size() == 1) {
    uint64_t rem = 0;
    for (size_t i = a.size(); i-- > 0;) {
      uint64_t cur = (rem << 32) | a[i];
      q[i] = static_cast<uint32_t>(cur / b[0]);
      rem = cur % b[0];
    }
    if (rem) r.push_back(static_cast<uint32_t>(rem));
    Trim(q);
    return;
  }
  for (size_t i = Bits(a); i-- > 0;) {
    r = Shl_Mag(r, 1);
    if ((a[i / 32] >> (i % 32)) & 1) {
      if (r.empty()) r.push_back(0);
      r[0] |= 1;
    }
    if (Cmp_Mag(r, b) >= 0) {
      Sub_Mag(r, b);
      q[i / 32] |= uint32_t{1} << (i % 32);
    }
  }
  Trim(q);
}

inline Mag From_U64(uint64_t v) {
  Mag m{static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)};
  Trim(m);
  return m;
}

}  // namespace own_mp

inline void mpz_init(mpz_ptr z) { *z = Own_Mpz{}; }
inline void mpz_clear(mpz_ptr z) { z->mag.clear(); }
inline void mpz_set(mpz_ptr z, mpz_srcptr x) {
  if (z != x) *z = *x;
}
inline void mpz_swap(mpz_ptr a, mpz_ptr b) { std::swap(*a, *b); }
inline void mpz_set_ui(mpz_ptr z, uint64_t v) {
  z->mag = own_mp::From_U64(v);
  z->sign = z->mag.empty() ? 0 : 1;
}
inline void mpz_set_si(mpz_ptr z, int64_t v) {
  mpz_set_ui(z, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
  if (v < 0) z->sign = -1;
}
// Only the order GMP's users here ask for: least significant word first, native words.
inline void mpz_import(mpz_ptr z, size_t count, int, size_t, int, size_t, const mp_limb_t* data) {
  z->mag.clear();
  for (size_t i = 0; i < count; i++) {
    z->mag.push_back(static_cast<uint32_t>(data[i]));
    z->mag.push_back(static_cast<uint32_t>(data[i] >> 32));
  }
  z->sign = 1;
  own_mp::Fix(z);
}
inline int mpz_sgn(mpz_srcptr z) { return z->sign; }
inline void mpz_neg(mpz_ptr z, mpz_srcptr x) {
  mpz_set(z, x);
  z->sign = -z->sign;
}
inline void mpz_abs(mpz_ptr z, mpz_srcptr x) {
  mpz_set(z, x);
  z->sign = z->sign != 0;
}
inline int mpz_cmp(mpz_srcptr a, mpz_srcptr b) {
  if (a->sign != b->sign) return a->sign < b->sign ? -1 : 1;
  int c = own_mp::Cmp_Mag(a->mag, b->mag);
  return a->sign < 0 ? -c : c;
}
inline void mpz_mul(mpz_ptr z, mpz_srcptr a, mpz_srcptr b) {
  int sign = a->sign * b->sign;
  z->mag = own_mp::Mul_Mag(a->mag, b->mag);
  z->sign = sign;
  own_mp::Fix(z);
}
inline void mpz_mul_ui(mpz_ptr z, mpz_srcptr a, uint64_t v) {
  Own_Mpz b;
  mpz_set_ui(&b, v);
  mpz_mul(z, a, &b);
}
inline void mpz_mul_2exp(mpz_ptr z, mpz_srcptr a, mp_bitcnt_t bits) {
  int sign = a->sign;
  z->mag = own_mp::Shl_Mag(a->mag, bits);
  z->sign = sign;
}
inline void mpz_ui_pow_ui(mpz_ptr z, unsigned long base, unsigned long e) {
  Own_Mpz b, r;
  mpz_set_ui(&b, base);
  mpz_set_ui(&r, 1);
  for (; e; e >>= 1) {
    if (e & 1) mpz_mul(&r, &r, &b);
    if (e > 1) mpz_mul(&b, &b, &b);
  }
  *z = r;
}
// Truncating division, the remainder with the dividend's sign.
inline void mpz_tdiv_qr(mpz_ptr q, mpz_ptr r, mpz_srcptr a, mpz_srcptr b) {
  int qs = a->sign * b->sign, rs = a->sign;
  own_mp::Mag qm, rm;
  own_mp::DivMod_Mag(a->mag, b->mag, qm, rm);
  q->mag = qm;
  q->sign = qs;
  own_mp::Fix(q);
  r->mag = rm;
  r->sign = rs;
  own_mp::Fix(r);
}
inline void mpz_tdiv_q(mpz_ptr q, mpz_srcptr a, mpz_srcptr b) {
  Own_Mpz r;
  mpz_tdiv_qr(q, &r, a, b);
}
inline void mpz_tdiv_q_ui(mpz_ptr q, mpz_srcptr a, uint64_t v) {
  Own_Mpz b;
  mpz_set_ui(&b, v);
  mpz_tdiv_q(q, a, &b);
}
inline void mpz_add_ui(mpz_ptr z, mpz_srcptr a, uint64_t v) {
  // Used on non-negative values only (rounding a quotient up).
  own_mp::Mag add = own_mp::From_U64(v), m = a->mag;
  m.resize(std::max(m.size(), add.size()) + 1, 0);
  uint64_t carry = 0;
  for (size_t i = 0; i < m.size(); i++) {
    uint64_t t = uint64_t{m[i]} + (i < add.size() ? add[i] : 0) + carry;
    m[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  z->mag = m;
  z->sign = 1;
  own_mp::Fix(z);
}
inline bool mpz_odd_p(mpz_srcptr z) { return !z->mag.empty() && (z->mag[0] & 1); }
// Decimal digits of |z|: exact or one too many, as GMP's.
inline size_t mpz_sizeinbase(mpz_srcptr z, int) {
  size_t bits = own_mp::Bits(z->mag);
  return bits == 0 ? 1 : static_cast<size_t>(static_cast<double>(bits) * 0.30102999566398120) + 1;
}
// The decimal text of z into buf (room for mpz_sizeinbase + 2 characters).
inline char* mpz_get_str(char* buf, int, mpz_srcptr z) {
  std::string digits;
  own_mp::Mag m = z->mag, q, r;
  const own_mp::Mag billion{1000000000u};
  while (!m.empty()) {
    own_mp::DivMod_Mag(m, billion, q, r);
    uint32_t chunk = r.empty() ? 0 : r[0];
    for (int i = 0; i < 9; i++, chunk /= 10) digits.push_back(static_cast<char>('0' + chunk % 10));
    m = q;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (digits.empty()) digits = "0";
  if (z->sign < 0) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  std::memcpy(buf, digits.c_str(), digits.size() + 1);
  return buf;
}

// Fractions: only comparison, with a real on one side.
struct Own_Mpq {
  Own_Mpz num, den;
};
using mpq_t = Own_Mpq[1];
inline void mpq_init(Own_Mpq* q) {
  mpz_init(&q->num);
  mpz_set_ui(&q->den, 1);
}
inline void mpq_clear(Own_Mpq*) {}
inline mpz_ptr mpq_numref(Own_Mpq* q) { return &q->num; }
inline mpz_ptr mpq_denref(Own_Mpq* q) { return &q->den; }
// A finite double exactly: its 53-bit mantissa over a power of two, or times one.
inline void mpq_set_d(Own_Mpq* q, double d) {
  int e = 0;
  double m = std::frexp(std::fabs(d), &e);
  auto mant = static_cast<uint64_t>(std::ldexp(m, 53));
  e -= 53;
  mpz_set_ui(&q->num, mant);
  mpz_set_ui(&q->den, 1);
  if (e > 0) mpz_mul_2exp(&q->num, &q->num, static_cast<mp_bitcnt_t>(e));
  if (e < 0) mpz_mul_2exp(&q->den, &q->den, static_cast<mp_bitcnt_t>(-e));
  if (d < 0) q->num.sign = -q->num.sign;
}
// Denominators are positive: a/b against c/d is a*d against c*b.
inline int mpq_cmp(const Own_Mpq* a, const Own_Mpq* b) {
  Own_Mpz l, r;
  mpz_mul(&l, &a->num, &b->den);
  mpz_mul(&r, &b->num, &a->den);
  return mpz_cmp(&l, &r);
}
