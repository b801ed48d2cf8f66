// SPDX-License-Identifier: GPL-3.0-or-later
// What a window host tells the driver about its run, and what it asks: the interrupt,
// the lines of a run handed over one at a time, the still-running box, the timing.
#include <cstring>

#include "../common/block.h"
#include "../common/interrupt.h"
#include "../front/scanner.h"
#include "interp.h"

// Gives a window host plain calls over the driver, source and interrupt records that the
// read-execute cycle shares. Begin_Run sets the line range, Hand_Over_Line supplies a line and its
// statement count, and Execute_Statement runs one cycle, which itself recomputes whether the run
// still waits. Next_Run_Line then moves on.
void Ask_Interrupt() { Ask_Break(Break_Interrupt); }
void Ask_Quit() { Ask_Break(Break_Quit); }
void Forget_Interrupt() { Forget_Break(); }
bool Break_Asked() { return interrupt_state.BreakOutOfProcessing != Break_None; }

void Begin_Run(int first, int last, bool tagged) {
  driver.CurrentLine = static_cast<int16_t>(first);
  driver.EndLine = static_cast<int16_t>(last);
  driver.Tagged = tagged ? 1 : 0;
  source.CodeIsWaiting = 1;
}

void Hand_Over_Line(const char* line, int statements) {
  // A count of 0 becomes 1, so Statements_Left holds and even an empty line gets a cycle.
  driver.NumStatements = static_cast<int16_t>(statements == 0 ? 1 : statements);
  source.StatementCount = 0;
  Take_Input(line, strlen(line));
}

void Execute_Statement() {
  // Execute_TAVRO_Line recomputes this flag before returning.
  source.CodeIsExecuting = 1;
  Execute_TAVRO_Line();
}

// Has no bound of its own: Lines_Left tells beforehand whether a line remains.
int Next_Run_Line() { return ++driver.CurrentLine; }

void Set_Run_Waiting(bool waiting) { source.CodeIsWaiting = waiting ? 1 : 0; }

void Abandon_Run() { source.CodeIsExecuting = source.CodeIsWaiting = 0; }

bool Skip_Rest_Of_Line() {
  source.StatementCount = driver.NumStatements;
  source.CodeIsWaiting = driver.CurrentLine < driver.EndLine;
  return source.CodeIsWaiting;
}

bool Run_Waiting() { return source.CodeIsWaiting; }
bool Code_Executing() { return source.CodeIsExecuting; }
bool Statements_Left() { return source.StatementCount < driver.NumStatements; }
bool Lines_Left() { return driver.CurrentLine < driver.EndLine; }
int Run_Line() { return driver.CurrentLine; }
bool Run_Tagged() { return driver.Tagged; }
bool Line_Pending() { return source.new_data; }

void Still_Running_Closed() { driver.still_running = 0; }
bool Still_Running_Shown() { return driver.still_running; }

void Set_Timing(bool on) { driver.Timing = on ? 1 : 0; }
bool Timing_On() { return driver.Timing; }
