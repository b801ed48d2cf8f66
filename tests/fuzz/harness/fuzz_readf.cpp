// SPDX-License-Identifier: GPL-3.0-or-later
// read and readf items on fuzzed data, from the console and from a file. The first byte
// picks the statement, and for a file whether it is read to its end; the rest is the data.
// A data file holds data only: a directive run while one is read is a fault.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "session.h"

namespace {

// Turns each input into a short program that reads a, b and c from fuzzed data and prints them,
// then runs it in the shared session. These item lists serve the readf form.
const char* const Items[] = {
    "a",           "a, b, c",          "a: 3, b, c: -3", "a: 0, b: -1",
    "a: -199",     "a: 1, b: 2, c: 3", "a: -5, b: 10",   "a, b: -200",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Session_Limits limits;
  limits.steps = 5000;
  limits.max_mem = 300000;
  Session_Start(limits);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned pick = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool from_file = pick & 1, formatted = pick & 2, to_end = pick & 32;
  const std::string items = formatted ? Items[(pick >> 2) & 7] : "a, b, c";
  const std::string statement = formatted ? "readf " + items : "read " + items;
  std::string text = "a := om; b := om; c := om;\n";
  if (from_file) {
    const std::string name = Session_File(".dat");
    {
      std::ofstream out(name, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    text += "g := openr(\"" + name + "\");\n";
    if (to_end)
      text += "n := 0; while not eof(g) and n < 50 do " + statement + " from g; n := n + 1; end;\n";
    else text += statement + " from g; " + statement + " from g;\n";
    text += "close(g); [a, b, c];\n";
    Session_Forbid_Directives(true);
    Session_Run(text);
    Session_Forbid_Directives(false);
  } else {
    text += statement + ";\n" + bytes + "\n[a, b, c];\n";
    Session_Run(text);
  }
  return 0;
}
