// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's line editor: GNU readline with a history kept across sessions and Tab
// completion of the language's words; without readline, a plain prompt and read.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

enum class Got { Line, End, Interrupt };

// The editor's state, changed only by the functions below and the readline callbacks they
// install.
struct Term_Console_State {
  std::string history_file;  // "" when the history has no place
  // The completions of the word being completed, and the next one readline takes.
  std::vector<std::string> matches;
  size_t next_match = 0;
  // Set by the host's SIGINT and SIGWINCH handlers while a line is edited.
  volatile sig_atomic_t got_interrupt = 0;
  volatile sig_atomic_t got_resize = 0;
  // The line readline handed over: done once it came (taken is null at the end of input).
  bool line_done = false;
  char* line_taken = nullptr;
};
extern Term_Console_State term_console;

// Sets up the editor for an interactive session and loads the history.
void Console_Open();
// Reads one line after prompt, without its newline (a paste may hold several lines).
// Interrupt: Ctrl-C was typed; the line typed so far is dropped.
Got Console_Read(const char* prompt, std::string* line);
// Keeps a line in the history (not an empty one, nor a repeat of the last).
void Console_Remember(const std::string& line);
// Cuts the history file to its limit (at exit).
void Console_Close();
