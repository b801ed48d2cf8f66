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
extern IPtr New_Code;
extern IPtr Live_AST;
extern IPtr Last_Line;
extern IPtr Func_List;
extern IPtr Source_List;
extern IPtr parsed;

// Driver and shell flags.
extern flag inside, need_prompt, reading, Executing;
extern flag CodeIsExecuting, CodeIsWaiting, still_running, new_data, Peeking;
extern volatile int16_t BreakOutOfProcessing;
extern flag Including, DelayAfterIncluding, Timing, stack_dump, direct_input;
extern flag loading, silent, silent_running, Tagged;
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
