// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the interpreter in the order the subsystems depend on each other, the hooks
// through which the lower layers reach the services of the higher ones, and the driver's
// own answers: the host's poll and the interrupt at an allocation, the still-running box
// at a collection, the resets of an abandoned input unit.
#include "interp.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "../common/hooks.h"
#include "../common/host.h"
#include "../common/interrupt.h"
#include "../data/manager.h"
#include "../data/symbol.h"
#include "../front/keywords.h"
#include "../front/parse.h"
#include "../front/scanner.h"
#include "../vm/exec.h"
#include "../vm/instr.h"
#include "../vm/mc_io.h"
#include "../vm/signals.h"
#include "debug.h"
#include "directives.h"
#include "readers.h"

// What the store asks of the driver: the host's poll, the interrupt, the still-running box.
static void On_Alloc(bool poll) {
  if (poll) host.poll();
  if (!interrupt_state.BreakOutOfProcessing) return;
  driver.interrupted = true;
  if (driver.still_running) {
    host.still_running_unpopup();
    driver.still_running = source.CodeIsWaiting = source.CodeIsExecuting = source.new_data =
        driver.Peeking = 0;
    reset_line();
    host.focus_console();
    host.prompt(0);
  }
  on_int(Abandon_Interrupt);
}

static void On_Collect(Store_Event event, int32_t in_use) {
  switch (event) {
    case Store_Event::Collected:
      // The box shows that a long run is alive; input typed directly needs none.
      if (driver.direct_input) return;
      if (!driver.still_running) {
        driver.still_running = 1;
        host.still_running_popup();
      }
      host.still_running_update(in_use);
      return;
    case Store_Event::Exhausted:
      // A unit abandoned half-parsed would leave the rest of its line to the parser as a
      // fragment: it goes with the unit, also when no collection put the box up first.
      if (driver.parsing) reset_line();
      if (!driver.still_running) return;
      driver.still_running = 0;
      source.CodeIsWaiting = 0;
      source.CodeIsExecuting = 0;
      reset_line();
      host.still_running_unpopup();
      host.focus_console();
      return;
  }
}

// ---------------------------------------------------------------------------------------
// Start-up of the interpreter, in the order the subsystems depend on each other.

// An abandoned input unit (on_int): the run state is reset and the rest of the input goes.
static void Abandon_Input(int code) {
  End_Executing();
  source.CodeIsExecuting = 0;
  source.new_data = 0;
  if (code == Abandon_Clear) source.CodeIsWaiting = 0;
  Clear();
  reset_line();
  source.inside = 0;
  prompt(source.last_prompt);
}

// What the store, the values and the machine ask of the front end and the driver.
static void Set_Hooks() {
  hooks.reset_line = reset_line;
  // Only while a unit is read or compiled: a running bare expression has no line.
  hooks.input_line = [] { return machine.Executing ? "" : Current_Line_Text().c_str(); };
  hooks.source_line = [] { return machine.Last_Line; };
  hooks.source_place = [] { return driver.placed ? driver.run_place.c_str() : Statement_Place(); };
  hooks.interrupt = on_int;
  hooks.hold_signals = Hold_Signals;
  hooks.release_signals = Release_Signals;
  hooks.show = show;
  hooks.print = mcPrint;
  hooks.flush = mcFlush;
  hooks.directive = Bang;
  hooks.single_step = Single_Step_Check;
  hooks.read_value = Read_Value;
  hooks.readf_item = Read_Item;
  hooks.end_read = End_Read;
  hooks.abandon_input = Abandon_Input;
}

void Init_TAVRO() {
  Set_Hooks();
  hooks.alloc = On_Alloc;
  hooks.collect = On_Collect;
  Init_Operations();
  Register_Roots({.code = &machine.PC.ep_ptr,
                  .new_code = &parser.New_Code,
                  .live_ast = &parser.Live_AST,
                  .last_line = &machine.Last_Line,
                  .func_list = &parser.Func_List,
                  .source_list = &parser.Source_List});
  Init_Store();
  Init_Symbols();
  Init_Key();
  hooks.bind_predefined();
  bindings.Base_Env = bindings.Environment;
  Start_At(Nil);
  Init_Signals();
}
