// Interpreter-wide state shared by the driver, the scanner, the machine and the hosts.
// Flags are 16-bit integers used as 0/1, as the rest of the system expects.
#pragma once

#include <cstdint>
#include <cstdio>

#include "block.h"

using flag = int16_t;

// The recovery point: every report that abandons the input throws this; only the
// driver (and the places that nest it) catch it. An error also sets driver.failed;
// on_int jumps with error false, dropping input without one (a directive line, clear,
// an interrupt).
struct Recovery {};
[[noreturn]] void Jump_Err_Ret(bool error = true);

// Each module's state lives in one record, named after the module; the fields keep the
// names the rest of the system knows them by.

constexpr int AStack_Size = 1000;
struct Exec_Point {
  IPtr ep_ptr;
  int16_t ep_offset;
};

// The machine: the operand stack, the program counter and the environments. The stack,
// the code being run and the current environment are collector roots.
struct Machine_State {
  IPtr AStack[AStack_Size];
  IPtr* Top = AStack;
  // Top when the last report jumped: slot frames give their slots back as the throw
  // unwinds, but the traceback shows the stack as the report found it.
  IPtr* Jump_Top = nullptr;
  Exec_Point PC = {Nil, 0};
  IPtr Environment = Nil;
  IPtr Base_Env = Nil;
  int16_t call_level = 0;  // depth of calls of functions written in the language
  int16_t func_cnt = 0;    // serial number of the last function value made
#ifdef TAVRO_STEP_BUDGET
  // Fuzzing builds: the jumps, calls and chain elements a run may still take, so that an
  // endless loop ends as an interrupt; -1 for no limit.
  int64_t step_budget = -1;
#endif
};
extern Machine_State machine;

// The parser and the code generator: what they are building, which the collector marks
// (the code, the live trees, the running statement's line, the function sources).
constexpr int Bound_Max = 300;  // identifiers bound in one scope
enum class Nesting : int16_t { prog = 0, func = 1, proc = 2 };
struct Parser_State {
  IPtr New_Code = Nil;
  IPtr Live_AST = Nil;
  IPtr Last_Line = Nil;
  IPtr Func_List = Nil;
  IPtr Source_List = Nil;
  IPtr parsed = Nil;
  IPtr Working_Code = Nil;  // the emission buffer, a code block never linked into a chain
  IPtr Tail_Code = Nil;     // last block of the chain: a join whose cnext is Nil after a flush
  // The generator's scope (reset per input unit by AST_Reset).
  int16_t bound_list[Bound_Max];
  int16_t bounded = 0;
  Nesting nesting = Nesting::prog;
  // Nesting depth of the function literals being parsed, and the tail of Func_List.
  int16_t func_level = 0;
  IPtr Func_Tail = Nil;
  // Where the parser takes its tokens from: yylex when null, a test's feed otherwise.
  int (*Lex_Hook)() = nullptr;
};
extern Parser_State parser;

// The printer: the message buffer of every report and trace text, and the line state.
constexpr int IO_Temp_Size = 210;
struct Printer_State {
  char io_temp[IO_Temp_Size];
  flag last_nl = 1;
  int16_t out_col = 0;        // characters in the line buffer
  int16_t depth = 0;          // indentation of the current line
  int16_t Max_Out_Line = 75;  // 10 ... 200
  int16_t r_prec = 3;         // digits after the point of reals (negative: exponent notation)
};
extern Printer_State printer;

// The switches the directives turn on and off.
struct Switches_State {
  flag stack_dump = 1;
  int16_t trace_debug = 0;  // instruction trace
  flag echo_mode = 0;
  int16_t verbose = 0;
  int16_t gc_debug = 0;  // the collector's statistics
  int16_t do_rational = 0;
  int16_t setrandom = 1;          // 1 prints sets in random order, 0 sorted
  int16_t store_source = 1;       // keep the source text of statements
  flag instruction_printing = 0;  // listing of the emitted code
  flag single_step = 0;           // the single-step debugger
};
extern Switches_State switches;

// The driver: the state of the read-execute cycle and of the shell's input line, and the
// console start-up.
constexpr int Input_Size = 512;
struct Driver_State {
  flag inside = 0;
  flag need_prompt = 1;
  flag reading = 0;
  flag Executing = 0;
  flag CodeIsExecuting = 0;
  flag CodeIsWaiting = 0;
  flag still_running = 0;
  flag new_data = 0;
  flag Peeking = 0;
  volatile int16_t BreakOutOfProcessing = 0;  // set by the interrupt's signal handler
  flag Including = 0;
  flag DelayAfterIncluding = 0;
  flag Timing = 0;
  flag direct_input = 0;
  flag loading = 0;
  flag silent = 0;
  flag silent_running = 0;
  flag Tagged = 0;
  int16_t leap = -1;
  int16_t StatementCount = 0;
  int16_t NumStatements = 0;
  int16_t CurrentLine = 0;
  int16_t EndLine = 0;
  const char* last_prompt = ">";
  char StringToBeExecuted[Input_Size];
  int16_t pos = 0;
  int gargc = 0;
  char** gargv = nullptr;
  const char* first_arg = "";
  FILE* stdin1 = nullptr;
  flag console_named = 0;  // "-" among the files: the console input is not read again after them
  flag reported = 0;       // an error, warning or syntax error has been reported
  flag failed = 0;         // an error or syntax error has dropped a statement
  flag parsing = 0;        // a unit is being parsed (a read inside a run parses its own)
  flag file_missing = 0;   // a file named on the command line could not be opened
  flag stop_on_error = 0;  // the first report ends the run with status 1
};
extern Driver_State driver;
