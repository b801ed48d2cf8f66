// The single-step debugger: at each source-line marker it shows the statement and reads
// one command letter; 'e' runs a nested input unit while the stopped statement waits.
#include "debug.h"

#include <cctype>
#include <cstdio>

#include "../common/errors.h"
#include "../data/manager.h"
#include "../vm/mc_io.h"
#include "exec.h"
#include "interp.h"
#include "scanner.h"

flag single_step = 0;

namespace {

// The next command character: white space other than a newline is skipped.
int Command_Char() {
  int ch;
  do ch = catch_char();
  while (ch != -1 && ch != '\n' && isspace(ch));
  need_prompt = 1;
  reset_line();
  return ch;
}

void Evaluate() {
  single_step = 0;
  reading = 1;
  int16_t dummy = 0;
  ReadExecute("!", 0, nullptr, &dummy);
  reading = 0;
  reset_line();
  if (*Top != Nil) {
    mcPrint(*Top, stdout, 1);
    mcFlush(stdout);
  }
  Top--;
  single_step = 1;
}

}  // namespace

void Single_Step_Check() {
  if (!single_step || (leap != -1 && leap < call_level)) return;
  Show_Line();
  mcputc('\n');
  if (leap != -1) leap = call_level;
  reset_line();
  for (;;) {
    mcPutString("?>");
    int ch = Command_Char();
    switch (ch) {
      case -1:  // no input left: run on rather than ask forever
      case 'f': single_step = 0; return;
      case 'l': leap = call_level; break;
      case 'c': leap = -1; break;
      case 'e': Evaluate(); break;
      default:
        if (ch == '\n' || isspace(ch)) return;
        snprintf(io_temp, IO_Temp_Size, "'%c' not recognized\n", ch);
        mcEputs();
    }
  }
}
