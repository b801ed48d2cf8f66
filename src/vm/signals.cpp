// Interrupts and arithmetic faults. The armed interrupt handler asks for the interrupt
// (BreakOutOfProcessing), which the allocator's poll turns into on_int(Abandon_Interrupt); while a
// collection holds the signals it is only recorded, and asked for once the hold ends.
#include "signals.h"

#include <csignal>

#include "../common/errors.h"
#include "../common/interrupt.h"
#include "../common/block.h"
#include "../common/host.h"
#include "../common/hooks.h"
#include "mc_io.h"

// Holding costs no system call: the handler stays armed and looks at the flag, since a
// collection comes every few hundred kilobytes of allocation.
static volatile sig_atomic_t held = 0;      // a collection is running
static volatile sig_atomic_t occurred = 0;  // an interrupt arrived while held

static void on_sigint(int) {
  if (held) occurred = 1;
  else interrupt_state.BreakOutOfProcessing = Break_Interrupt;
}

void Init_Signals() {
  // Floating-point faults are not trapped: the platform computes infinities, and the
  // arithmetic reports them itself through on_fpe and matherr.
  signal(SIGINT, on_sigint);
  Release_Signals();
}

void Hold_Signals() { held = 1; }

void Release_Signals() {
  held = 0;
  if (occurred) {
    // A signal held during a collection is the same interrupt as one that was not: the
    // next allocation ends the run with the interrupt's message. Jumping from here would
    // leave the allocation that collected half done and say nothing.
    occurred = 0;
    interrupt_state.BreakOutOfProcessing = Break_Interrupt;
  }
}

bool Signals_Held_Now() { return held != 0; }

void Drop_Pending_Interrupt() {
  // At rest the handler is armed again (a line editor may have replaced it while it read)
  // and what was recorded meanwhile is forgotten. A quit (5) is never dropped.
  held = 0;
  occurred = 0;
  signal(SIGINT, on_sigint);
  if (interrupt_state.BreakOutOfProcessing == Break_Interrupt) interrupt_state.BreakOutOfProcessing = Break_None;
}

void on_int(int code) {
  held = 0;
  occurred = 0;
  Init_Signals();
  printer.out_col = 0;  // the half-built output line is lost
  if (code == Abandon_Interrupt) {
    mcPutString("\nINTERRUPT\n");
    if (interrupt_state.BreakOutOfProcessing == Break_Quit) Host_Exit(0);
    interrupt_state.BreakOutOfProcessing = Break_None;
  }
  hooks.abandon_input(code);  // the driver's run state and the rest of the input
  Jump_Err_Ret(false);
}

void on_fpe(int, int) {
  Init_Signals();
  Report("Error", "Floating point error");
}

void matherr(const Math_Exception*) { Report("Error", "Arithmetic error"); }
