// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal host's command line: the options before the files, and the usage text.
#pragma once

struct Term_Options {
  bool stop_on_error = false;                 // -e
  const char* png_file = nullptr;             // --png
  const char* trusted_dir = nullptr;          // --trust-dir
  int graph_width = 640, graph_height = 480;  // --graph-size
  int first_file = 1;                         // where the files begin in argv
};

// Reads the options into *options: -1 when the run goes on, else the status to exit with
// (0 after --help or --version, 2 for a bad option, told on standard error in one line).
int Parse_Options(int argc, char** argv, Term_Options* options);
