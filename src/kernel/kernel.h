// SPDX-License-Identifier: GPL-3.0-or-later
// The Jupyter kernel host's own state: the cell being run, the interpreter that publishes
// its output, and the thread that runs the cells. One record, changed only by the host
// operations and the interpreter's requests in main.cpp.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <string>

namespace xeus {
class xinterpreter;
}

// The cell being run: its text, how much of it the driver has taken, what was printed.
struct Cell {
  std::string text;
  size_t at = 0;
  bool allow_stdin = false;
  bool done = false;        // the text is used up: the cycle that asked for more is dropped
  bool unfinished = false;  // it ended inside a statement
  bool no_input = false;    // a read found no input and the front end takes none
  std::string out;
};

struct Kernel_State {
  Cell cell;
  xeus::xinterpreter* interpreter = nullptr;  // null until xeus has made it
  pthread_t cell_thread{};                    // where an interrupt_request sends SIGINT
};
extern Kernel_State kernel;
