// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: read as at start-up (with the work-directory redirection), written
// back as on Exit, read again, and single values read and written.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "shell/settings.h"

namespace {

// A work directory named by the input stays below the fuzzing directory: the redirection
// is what is tried, not writing settings files all over the machine.
std::string Confined(const std::string& bytes) {
  std::string out, line;
  auto flush = [&](bool newline) {
    size_t eq = line.find('=');
    std::string key = eq == std::string::npos ? "" : line.substr(0, eq);
    std::string lower;
    for (char c : key)
      if (c != ' ' && c != '\t') lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (lower == "workdirectory") {
      std::string dir = "wd";
      for (char c : line.substr(eq + 1)) dir += (c == '/' || c == '.') ? '_' : c;
      line = key + "=" + (line.size() > eq + 1 ? dir : "");
    }
    out += line;
    if (newline) out += '\n';
    line.clear();
  };
  for (char c : bytes) {
    if (c == '\n') flush(true);
    else line += c;
  }
  flush(false);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = "fuzz-" + std::to_string(getpid()) + ".ini";
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << Confined(std::string(reinterpret_cast<const char*>(data), size));
  }
  iniinfo = Ini_Info{};
  iniinfo.found = 1;
  iniinfo.inifile = name;
  ReadIni();
  Ini_Button_Ids();
  const std::string written = iniinfo.inifile;
  UpdateIni();
  Ini_Info first = iniinfo;
  ReadIni();
  // What Exit wrote is read back as it was: the same buttons and, within the limits, the
  // same include list and timing.
  if (iniinfo.inifile == written && (iniinfo.buttons != first.buttons || iniinfo.timing != first.timing)) {
    fprintf(stderr, "fuzz: the settings written on Exit read back differently\n");
    abort();
  }
  Get_Profile(name, "OPTIONS", "Font", "");
  Write_Profile(name, "INI", "WorkDirectory", "");
  remove(name.c_str());
  if (written != name) remove(written.c_str());
  return 0;
}
