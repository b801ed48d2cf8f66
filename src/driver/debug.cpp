// SPDX-License-Identifier: GPL-3.0-or-later
// The single-step debugger: at each source-line marker it shows the statement and reads
// one command letter; 'e' runs a nested input unit while the stopped statement waits.
#include "debug.h"

#include <cctype>
#include <cstdio>

#include "../common/errors.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "../data/manager.h"
#include "../front/scanner.h"
#include "../vm/exec.h"
#include "../vm/mc_io.h"
#include "interp.h"

namespace {

// The next command character: white space other than a newline is skipped.
int Command_Char() {
  int ch;
  do ch = catch_char();
  while (ch != -1 && ch != '\n' && isspace(ch));
  driver.need_prompt = 1;
  reset_line();
  return ch;
}

void Evaluate() {
  Set_Switch("step", "off");
  source.reading = 1;
  int16_t dummy = 0;
  ReadExecute("!", 0, nullptr, &dummy);
  source.reading = 0;
  reset_line();
  if (*stack.Top != Nil) {
    mcPrint(*stack.Top, stdout, 1);
    mcFlush(stdout);
  }
  stack.Top--;
  Set_Switch("step", "on");
}

}  // namespace

void Single_Step_Check() {
  if (!switches.single_step || (driver.leap != -1 && driver.leap < machine.call_level)) return;
  Show_Line();
  mcputc('\n');
  if (driver.leap != -1) driver.leap = machine.call_level;
  reset_line();
  for (;;) {
    mcPutString("?>");
    int ch = Command_Char();
    switch (ch) {
      case -1:  // no input left: run on rather than ask forever
      case 'f': Set_Switch("step", "off"); return;
      case 'l': driver.leap = machine.call_level; break;
      case 'c': driver.leap = -1; break;
      case 'e': Evaluate(); break;
      default:
        if (ch == '\n' || isspace(ch)) return;
        snprintf(report.io_temp, IO_Temp_Size, "'%c' not recognized\n", ch);
        mcEputs();
    }
  }
}
