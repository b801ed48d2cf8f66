// Multiple-precision integers (base 16384) and rationals.
#pragma once

#include <cstdint>

#include "../common/block.h"

constexpr int32_t mp_base = 16384;

IPtr New_Big(int32_t v);
