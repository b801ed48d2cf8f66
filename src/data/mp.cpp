// Multiple-precision integers of base-16384 digits, least significant first, and rationals.
#include "mp.h"

#include <cstdlib>

#include "manager.h"

IPtr New_Big(int32_t v) {
  int64_t a = v < 0 ? -static_cast<int64_t>(v) : v;
  C_Int d[3];
  int n = 0;
  do {
    d[n++] = static_cast<C_Int>(a % mp_base);
    a /= mp_base;
  } while (a);
  IPtr p = New_Block(Bignum, n);
  B(p)->bn.sign = v < 0 ? -1 : 1;
  B(p)->bn.length = static_cast<C_Int>(n);
  for (int i = 0; i < n; i++) B(p)->bn.digits[i] = d[i];
  return p;
}
