// SPDX-License-Identifier: GPL-3.0-or-later
// The read-execute cycle: one input unit per cycle (parse, generate, run), the recovery
// point every error returns to, the traceback, and the resting-state checks; the nested
// units of a read and of the debugger's evaluate.
// At rest the operand stack is empty and Environment is Base_Env.
#include "interp.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/host.h"
#include "../common/interrupt.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "../data/filetab.h"
#include "../data/manager.h"
#include "../data/symbol.h"
#include "../front/codegen.h"
#include "../front/emitter.h"
#include "../front/parse.h"
#include "../front/scanner.h"
#include "../vm/exec.h"
#include "../vm/mc_io.h"
#include "../vm/signals.h"
#include "directives.h"

Driver_State driver;

void no_prompt(int b) { source.silent = static_cast<flag>(b); }

static long Clock_Ms() {
  using namespace std::chrono;
  return static_cast<long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ---------------------------------------------------------------------------------------
// One input unit: parse, generate, run.

// While a unit is parsed; a read during a run parses one of its own.
struct Parsing_Guard {
  flag saved = driver.parsing;
  Parsing_Guard() { driver.parsing = 1; }
  ~Parsing_Guard() { driver.parsing = saved; }
  Parsing_Guard(const Parsing_Guard&) = delete;
  Parsing_Guard& operator=(const Parsing_Guard&) = delete;
};

// Code run while other code is suspended (a read, the debugger) numbers its hidden
// variables from the same end as the suspended code, whose former may be midway through
// its accumulator: the new code gets bindings of its own for every hidden index handed out
// so far, in front of Environment.
static void Bind_Hidden(int16_t lowest) {
  for (int16_t i = lowest; i < 0; i++) {
    Slot_Frame frame;
    IPtr* a = Push_Slot();
    *a = New_Block(Assoc, 0);
    B(*a)->assoc.var_index = i;
    B(*a)->assoc.var_value = OM;
    bindings.Environment = New_List(*a, bindings.Environment);
  }
}

void ReadExecute(const char* new_prompt, int expr_only, FILE* f, int16_t* last) {
  bool nested = source.reading;  // a read or the debugger, inside running code
  AST_Reset();
  // The running code stays reachable while new code is made; the result goes in its slot.
  IPtr* base = stack.Top;
  Push(machine.PC.ep_ptr);
  // The line of a suspended statement (read, the debugger) is its own again afterwards.
  Push(machine.Last_Line);
  Clear_Running_Line();
  Exec_Point saved_pc = machine.PC;
  if (f) fpush(f, *last);
  if (!nested) driver.placed = false;
  source.inside = 0;
  source.last_prompt = new_prompt;
  if (driver.need_prompt) prompt(new_prompt);
  driver.need_prompt = 0;

  Clear();
  int failed = 0;
  {
    Parsing_Guard guard;
    failed = yyparse();
  }
  // Parsed: what is read from now on (a read's data, the debugger's commands) belongs to
  // no unfinished statement.
  source.inside = 0;
  Source_Flush();
  IPtr tree = parser.parsed;
  fflush(stdout);
  if (failed) Jump_Err_Ret();
  if (!nested) {
    driver.run_place = Statement_Place();
    driver.placed = true;
  }
  if (f) *last = static_cast<int16_t>(fpop());

  Start_Code();
  bool is_expr = false;
  if (!expr_only && AST_Kind(tree) == TK_PROGRAM) {
    w_Prog(tree);
  } else {
    IPtr t = tree;
    while (AST_Kind(t) == TK_STMT) t = AST_2(t);
    if (AST_Kind(t) == TK_EXPR_STMT && AST_Kind(AST_1(t)) != TK_IF) {
      w_Expr(AST_1(t));
      is_expr = true;
    } else if (expr_only) {
      Report("Error", "Input must be an expression");
    } else {
      w_Stmt(tree, 0);
    }
  }
  Stop_Code();
  Release_Trees();

  IPtr env = bindings.Environment;
  if (nested) Bind_Hidden(symbols.Anons);
  Start_At(parser.New_Code);
  Execute();
  bindings.Environment = env;
  Resume_At(saved_pc);
  tv_assert(stack.Top == base + (is_expr ? 3 : 2));
  // Exactly one value is left: the expression's, or Nil for a statement or a program.
  // A nested run must not hand back a slot of the suspended code instead.
  IPtr result = is_expr ? *stack.Top : Nil;
  Restore_Running_Line(base[2]);
  stack.Top = base + 1;
  *stack.Top = result;
}

static void Done_Running() {
  if (driver.still_running) {
    driver.still_running = 0;
    host.still_running_unpopup();
    host.focus_console();
  }
}

std::string Elapsed_Text(long ms) {
  char text[96];
  snprintf(text, sizeof text, "Elapsed time:\n%ld.%03ld  seconds", ms / 1000, ms % 1000);
  return text;
}

// Debug and sanitizer builds check the whole store after every statement, so that a broken
// reference is found near where it was made rather than at some later collection.
static void Check_Store() {
#ifdef TAVRO_VERIFY_STORE
  const char* why = nullptr;
  if (!Verify_Store(&why)) Assert_Fail(why, __FILE__, __LINE__);
#endif
}

// The recovery path: what a report abandoned is let go, the traceback shown.
static void Recover() {
  Pop_Data_Files();  // a failed read from a file leaves input to the console again
  Release_Anonymous();
  Done_Running();
  if (switches.stack_dump) {
    for (IPtr* s = stack.Jump_Top ? stack.Jump_Top : stack.Top; s > stack.AStack; s--) {
      IPtr e = *s;
      if (e && Kind(e) == Func && B(e)->close.cl_src != Nil && Kind(B(e)->close.cl_src) == String) {
        std::string line = "stack>>> ";
        line += Str_Val(B(e)->close.cl_src);
        line += "\n";
        mcPutString(line.c_str());
      }
    }
  }
  source.CodeIsExecuting = 0;
  // A read the report abandoned reads no more: the prompt after it is the ready one, and
  // the next line a statement of its own (an include waiting for the read's data aside).
  if (!source.DelayAfterIncluding) source.reading = 0;
  End_Executing();
  host.restore_cursor();
  // At rest as after a statement that succeeded: what the report abandoned is let go now.
  mcMkEmpty();
  bindings.Environment = bindings.Base_Env;
}

void Report_Memory_Exhausted() {
  try {
    Memory_Exhausted();
  } catch (const Recovery&) {
    Recover();
  }
}

// Printed at rest, between runs: a report while printing (an interrupt, memory) ends the
// printing only.
bool Print_Value_Of(const std::string& name) {
  IPtr v = Value_Of(name);
  if (v == Nil) return false;
  try {
    mcPrint(v, stdout, 1);
    mcFlush(stdout);
  } catch (const Recovery&) {
    Recover();
    return false;
  }
  return true;
}

// Debug and sanitizer builds check after every cycle, failed or not, that the interpreter
// is at rest: nothing left on the stack, the base environment, no data file open for a
// read, the interrupt signal not held.
static void Check_Rest() {
#ifdef TAVRO_VERIFY_STORE
  tv_assert(mcIsEmpty());
  tv_assert(bindings.Environment == bindings.Base_Env);
  tv_assert(scanner.pushes == 0);
  tv_assert(!Signals_Held_Now());
#endif
}

// Files the collector closed whose last writes failed are told after the statement.
static void Check_Lost_Writes() {
  if (file_table.lost.empty()) return;
  for (const auto& [name, error] : file_table.lost)
    mcEprintf("\n!Error: %s\n", Write_Failed_Text(name.c_str(), error).c_str());
  file_table.lost.clear();
  Note_Failure();
}

// One cycle: returns normally or through the recovery path.
static void Cycle() {
  driver.value_shown = false;
  Count_Allocations();
  mcMkEmpty();
  bindings.Environment = bindings.Base_Env;
  driver.leap = -1;
  source.reading = 0;
  // A failed cycle leaves its statement's line behind; ReadExecute hands back the line it
  // found, and a bare expression, which has no line of its own, would show that stale one
  // when printing its value fails.
  Clear_Running_Line();
  stack.Jump_Top = nullptr;
  try {
    int16_t dummy = 0;
    long t0 = Clock_Ms();
    ReadExecute(">", 0, nullptr, &dummy);
    long t1 = Clock_Ms();
    Done_Running();
    if (driver.Timing) host.message_box(Elapsed_Text(t1 - t0).c_str(), "Calculation Finished");
    IPtr v = *stack.Top;
    if (v != Nil && v != NonPrint) {
      driver.value_shown = true;
      mcPrint(v, stdout, 1);
      mcFlush(stdout);
    }
    stack.Top--;
    tv_assert(mcIsEmpty());
    tv_assert(bindings.Environment == bindings.Base_Env);
  } catch (const Recovery&) {
    Recover();
  } catch (const std::bad_alloc&) {
    // Memory outside the store ran out where no walk expected it.
    Report_Memory_Exhausted();
  }
  Check_Store();
  Check_Rest();
  Check_Transcript();
  Check_Lost_Writes();
  Stop_If_Reported();
}

void Execute_TAVRO_Line() {
  Cycle();
  source.CodeIsExecuting = (source.reading && source.DelayAfterIncluding) ? 1 : 0;
  source.inside = 0;
  if (interrupt_state.BreakOutOfProcessing == Break_Interrupt) {
    source.CodeIsWaiting = 0;
    source.CodeIsExecuting = 0;
    return;
  }
  while (source.Including) {
    // An interrupt that no statement took (directives and includes allocate little, and
    // a file that includes itself several times would run on for ages) ends the include
    // files, as the console's Ctrl-C is meant to.
    if (interrupt_state.BreakOutOfProcessing == Break_Interrupt) {
      Drop_Interrupt_Request();
      driver.interrupted = true;
      mcPutString("\nINTERRUPT\n");
      yyclear();
      break;
    }
    Cycle();
  }
  if (driver.CurrentLine < driver.EndLine || source.StatementCount < driver.NumStatements) {
    source.CodeIsWaiting = 1;
  } else {
    source.CodeIsWaiting = 0;
    host.prompt(source.CodeIsExecuting);
  }
}
