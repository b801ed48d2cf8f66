// SPDX-License-Identifier: GPL-3.0-or-later
// Graph files given to load_graph, drawn on the image surface where there is one, saved
// and loaded again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Session_Limits limits;
  limits.steps = 5000;
  limits.max_mem = 400000;
  limits.surface = true;
  Session_Start(limits);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = Session_File(".grf"), again = Session_File("-again.grf");
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Session_Run("clear_screen(); load_graph(\"" + name + "\");\nsave_graph(\"" + again +
              "\"); clear_screen(); load_graph(\"" + again + "\");\nclear_screen();\n");
  remove(again.c_str());
  return 0;
}
