// SPDX-License-Identifier: GPL-3.0-or-later
// The execution loop of the stack machine and the machine's record: the program counter,
// the running statement's line and the run state of calls.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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
// The range of small integers whose iterator stepped last (op_iter.cpp): what of it stays
// while the iterator runs, good until the next collection, which may free the iterator.
struct Range_Memo {
  IPtr it = 0;  // no block lies at 0
  uint64_t epoch = UINT64_MAX;
  IPtr range = 0, assoc = 0;  // its list [current, bound, step]; the variable's binding
  int32_t bound = 0, step = 0;
  int16_t id = 0;  // the variable
  // The counter block the range made last (Nil: not its own), and the one it gave the
  // variable last with the copy count then: while the variable holds that block and no
  // step since may have copied a value, the binding is all that holds it.
  IPtr counter = 0, given = 0;
  uint64_t copies = 0;
};

struct Machine_State {
  Exec_Point PC = {Nil, 0};
  // Steps that may have made a new reference to a value that stood already (a load, a
  // handler, anything outside the decoded loop's own arithmetic and branches), counted by
  // the execution loop and Iter_Next: a count that has not moved proves that a block held
  // by one binding is still held by it alone.
  uint64_t copies = 0;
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
  // Return records: those of the calls under way that Call_Func made since the last
  // collection (innermost last), and those Return took off the stack, which nothing holds
  // any more; the next calls take those again instead of new blocks. Both good until the
  // next collection, which frees the blocks (call.cpp).
  std::vector<IPtr> call_records;
  std::array<IPtr, 64> spare_records{};
  int16_t spares = 0;
  uint64_t records_epoch = UINT64_MAX;
  // Function values made so far (Mk_Closure): a call during which none was made let no
  // closure capture the cells of its parameters.
  uint64_t closures_made = 0;
  // Parameter cells: the calls under way whose parameters the loop bound (innermost last),
  // and the cells (each with its binding) of returned calls that nothing holds any more,
  // which the next call of the same function over the same chain takes again. Good until
  // the next collection, as the records are (call.cpp).
  struct Param_Frame {
    IPtr record, cell;  // the call's return record; its front cell after the binding
    uint64_t closures;  // closures_made then
    int8_t cells;       // how many cells the binding put in front
  };
  std::array<Param_Frame, 256> param_frames{};
  int16_t param_frame_count = 0;
  std::array<IPtr, 64> spare_cells{};
  Range_Memo range_memo;
  int16_t spare_cell_count = 0;
};
extern Machine_State machine;

// The next run starts at the first instruction of code (Nil: there is nothing to run).
inline void Start_At(IPtr code) { machine.PC = {code, 0}; }
// Suspended code goes on where it stood once a nested run is over.
inline void Resume_At(Exec_Point pc) { machine.PC = pc; }
// No statement is running (yet): reports show no line of one.
inline void Clear_Running_Line() { machine.Last_Line = Nil; }
// The suspended statement's line is the running one again after a nested run.
inline void Restore_Running_Line(IPtr line) { machine.Last_Line = line; }
// The machine is not running: a report or an abandoned unit ended the run, or a nested
// read parses its input meanwhile.
inline void End_Executing() { machine.Executing = 0; }

constexpr int Stack_Limit = 970;  // slots in use at which a step is refused

// Runs the chain from PC until its ep_ptr is Nil; errors leave by the recovery throw.
void Execute();
