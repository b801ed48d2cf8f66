// The execution loop of the stack machine and the machine's record: the program counter,
// the running statement's line and the run state of calls.
#pragma once

#include <cstdint>

#include "../common/block.h"

// The machine: the program counter and the run state of calls. The code being run and
// the running statement's source line are collector roots (registered with the store).
struct Exec_Point {
  IPtr ep_ptr;
  int16_t ep_offset;
};
struct Hidden_Ref {
  IPtr assoc = 0, ref = 0;
  uint64_t epoch = UINT64_MAX;  // store.collections when ref was made
};
struct Machine_State {
  Exec_Point PC = {Nil, 0};
  flag Executing = 0;      // Execute is running (a nested read clears it while it parses)
  IPtr Last_Line = Nil;    // source line of the running statement (a String), or Nil
  int16_t call_level = 0;  // depth of calls of functions written in the language
  int16_t func_cnt = 0;    // serial number of the last function value made
#ifdef TAVRO_STEP_BUDGET
  // Fuzzing builds: the jumps, calls and chain elements a run may still take, so that an
  // endless loop ends as an interrupt; -1 for no limit.
  int64_t step_budget = -1;
#endif
  // The reference to the hidden variable pushed last, good until the next collection
  // (op_ctrl.cpp).
  Hidden_Ref hidden_ref;
};
extern Machine_State machine;

constexpr int Stack_Limit = 970;  // slots in use at which a step is refused

// Runs the chain from PC until its ep_ptr is Nil; errors leave by the recovery throw.
void Execute();
