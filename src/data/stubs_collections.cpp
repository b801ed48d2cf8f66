// Temporary stand-ins for routines of other modules, until they are merged.
#include <cstdlib>

#include "../common/check.h"
#include "manager.h"
#include "mp.h"

int mpToInt(IPtr x, int32_t* val) {
  if (Kind(x) == Integer) {
    *val = Int_Val(x);
    return 1;
  }
  if (Kind(x) != Bignum || B(x)->bn.length > 2) return 0;
  int32_t v = 0;
  for (int i = B(x)->bn.length - 1; i >= 0; i--) v = v * 16384 + BN_Digits(x)[i];
  *val = v * B(x)->bn.sign;
  return 1;
}

IPtr mpForce(IPtr x) {
  if (Kind(x) == Bignum) return x;
  tv_assert(Kind(x) == Integer);
  return New_Big(Int_Val(x));
}

int16_t mpCmp(IPtr a, IPtr b) {
  tv_assert(Kind(a) == Bignum && Kind(b) == Bignum);
  int la = B(a)->bn.length, lb = B(b)->bn.length;
  while (la > 0 && BN_Digits(a)[la - 1] == 0) la--;
  while (lb > 0 && BN_Digits(b)[lb - 1] == 0) lb--;
  int sa = la ? B(a)->bn.sign : 0, sb = lb ? B(b)->bn.sign : 0;
  if (sa != sb) return static_cast<int16_t>(sa < sb ? -1 : 1);
  int c = 0;
  if (la != lb) c = la < lb ? -1 : 1;
  else
    for (int i = la - 1; i >= 0 && !c; i--)
      if (BN_Digits(a)[i] != BN_Digits(b)[i]) c = BN_Digits(a)[i] < BN_Digits(b)[i] ? -1 : 1;
  return static_cast<int16_t>(c * (sa ? sa : 1));
}

// Products of values that fit in 64 bits are enough until the real routine arrives.
IPtr mpTimes(IPtr a, IPtr b) {
  auto value = [](IPtr x) {
    int64_t v = 0;
    for (int i = B(x)->bn.length - 1; i >= 0; i--) v = v * 16384 + BN_Digits(x)[i];
    return v * B(x)->bn.sign;
  };
  int64_t p = value(a) * value(b);
  tv_assert(p >= INT32_MIN && p <= INT32_MAX);
  return New_Integer(static_cast<int32_t>(p));
}

int16_t Watched(int16_t) { return 0; }

double rrand() { return static_cast<double>(rand() % 32768) / 32768.0; }

const char* Pd_Name(int32_t) { return "pd"; }
