// Interpreter-wide state shared by the driver, the scanner, the machine and the hosts.
// Flags are 16-bit integers used as 0/1, as the rest of the system expects.
#pragma once

#include <cstdint>
#include <cstdio>

#include "block.h"

using flag = int16_t;

// The recovery point: every report that abandons the input throws this; only the
// driver (and the places that nest it) catch it.
struct Recovery {};
[[noreturn]] void Jump_Err_Ret();

// The operand stack and the program counter.
constexpr int AStack_Size = 1000;
extern IPtr AStack[AStack_Size];
extern IPtr* Top;
// Top when the last report jumped: slot frames give their slots back as the throw unwinds,
// but the traceback shows the stack as the report found it.
extern IPtr* Jump_Top;
struct Exec_Point {
  IPtr ep_ptr;
  int16_t ep_offset;
};
extern Exec_Point PC;

// Collector roots owned by the front end and the machine.
extern IPtr Environment, Base_Env;

// What the parser and the code generator are building: the collector marks its trees
// and code.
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
  IPtr Tail_Code = Nil;  // last block of the chain: a join whose cnext is Nil after a flush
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

// Driver and shell flags.
extern flag inside, need_prompt, reading, Executing;
extern flag CodeIsExecuting, CodeIsWaiting, still_running, new_data, Peeking;
extern volatile int16_t BreakOutOfProcessing;
extern flag Including, DelayAfterIncluding, Timing, stack_dump, direct_input;
extern flag loading, silent, silent_running, Tagged;
extern flag trace_debug;  // instruction trace
extern int16_t leap;
extern int16_t StatementCount, NumStatements, CurrentLine, EndLine;
extern const char* last_prompt;

// The shell's input line.
constexpr int Input_Size = 512;
extern char StringToBeExecuted[Input_Size];
extern int16_t pos;

// Message buffer of every report and trace text.
constexpr int IO_Temp_Size = 210;
extern char io_temp[IO_Temp_Size];
extern flag last_nl, echo_mode;
extern int16_t verbose;

// Console start-up.
extern int gargc;
extern char** gargv;
extern const char* first_arg;
extern FILE* stdin1;
