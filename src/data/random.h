// SPDX-License-Identifier: GPL-3.0-or-later
// The random-number generator behind random choices: the random walks of sets and the
// predefined functions that choose (arb, random, randomize).
#pragma once

#include <cstdint>

// The generator's state: the seed of the next number.
struct Random_State {
  uint32_t seed = 1;
};
extern Random_State random_state;

// The linear congruential generator: 0 <= rrand() < 1.
double rrand();
void Seed_Random(uint16_t seed);
