// SPDX-License-Identifier: GPL-3.0-or-later
// Stops the program on a broken internal invariant.
#include "check.h"

#include <cstdio>
#include <cstdlib>

void Assert_Fail(const char* cond, const char* file, int line) {
  fflush(stdout);
  fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", cond, file, line);
  abort();
}
