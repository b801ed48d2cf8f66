// SPDX-License-Identifier: GPL-3.0-or-later
// Interrupts and arithmetic faults. The armed interrupt handler asks for the interrupt
// (BreakOutOfProcessing), which the allocator's poll turns into on_int(Abandon_Interrupt); while a
// collection holds the signals it is only recorded, and asked for once the hold ends.
#include "signals.h"

#include <csignal>

#include "../common/block.h"
#include "../common/errors.h"
#include "../common/hooks.h"
#include "../common/host.h"
#include "../common/interrupt.h"
#include "mc_io.h"

Signal_State signal_state;

static void on_sigint(int) {
  if (signal_state.held) signal_state.occurred = 1;
  else Ask_Break(Break_Interrupt);
}

void Init_Signals() {
  // Floating-point faults are not trapped: the platform computes infinities, and the
  // arithmetic reports them itself through on_fpe and matherr.
  signal(SIGINT, on_sigint);
  Release_Signals();
}

void Hold_Signals() { signal_state.held = 1; }

void Release_Signals() {
  signal_state.held = 0;
  if (signal_state.occurred) {
    // A signal signal_state.held during a collection is the same interrupt as one that was not: the
    // next allocation ends the run with the interrupt's message. Jumping from here would
    // leave the allocation that collected half done and say nothing.
    signal_state.occurred = 0;
    Ask_Break(Break_Interrupt);
  }
}

bool Signals_Held_Now() { return signal_state.held != 0; }

void Drop_Pending_Interrupt() {
  // At rest the handler is armed again (a line editor may have replaced it while it read)
  // and what was recorded meanwhile is forgotten. A quit (5) is never dropped.
  signal_state.held = 0;
  signal_state.occurred = 0;
  signal(SIGINT, on_sigint);
  Drop_Interrupt_Request();
}

void on_int(int code) {
  signal_state.held = 0;
  signal_state.occurred = 0;
  Init_Signals();
  mcDropLine();  // the half-built output line is lost
  if (code == Abandon_Interrupt) {
    mcPutString("\nINTERRUPT\n");
    if (interrupt_state.BreakOutOfProcessing == Break_Quit) Host_Exit(0);
    Forget_Break();
  }
  hooks.abandon_input(code);  // the driver's run state and the rest of the input
  Jump_Err_Ret(false);
}

void on_fpe(int, int) {
  Init_Signals();
  Report("Error", "Floating point error");
}

void matherr(const Math_Exception*) { Report("Error", "Arithmetic error"); }
