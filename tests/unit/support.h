// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the unit tests: a fresh interpreter and captured console output.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/host.h"
#include "common/interrupt.h"
#include "common/switches.h"
#include "data/manager.h"
#include "driver/directives.h"
#include "driver/interp.h"
#include "front/scanner.h"
#include "predef/predef.h"
#include "vm/exec.h"

inline std::string& Captured() {
  static std::string text;
  return text;
}

inline void Capture_Output() {
  Captured().clear();
  host.put_string = [](const char* s) { Captured() += s; };
}

// A fresh store and an empty stack, with console output captured.
inline void Fresh_Interpreter() {
  Capture_Output();
  store.max_mem = 1000000;
  switches.gc_debug = 0;
  store.gc_stress = 0;
  driver.direct_input = 1;
  interrupt_state.BreakOutOfProcessing = Break_None;
  report.stop_on_error = report.reported =
      0;  // a test may have asked for the first report to end the run
  Install_Predefined();
  Init_TAVRO();
}

// Block fields are packed: copy them before a test macro binds a reference.
template <class T>
T Val(T v) {
  return v;
}

// The program ending (host.exit) during a test.
struct Program_Exit {
  int status;
};

inline std::deque<std::string>& Pending_Lines() {
  static std::deque<std::string> lines;
  return lines;
}

// Console input: each wait for input hands over the next of these lines, as the console
// host does; after the last one the input ends, and the end of the program throws.
inline void Feed_Lines(const std::vector<std::string>& lines) {
  Pending_Lines().assign(lines.begin(), lines.end());
  host.wait_input = [] {
    if (Pending_Lines().empty()) return false;
    std::string line = Pending_Lines().front();
    Pending_Lines().pop_front();
    line.resize(std::min(line.size(), static_cast<size_t>(Input_Size - 1)));
    memcpy(source.StringToBeExecuted, line.c_str(), line.size() + 1);
    source.new_data = 1;
    return true;
  };
  host.exit = [](int status) -> void { throw Program_Exit{status}; };
}

// A fresh interpreter whose scanner starts on an empty input, with no aliases or switches.
inline void Fresh_Scanner() {
  Fresh_Interpreter();
  Init_Scanner();
  Clear_Aliases();
  switches.echo_mode = 0;
  source.inside = source.reading = source.new_data = 0;
  source.Including = source.DelayAfterIncluding = 0;
  source.StatementCount = 0;
  source.StringToBeExecuted[0] = 0;
  source.pos = 0;
  machine.Last_Line = Nil;
  Feed_Lines({});
}
