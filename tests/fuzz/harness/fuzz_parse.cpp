// SPDX-License-Identifier: GPL-3.0-or-later
// The scanner, the parser and the code generator on raw bytes: every statement compiled,
// and run with a budget so small that little of it runs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Session_Limits limits;
  limits.steps = 200;
  limits.max_mem = 300000;
  Session_Start(limits);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Session_Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
