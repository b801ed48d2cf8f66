// Predefined functions: their table and the shared random-number generator.
#pragma once

#include <cstdint>

#include "../common/block.h"

// The name of a predefined function's table entry.
const char* Pd_Name(int32_t pd_name);

// Calls a predefined function value with its argument list.
IPtr mcPdCall(IPtr f, IPtr args);

// The linear congruential generator behind random choices: 0 <= rrand() < 1.
double rrand();
void Seed_Random(uint16_t seed);
