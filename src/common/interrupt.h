// SPDX-License-Identifier: GPL-3.0-or-later
// The interrupt request and the codes of abandoned input. The interrupt's signal handler
// and the hosts (the Interrupt command, a quit during a run) ask; the allocator's
// heartbeat and the machine's poll act on the request through on_int.
#pragma once

#include <cstdint>

// What BreakOutOfProcessing asks for.
enum Break_Request : int16_t {
  Break_None = 0,
  Break_Interrupt = 1,  // end the computation with "INTERRUPT"
  Break_Quit = 5,       // the same, then end the program (a quit during a run)
};

struct Interrupt_State {
  volatile int16_t BreakOutOfProcessing = Break_None;
};
extern Interrupt_State interrupt_state;

// One plain store each: the interrupt's signal handler asks through Ask_Break.
inline void Ask_Break(Break_Request r) { interrupt_state.BreakOutOfProcessing = r; }
// The request has been acted on, or a new run starts clean.
inline void Forget_Break() { interrupt_state.BreakOutOfProcessing = Break_None; }
// A plain interrupt nobody took is dropped; a quit stays asked.
inline void Drop_Interrupt_Request() {
  if (interrupt_state.BreakOutOfProcessing == Break_Interrupt)
    interrupt_state.BreakOutOfProcessing = Break_None;
}

// Why on_int abandons the input unit.
enum Abandon_Code : int {
  Abandon_Held = 0,        // a signal held during a collection
  Abandon_Signal = 2,      // the interrupt signal while waiting for a line
  Abandon_Interrupt = 10,  // the interrupt command or a quit: "INTERRUPT"
  Abandon_Comment = 30,    // a comment line read between statements
  Abandon_Clear = 40,      // the clear directive
  Abandon_Directive = 50,  // a directive line or an include read between statements
};
