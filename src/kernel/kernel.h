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
  bool silent = false;      // nothing is published
  bool running = false;     // inside execute_request
  const char* stream = "stdout";  // where out goes: "stderr" while a warning is written
  std::string out;
};

// The execute_request being answered, as the server saw it come.
struct Request {
  std::string msg_id;
  bool silent = false;
  bool stop_on_error = true;
};

struct Kernel_State {
  Cell cell;
  xeus::xinterpreter* interpreter = nullptr;  // null until xeus has made it
  pthread_t cell_thread{};                    // where an interrupt_request sends SIGINT
  Request request;
  int execution_count = 0;  // the cells run with store_history
  int exit_status = -1;     // a quit during a cell: the status to end with once it is answered
};
extern Kernel_State kernel;
