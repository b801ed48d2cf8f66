// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal host's own state and its operations in the host record: console output,
// the prompt, the lines handed to the driver (from the terminal, the files and the
// start-up file), message boxes, the exit.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "options.h"

// Changed only by the functions below and the host operations they install.
struct Term_Host_State {
  bool interactive = false;  // standard input is a terminal
  FILE* input = nullptr;     // the file lines come from now
  std::string pending;       // the lines being handed over, from pending_at on
  size_t pending_at = 0;
  bool pending_typed = false;      // pending came from the terminal
  int busy = 0;                    // the driver's flag for the prompt
  const char* png_file = nullptr;  // --png: where the picture goes at the exit
  const char* trusted_dir = nullptr;  // --trust-dir
  bool failed = false;             // an error dropped a statement
  int write_errno = 0;             // why standard output failed first, 0 while it has not
};
extern Term_Host_State term_host;

// Tells on standard error that standard output failed, and why (an errno, 0 unknown).
void Term_Write_Error(int error);
// Puts the terminal's operations into the host record, the image surface's stand-ins
// among them.
void Term_Install_Host(const Term_Options& options);
// At a terminal: sets up the line editor and greets.
void Term_Open_Console();
// The first input: the start-up file, else the first file of the command line. A start-up
// file passed over is told after the greeting, or on standard error.
void Term_Open_Input();
