// SPDX-License-Identifier: GPL-3.0-or-later
// An interpreter in the fuzzing process: console input from a buffer, console output kept,
// a small memory limit and a budget of steps, so that every input ends soon.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Session_Limits {
  int32_t max_mem = 400000;   // bytes of store, as !memory counts them
  int64_t steps = 20000;      // jumps, calls and chain elements per input
  bool surface = false;       // draw on the image surface (else the headless one)
  long alarm_ms = 1000;       // then an interrupt, as by Ctrl-C
};

// Starts the interpreter once per process, in a directory of its own below the current
// one, which is emptied after every input and removed at exit.
void Session_Start(const Session_Limits& limits);

// Runs text as console input (statements, directives and the data of reads) to its end,
// then a statement that must still work; aborts when the interpreter is not at rest or the
// statement fails. Returns the console text of the input.
std::string Session_Run(std::string_view text);

// The inputs of a console start-up, run in turn as the terminal runs them: a start-up file
// (when startup), then the files named on the command line, then the console input
// (console, when it is not null). Each text is written to a file of its own. The first line
// of the second input is preceded by a marker statement that must print, unless what came
// before may rightly have stopped it. Returns the console text.
std::string Session_Run_Inputs(const std::vector<std::string>& files, bool startup,
                               const std::string* console);

// From now on (until switched off) any directive the interpreter runs is a fault: the input
// holds none but in data files, which never run one.
void Session_Forbid_Directives(bool forbid);

// A file name the harness may write for the input (in the process's directory).
std::string Session_File(const char* suffix);
