// SPDX-License-Identifier: GPL-3.0-or-later
// The hash of values: element hashes of sets (a pair hashes by its first component) and
// the cached hashes of tuples and sets, and the value of a number as a double.
// All arithmetic is 16-bit and wraps; uint16_t makes the wrap-around explicit. Integral
// reals and rationals hash like the integers they equal. mcHash never allocates: nested
// collections are walked with explicit stacks outside the store.
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "../common/check.h"
#include "manager.h"
#include "micro.h"

static uint16_t Digits_Hash(const C_Int* d, int32_t len, int sign) {
  while (len > 0 && d[len - 1] == 0) len--;
  if (len <= 2) {
    int32_t v = d[0] + (len > 1 ? d[1] * 16384 : 0);
    if (len == 0) v = 0;
    return static_cast<uint16_t>(sign < 0 ? -v : v);
  }
  uint16_t h = 0;
  for (int32_t i = 0; i < len; i++)
    h = static_cast<uint16_t>(static_cast<uint32_t>(h) * static_cast<uint16_t>(i) +
                              static_cast<uint16_t>(d[i]));
  return h;
}

// Digits of the integer part of |x| (x finite), as the conversion from reals makes them.
static int Real_Digits(double x, C_Int* d) {
  double f = std::fabs(x);
  int n = 0;
  while (f >= 1) {
    double q = std::floor(f / 16384.0);
    d[n++] = static_cast<C_Int>(f - q * 16384.0);
    f = q;
  }
  return n;
}

// Integral reals hash like the integers they equal: the sign is kept, so -3.0 and -3 agree.
static uint16_t Real_Hash(double v) {
  if (!std::isfinite(v)) return 17;
  double r = std::fabs(v);
  if (r >= 16384.0) {
    C_Int d[80];
    int n = Real_Digits(v, d);
    return Digits_Hash(d, n, v < 0 ? -1 : 1);
  }
  int32_t n = static_cast<int32_t>(r);
  int32_t h = n + static_cast<int32_t>((r - n) * 10000.0);
  return static_cast<uint16_t>(v < 0 ? -h : h);
}

static double Big_Double(IPtr x) {
  double f = 0;
  for (int32_t i = BN_Len(x) - 1; i >= 0; i--) f = BN_Digits(x)[i] + f * 16384.0;
  return f * B(x)->bn.sign;
}

// The value of a number as a double, computed as the conversion to reals does.
double Num_Double(IPtr x) {
  switch (Kind(x)) {
    case Integer: return Int_Val(x);
    case Bignum: return Big_Double(x);
    case Real: return B(x)->real.real_value;
    case Rational: return Num_Double(B(x)->rat.numV) / Num_Double(B(x)->rat.denV);
    default: tv_assert(!"number"); return 0;
  }
}

// Strips what the element hash looks through: a list's first element, a pair's first component.
static IPtr Hash_Target(IPtr x, int is_element) {
  for (;;) {
    if (Kind(x) == List) {
      if (x == Nil) return x;
      x = B(x)->list.info;
    } else if (is_element && Kind(x) == Tuple && B(x)->tuple.tuple_value != NilT &&
               mcTLen(B(x)->tuple.tuple_value) == 2) {
      x = mcAccess(B(x)->tuple.tuple_value, 0);
      is_element = 0;
    } else {
      return x;
    }
  }
}

// The hash of x when it needs no walk over components; false for an uncached collection.
static bool Direct_Hash(IPtr x, uint16_t* h) {
  switch (Kind(x)) {
    case Atom: *h = static_cast<uint16_t>(Atom_Serial(x)); return true;
    case Integer: *h = static_cast<uint16_t>(Int_Val(x)); return true;
    case Boolean: *h = x == ITRUE ? 18 : 21; return true;
    case Bignum: *h = Digits_Hash(BN_Digits(x), BN_Len(x), B(x)->bn.sign); return true;
    case Real: *h = Real_Hash(B(x)->real.real_value); return true;
    case Rational: *h = Real_Hash(Num_Double(x)); return true;
    case String: {
      // Only the low 16 bits of the length and of each position count, but the walk
      // itself goes by a full-width position: a 16-bit one never reaches the end of a
      // string of 65536 characters or more.
      const char* s = Str_Val(x);
      size_t len = strlen(s);
      uint16_t v = static_cast<uint16_t>(len);
      for (size_t i = 0; i < len; i++)
        v = static_cast<uint16_t>(static_cast<uint32_t>(v) * static_cast<uint16_t>(i) +
                                  static_cast<uint16_t>(static_cast<int8_t>(s[i])));
      *h = v;
      return true;
    }
    case List: *h = 1; return true;  // Nil: Hash_Target has taken any other list apart
    case Tuple: *h = static_cast<uint16_t>(B(x)->tuple.tuple_hash); return *h != 0;
    case Set: *h = static_cast<uint16_t>(B(x)->set.set_hash); return *h != 0;
    default: *h = 17; return true;
  }
}

namespace {
struct Hash_Frame {
  IPtr v;
  uint16_t h, k;
  size_t base;  // where this frame's pending subtrees begin
};
}  // namespace

static void Combine(Hash_Frame& f, uint16_t g) {
  if (Kind(f.v) == Set) {
    uint16_t a = static_cast<uint16_t>(g + 13), b = static_cast<uint16_t>(g + 17);
    f.h = static_cast<uint16_t>(f.h + static_cast<uint16_t>(static_cast<uint32_t>(a) * b));
  } else {
    f.k = static_cast<uint16_t>(f.k + 1);
    f.h = static_cast<uint16_t>(static_cast<uint32_t>(f.h) * f.k + g);
  }
}

// Nested collections are hashed with explicit stacks, so any depth of nesting works.
static int16_t Hash_Walk(IPtr x) {
  uint16_t g;
  std::vector<Hash_Frame> frames;
  std::vector<IPtr> pending;
  // A hash of 0 marks no hash in the block: the collections of this walk found to hash to
  // 0, so that a shared one (s := {s, t} with t holding s too) is walked once, not once per path.
  std::unordered_set<IPtr> zeros;
  auto open = [&](IPtr v) {
    bool set = Kind(v) == Set;
    frames.push_back({v, static_cast<uint16_t>(set ? 0 : 17), 17, pending.size()});
    pending.push_back(static_cast<IPtr>(set ? B(v)->set.set_value : B(v)->tuple.tuple_value));
  };
  open(x);
  for (;;) {
    Walk_Step();
    if (pending.size() == frames.back().base) {
      Hash_Frame done = frames.back();
      frames.pop_back();
      if (Kind(done.v) == Set) B(done.v)->set.set_hash = static_cast<C_Int>(done.h);
      else B(done.v)->tuple.tuple_hash = static_cast<C_Int>(done.h);
      if (frames.empty()) return static_cast<int16_t>(done.h);
      if (done.h == 0) zeros.insert(done.v);
      Combine(frames.back(), done.h);
      continue;
    }
    IPtr p = pending.back();
    pending.pop_back();
    if (p == NilT || p == NilHT || p == Nil) continue;
    switch (Kind(p)) {
      case Tree:
        pending.push_back(static_cast<IPtr>(B(p)->tree.tright));
        pending.push_back(static_cast<IPtr>(B(p)->tree.tleft));
        break;
      case HTree:
        pending.push_back(static_cast<IPtr>(B(p)->htree.htright));
        pending.push_back(static_cast<IPtr>(B(p)->htree.htleft));
        break;
      case List:
        pending.push_back(static_cast<IPtr>(B(p)->list.next));
        pending.push_back(static_cast<IPtr>(B(p)->list.info));
        break;
      default: {
        IPtr e = Hash_Target(p, 0);
        if (Direct_Hash(e, &g)) Combine(frames.back(), g);
        else if (!zeros.empty() && zeros.count(e)) Combine(frames.back(), 0);
        else open(e);
      }
    }
  }
}

int16_t Hash_Any(IPtr x, int is_element) {
  if (Kind(x) == List && x != Nil) {  // a bin: its first element's
    x = B(x)->list.info;
    if (Kind(x) == Integer) return Int_Val(x);
  }
  if (Kind(x) == Bignum)
    return static_cast<int16_t>(Digits_Hash(BN_Digits(x), BN_Len(x), B(x)->bn.sign));
  x = Hash_Target(x, is_element);
  uint16_t g;
  if (Direct_Hash(x, &g)) return static_cast<int16_t>(g);
  // The stacks live outside the store: running out of memory there is the store's report.
  try {
    return Hash_Walk(x);
  } catch (const std::bad_alloc&) {
    Memory_Exhausted();
  }
}

// ---------------------------------------------------------------------------------------
// Full-width hashes: what a long bin is indexed by (mc_htree.cpp). Values equal by mcEq
// hash alike: an integer by its exact value, so that a real equal to it (integral, or
// truncated where it is 16384 or more, as equality truncates) hashes the same; a rational
// by its value as a real, as equality compares it. Sets keep to their size and cached hash,
// which equality checks first. Within a tuple, components nested deeper than a few levels
// add their 16-bit hash.

namespace {

inline uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}
inline uint64_t Combine_Full(uint64_t h, uint64_t g) { return Mix(h * 0x9e3779b97f4a7c15ull + g); }

// An integer of the given sign and base-16384 digits, least significant first.
uint64_t Digits_Full(const C_Int* d, int32_t len, int sign) {
  while (len > 0 && d[len - 1] == 0) len--;
  uint64_t h = len == 0 ? 0 : sign < 0 ? 1 : 2;
  for (int32_t i = 0; i < len; i++) h = Combine_Full(h, static_cast<uint16_t>(d[i]));
  return h;
}

uint64_t Int_Full(int32_t v) {
  C_Int d[3];
  int32_t a = v < 0 ? -v : v, n = 0;
  for (; a > 0; a /= 16384) d[n++] = static_cast<C_Int>(a % 16384);
  return Digits_Full(d, n, v < 0 ? -1 : 1);
}

uint64_t Real_Full(double v) {
  if (!std::isfinite(v)) return 17;
  double r = std::fabs(v);
  if (r >= 16384.0) {
    C_Int d[80];
    int n = Real_Digits(v, d);
    return Digits_Full(d, n, v < 0 ? -1 : 1);
  }
  if (r == std::floor(r)) return Int_Full(static_cast<int32_t>(v));
  uint64_t bits;
  static_assert(sizeof bits == sizeof v);
  memcpy(&bits, &v, sizeof bits);
  return Mix(bits);
}

constexpr int Full_Depth = 4;    // tuple levels taken apart
constexpr int Full_Prefix = 16;  // components taken of a long tuple, besides its hash

uint64_t Full(IPtr x, int depth) {
  switch (Kind(x)) {
    case Integer: return Int_Full(Int_Val(x));
    case Bignum: return Digits_Full(BN_Digits(x), BN_Len(x), B(x)->bn.sign);
    case Real: return Real_Full(B(x)->real.real_value);
    case Rational: return Real_Full(Num_Double(x));
    case String: return Mix(std::hash<std::string_view>{}(std::string_view(Str_Val(x))));
    case Atom: return Mix(static_cast<uint64_t>(Atom_Serial(x)) + 0x100000000ull);
    case Func:
    case Predef:
    case File: return Mix(x);  // equal only to themselves; blocks do not move
    case Set:
      return Combine_Full(static_cast<uint16_t>(mcHash(x, 0)),
                          static_cast<uint64_t>(mcHLen(B(x)->set.set_value)));
    case Tuple: {
      IPtr t = B(x)->tuple.tuple_value;
      int32_t len = t == NilT ? 0 : mcTLen(t);
      uint64_t h =
          Combine_Full(static_cast<uint64_t>(len), static_cast<uint32_t>(B(x)->tuple.tuple_origin));
      if (depth >= Full_Depth) return Combine_Full(h, static_cast<uint16_t>(mcHash(x, 0)));
      if (len > Full_Prefix) h = Combine_Full(h, static_cast<uint16_t>(mcHash(x, 0)));
      Elem_Walk w(t);
      IPtr c;
      for (int i = 0; i < Full_Prefix && w.Next(&c); i++) h = Combine_Full(h, Full(c, depth + 1));
      return h;
    }
    default: return static_cast<uint16_t>(mcHash(x, 0));
  }
}

}  // namespace

uint64_t mcFull_Hash(IPtr x) { return Full(x, 0); }

uint64_t mcKey_Hash(IPtr x) {
  if (Kind(x) == Tuple && B(x)->tuple.tuple_value != NilT && mcTLen(B(x)->tuple.tuple_value) == 2)
    return Full(mcAccess(B(x)->tuple.tuple_value, 0), 0);
  return Full(x, 0);
}
