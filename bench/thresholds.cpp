// SPDX-License-Identifier: GPL-3.0-or-later
// Where GMP's routines overtake the own ones: each operation timed both ways on the same
// random operands, size by size; the thresholds in src/data/mp.cpp are read off the ratio.
// cmake --build build --target mp_thresholds && build/bench/mp_thresholds
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "common/stack.h"
#include "data/manager.h"
#include "data/mp.h"
#include "driver/interp.h"
#include "predef/predef.h"

namespace {

std::mt19937 rng(2024);

IPtr Random_Big(int32_t n) {
  IPtr p = New_MP(n);
  B(p)->bn.sign = 1;
  for (int32_t i = 0; i < n; i++) BN_Digits(p)[i] = static_cast<C_Int>(rng() % 16384);
  if (BN_Digits(p)[n - 1] == 0) BN_Digits(p)[n - 1] = 1;
  return p;
}

// Microseconds per call: repeated for 20 ms, the best of five rounds.
double Time(const std::function<void()>& f) {
  double best = 1e300;
  for (int round = 0; round < 5; round++) {
    IPtr* old_top = stack.Top;
    int reps = 0;
    double us = 0;
    auto t0 = std::chrono::steady_clock::now();
    do {
      f();
      stack.Top = old_top;
      reps++;
      us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    } while (us < 20000);
    best = std::min(best, us / reps);
  }
  return best;
}

// Own and GMP times of one operation and their ratio (above 1: GMP is faster).
void Row(const char* op, const std::string& size, const std::function<void()>& f) {
  MP_Thresholds saved = mp_thresholds;
  mp_thresholds = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
  double own = Time(f);
  mp_thresholds = {1, 1, 1, 1, 1, 1};
  double lib = Time(f);
  mp_thresholds = saved;
  std::printf("%-7s %-12s %11.2f %11.2f %8.2f\n", op, size.c_str(), own, lib, own / lib);
  std::fflush(stdout);
}

std::string By(int32_t a, const char* sep, int32_t b) {
  return std::to_string(a) + sep + std::to_string(b);
}

}  // namespace

int main() {
  Install_Predefined();
  Init_TAVRO();
  store.max_mem = 200000000;
  FILE* null = std::fopen("/dev/null", "w");
  IPtr* a = ++stack.Top;
  IPtr* b = ++stack.Top;
  IPtr* q = ++stack.Top;
  IPtr* r = ++stack.Top;
  std::printf("%-7s %-12s %11s %11s %8s\n", "op", "digits", "own us", "GMP us", "own/GMP");
  // Products: the shorter factor's digits and the longer one's.
  for (int32_t m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 64, 256, 1024, 4096}) {
    for (int32_t n : {m, 8, 12, 16, 20, 24, 32, 100, 1000, 10 * m}) {
      if (n < m || (n != m && n != 10 * m && m > 8)) continue;
      *a = Random_Big(n);
      *b = Random_Big(m);
      Row("times", By(n, "x", m), [&] { mpUTimes(*a, *b); });
    }
  }
  // Divisions: the quotient's digits and the divisor's.
  for (int32_t d : {1, 2, 3, 8, 100, 1000}) {
    for (int32_t k : {1, 2, 3, 4, 5, 8, 100}) {
      *a = Random_Big(d + k - 1);
      *b = Random_Big(d);
      Row("divide", By(d + k - 1, "/", d), [&] { mpUDivMod(*a, *b, q, r); });
    }
  }
  // Rational normalisation: numerator and denominator digits.
  for (int32_t m : {1, 2, 3, 10, 100, 1000}) {
    for (int32_t n : {m, 10 * m}) {
      *a = Random_Big(n);
      *b = Random_Big(m);
      Row("gcd", By(n, ",", m), [&] { RatNorm(*a, *b); });
    }
  }
  for (int32_t n : {1, 2, 3, 4, 8, 64, 1024, 16384}) {
    *a = Random_Big(n);
    Row("print", std::to_string(n), [&] { mpPrint(*a, null, 0, 0, 0); });
  }
  for (int32_t n : {8, 16, 20, 24, 28, 32, 64, 1024, 16384}) {
    std::string text;
    for (int32_t i = 0; i < n; i++) text += static_cast<char>('1' + rng() % 9);
    Row("read", std::to_string(n) + " chars", [&] { mpStrToInt(text.c_str()); });
  }
  return 0;
}
