// Interrupts and arithmetic faults. Signal handlers only set flags; the abandon-input
// routine on_int resets the run state and jumps to the driver's recovery point.
#include "signals.h"

#include <csignal>

#include "../common/globals.h"
#include "../common/host.h"
#include "../front/errors.h"
#include "../front/scanner.h"

static volatile sig_atomic_t occurred = 0;
static volatile sig_atomic_t held = 0;
extern int16_t out_col;

static void on_sigint(int) {
  if (held) occurred = 1;
  else BreakOutOfProcessing = 1;
}

void Init_Signals() {
  held = 0;
  signal(SIGINT, on_sigint);
  if (occurred) {
    occurred = 0;
    BreakOutOfProcessing = 1;
  }
}

void Hold_Signals() { held = 1; }

void on_int(int code) {
  occurred = 0;
  Init_Signals();
  Executing = 0;
  CodeIsExecuting = 0;
  new_data = 0;
  out_col = 0;
  switch (code) {
    case 10:
      mcPutString("\nINTERRUPT\n");
      if (BreakOutOfProcessing == 5) host.exit(0);
      BreakOutOfProcessing = 0;
      break;
    case 40: CodeIsWaiting = 0; break;
    default: break;
  }
  Clear();
  reset_line();
  inside = 0;
  last_prompt = last_prompt ? last_prompt : ">";
  Jump_Err_Ret();
}

void on_fpe(int, int) {
  Init_Signals();
  Report("Error", "Floating point error");
}
