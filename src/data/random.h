// The random-number generator behind random choices: the random walks of sets and the
// predefined functions that choose (arb, random, randomize).
#pragma once

#include <cstdint>

// The linear congruential generator: 0 <= rrand() < 1.
double rrand();
void Seed_Random(uint16_t seed);
