// SPDX-License-Identifier: GPL-3.0-or-later
// The linear congruential generator shared by the sets and the predefined functions.
#include "random.h"

Random_State random_state;

double rrand() {
  random_state.seed = random_state.seed * 22695477u + 1u;
  return static_cast<double>((random_state.seed >> 16) & 32767u) / 32768.0;
}

void Seed_Random(uint16_t s) { random_state.seed = s; }
