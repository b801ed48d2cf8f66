// The linear congruential generator shared by the sets and the predefined functions.
#include "random.h"

static uint32_t seed = 1;

double rrand() {
  seed = seed * 22695477u + 1u;
  return static_cast<double>((seed >> 16) & 32767u) / 32768.0;
}

void Seed_Random(uint16_t s) { seed = s; }
