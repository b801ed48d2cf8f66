// Predefined functions: the function table and the random-number generator they share
// with the random walks of sets.
#include "predef.h"

#include "../front/errors.h"

static uint32_t seed = 1;

double rrand() {
  seed = seed * 22695477u + 1u;
  return static_cast<double>((seed >> 16) & 32767u) / 32768.0;
}

void Seed_Random(uint16_t s) { seed = s; }

// The table of predefined functions is filled by the built-ins; until then no entry has a name.
const char* Pd_Name(int32_t) { return "?"; }

// A call of a predefined function; the built-ins are not in the table yet.
IPtr mcPdCall(IPtr f, IPtr args) { BAD_SMAP("", f, args); }
