// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal host's program: reads the command line, installs the host, starts the
// interpreter, then runs the start-up file, the files named on the command line and
// standard input, statement by statement.
#include <cerrno>
#include <cstdio>

#include "driver/interp.h"
#include "graph/graph.h"
#include "options.h"
#include "predef/predef.h"
#include "term_host.h"

int main(int argc, char** argv) {
  Term_Options options;
  if (int status = Parse_Options(argc, argv, &options); status >= 0) {
    if (fflush(stdout) == 0 && !ferror(stdout)) return status;
    Term_Write_Error(errno);
    return 1;
  }
  int first = options.first_file;
  Term_Install_Host(options);
  Term_Open_Console();
  if (options.stop_on_error) Set_Stop_On_Error();
  Set_Arguments(argv[0], argc - first, argv + first, stdin);
  Install_Predefined();
  Init_TAVRO();
  Start_Graph();
  Term_Open_Input();
  for (;;) Execute_TAVRO_Line();
}
