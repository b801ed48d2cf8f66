// SPDX-License-Identifier: GPL-3.0-or-later
// Interrupts and arithmetic faults: the abandon-input routine on_int and the handlers.
// Signal handlers only set flags; a pending interrupt ends the computation through the
// allocator's poll, which calls on_int.
#pragma once

#include <csignal>

// Holding costs no system call: the handler stays armed and looks at the flag, since a
// collection comes every few hundred kilobytes of allocation.
struct Signal_State {
  volatile sig_atomic_t held = 0;      // a collection is running
  volatile sig_atomic_t occurred = 0;  // an interrupt arrived while held
};
extern Signal_State signal_state;

// Abandons the input unit without a message, for the reason code (an Abandon_Code of
// common/interrupt.h); Abandon_Interrupt prints "INTERRUPT" and ends the program after a
// quit.
[[noreturn]] void on_int(int code);
// "Floating point error".
[[noreturn]] void on_fpe(int sig, int type);

// A failing mathematical library function.
struct Math_Exception {
  int type;
  const char* name;
  double arg1, arg2, retval;
};
// "Arithmetic error".
[[noreturn]] void matherr(const Math_Exception* e);

// Arms the handlers; a signal held during a collection becomes the interrupt request.
void Init_Signals();
// Holds the signals during a collection, and ends the hold: a flag the handler reads, so
// that neither makes a system call.
void Hold_Signals();
void Release_Signals();
// At rest, before the next statement: arms the handlers and forgets an interrupt that
// arrived while no statement ran (at the prompt, or after an error).
void Drop_Pending_Interrupt();
// Whether the interrupt signal is held (debug checks of the resting state).
bool Signals_Held_Now();
