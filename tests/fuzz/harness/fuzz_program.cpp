// SPDX-License-Identifier: GPL-3.0-or-later
// Whole programs run with a small memory limit and a budget of steps.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Session_Limits limits;
  limits.steps = 20000;
  limits.max_mem = 400000;
  Session_Start(limits);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Session_Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
