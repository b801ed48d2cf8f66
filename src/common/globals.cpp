// Definitions of the interpreter-wide state declared in globals.h.
#include "globals.h"

IPtr AStack[AStack_Size];
IPtr* Top = AStack;
IPtr* Jump_Top = nullptr;
Exec_Point PC = {Nil, 0};

IPtr Environment = Nil, Base_Env = Nil;
Parser_State parser;

flag inside = 0, need_prompt = 1, reading = 0, Executing = 0;
flag CodeIsExecuting = 0, CodeIsWaiting = 0, still_running = 0, new_data = 0, Peeking = 0;
volatile int16_t BreakOutOfProcessing = 0;
flag Including = 0, DelayAfterIncluding = 0, Timing = 0, stack_dump = 1, direct_input = 0;
flag loading = 0, silent = 0, silent_running = 0, Tagged = 0;
flag trace_debug = 0;
int16_t leap = -1;
int16_t StatementCount = 0, NumStatements = 0, CurrentLine = 0, EndLine = 0;
const char* last_prompt = ">";

char StringToBeExecuted[Input_Size];
int16_t pos = 0;

char io_temp[IO_Temp_Size];
flag last_nl = 1, echo_mode = 0;
int16_t verbose = 0;

int gargc = 0;
char** gargv = nullptr;
const char* first_arg = "";
FILE* stdin1 = nullptr;
