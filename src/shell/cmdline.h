// SPDX-License-Identifier: GPL-3.0-or-later
// tavrow's command line: the options of its own, a file to open into the console (and
// run), and --help and --version, which need no display.
#pragma once

#include <QStringList>
#include <string>

struct Shell_Options {
  std::string file;  // "" for none
  bool run = false;
};

// Answers --help and --version before there is an application (or a display), and says so
// when there is no display: the exit status then, else -1.
int Early_Options(int argc, char** argv);
// Reads the arguments the application left (its own options taken out): false, with the
// refusal printed, when they are not tavrow's.
bool Read_Shell_Options(const QStringList& args, Shell_Options& options);
// Once the start-up run is over: the file into the console, its statements run when asked.
void Open_At_Start(const Shell_Options& options);
