// SPDX-License-Identifier: GPL-3.0-or-later
// The boundaries between inputs: two or three texts run in turn as the terminal runs them
// at start-up (two program files, a file then the console input, a start-up file then a
// program, or all three). The first byte picks the way and the next two where the bytes
// after them are cut; the first line of the second input must still run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Session_Limits limits;
  limits.steps = 5000;
  limits.max_mem = 300000;
  Session_Start(limits);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const unsigned way = data[0] & 3;
  const std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);
  const size_t cut = bytes.size() * data[1] / 256;
  const size_t cut2 = cut + (bytes.size() - cut) * data[2] / 256;
  const std::string first = bytes.substr(0, cut);
  if (way == 3) {
    const std::string console = bytes.substr(cut2);
    Session_Run_Inputs({first, bytes.substr(cut, cut2 - cut)}, true, &console);
  } else if (way == 1) {
    const std::string console = bytes.substr(cut);
    Session_Run_Inputs({first}, false, &console);
  } else {
    Session_Run_Inputs({first, bytes.substr(cut)}, way == 2, nullptr);
  }
  return 0;
}
