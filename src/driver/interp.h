// SPDX-License-Identifier: GPL-3.0-or-later
// The read-execute driver and the console start-up helpers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "../common/block.h"

// The driver: the state of the read-execute cycle, the console's statement counts that
// the shell keeps with it, and the console start-up (the files named on the command line).
struct Driver_State {
  flag need_prompt = 1;
  flag still_running = 0;  // the still-running box is up
  flag Peeking = 0;
  flag Timing = 0;
  flag direct_input = 0;
  flag loading = 0;
  flag Tagged = 0;
  int16_t leap = -1;
  int16_t NumStatements = 0;
  int16_t CurrentLine = 0;
  int16_t EndLine = 0;
  int gargc = 0;
  char** gargv = nullptr;
  const char* first_arg = "";
  FILE* stdin1 = nullptr;
  FILE* input_file = nullptr;  // the file of next_file being read, or nullptr
  flag console_named = 0;  // "-" among the files: the console input is not read again after them
  flag parsing = 0;        // a unit is being parsed (a read inside a run parses its own)
  // The place of the running statement ("FILE:LINE:" or ""), taken when its parse ends:
  // a read inside it parses on; before that the scanner's own is current.
  std::string run_place;
  bool placed = false;
  flag file_missing = 0;   // a file named on the command line could not be opened
  // An interrupt ended a run (the allocator's poll, or a read abandoned at its prompt).
  bool interrupted = false;
  bool value_shown = false;  // the last cycle ended by printing the value of an expression
};
extern Driver_State driver;

void Init_TAVRO();
void Execute_TAVRO_Line();
void ReadExecute(const char* new_prompt, int expr_only, FILE* f, int16_t* last);
FILE* next_file();
// The start-up file open_init found, and the one of the current directory it passed over.
struct Init_Lookup {
  FILE* file = nullptr;
  std::string skipped;     // the name of the file passed over, "" when none was
  std::string trust_file;  // the user's list of trusted directories, "" when it has no place
};
// The first of .<base>rc and <base>.ini in the current directory, beside the program, then
// <config>/<base>/<base>rc. The current directory's files run only when the directory is
// trusted: it is trusted_dir (when given), or a line of <config>/<base>/trusted names it.
Init_Lookup open_init(const char* base, const char* trusted_dir);
void no_prompt(int b);
// The text of the "Calculation Finished" box for an elapsed time in milliseconds.
std::string Elapsed_Text(long ms);

// What a host tells the driver, instead of writing its variables.
// The console start-up: the program's path, the files named on the command line, and the
// console input that follows them.
void Set_Arguments(const char* program, int count, char** files, FILE* console);
// The input that follows (the start-up file, read from file) runs silently, as a loaded
// file does; like a file named on the command line, it is being read (a transcript on it
// is refused).
void Set_Loading(FILE* file);
// Hands over the next piece of an input line (wait_input): as much of text as the input
// buffer takes; returns how many characters it took.
size_t Take_Input(const char* text, size_t n);
// Hands over the next piece of text from offset at: up to the end of its line (after its
// "\n", or after a "\r" alone; "\r\n" ends one line), as much as the input buffer takes.
// Returns the offset after what was taken.
size_t Take_Input_Line(std::string_view text, size_t at);
// Whether the driver waits for the data of a read, or for the rest of a statement.
bool Reading_Data();
bool Inside_Statement();
// A file named on the command line could not be opened.
bool File_Missing();

// The interrupt. Ask_Interrupt ends the computation with "INTERRUPT" at its next poll;
// Ask_Quit does the same and then ends the program. A Run after either forgets what the
// machine has not acted on. Break_Asked: one of them waits to be acted on.
void Ask_Interrupt();
void Ask_Quit();
void Forget_Interrupt();
bool Break_Asked();
// The run of a window host: the lines first..last of its text (tagged: a selection, echoed
// line by line), handed over a line at a time, one statement per cycle.
void Begin_Run(int first, int last, bool tagged);
// Hands over a line of the run with the number of statements it holds (at least one).
void Hand_Over_Line(const char* line, int statements);
// The host runs the next cycle of its run; it is busy until the cycle ends.
void Execute_Statement();
// Moves the run on to its next line; returns that line's number.
int Next_Run_Line();
// Whether the run has more to do at the next Run (a line or a statement), or is over.
void Set_Run_Waiting(bool waiting);
// The cycle failed outside the driver's own reports: nothing runs and nothing waits.
void Abandon_Run();
// An interrupt discarded the rest of the line: its statements no longer wait. Returns
// whether lines of the run still do.
bool Skip_Rest_Of_Line();
// The state of the run, as the host asks it.
bool Run_Waiting();
bool Code_Executing();
bool Statements_Left();
bool Lines_Left();
int Run_Line();
bool Run_Tagged();
// The line handed over has not been taken by the waiting cycle yet.
bool Line_Pending();
// The host took the still-running box down; Still_Running_Shown: it is up.
void Still_Running_Closed();
bool Still_Running_Shown();
// Whether each statement's time is reported ("Calculation Finished").
void Set_Timing(bool on);
bool Timing_On();

// The console front end (a terminal host).
// The prompt of the wait now, without its separator: "??" while a read waits within its
// expression, "?" before it and while a readf waits, ">>" within a statement or when busy,
// else ">".
const char* Prompt_Word(int busy);

// The manual's own text, built into the program from docs/manual (help.cpp): what !help
// prints and the kernel's inspection shows.
//
// The manual's entry for name (a built-in, a directive, a switch, a statement or a reserved
// word): its rows of the manual's tables, each cell under its heading, and the paragraphs
// that introduce a directive. Lines are wrapped at width (0: as written). Empty when the
// manual names no such thing.
std::string Manual_Entry(const std::string& name, int width = 0);

// The pages of the manual and their sections, with how to ask for one entry.
std::string Manual_Topics(int width);

// The user interrupted the wait for a line (Ctrl-C at a prompt): a waiting read is abandoned
// with its statement, as by an interrupt of the run; an unfinished statement is discarded.
// Called from wait_input; never returns.
[[noreturn]] void Interrupt_Input();
// Whether an interrupt arrived that nothing has acted on yet (it came while the host waited
// for a line, outside a line editor).
bool Interrupt_Pending();
// Whether an interrupt ended a run since the last call: the host drops the pasted lines it
// still holds, as the terminal drops the lines typed ahead.
bool Take_Interrupted();
// The words Tab may complete, sorted: the reserved words and the names of bound identifiers
// (the built-ins among them), or with directive the directive and switch words.
std::vector<std::string> Completions(bool directive);
// What a name is bound to now, found as Completions finds the bindings (without entering
// the name): the kind of its value, and for a built-in its row of the predefined table.
// Kind 0 when the name has no value.
struct Name_Binding {
  int kind = 0;
  int32_t pd_row = -1;
  int32_t size = -1;  // the elements of a set or tuple, the characters of a string
};
Name_Binding Binding_Of(const std::string& name);
// The exhaustion report of the store, then the recovery as after any report: for memory
// outside the store that ran out (std::bad_alloc).
void Report_Memory_Exhausted();
// The value name is bound to now; Nil when it has none.
IPtr Value_Of(const std::string& name);
// Prints the value of name as the console shows a value (without the ";"); false when the
// name has no value or printing it failed.
bool Print_Value_Of(const std::string& name);
// The most a memory limit may be raised to (a class's share of a machine), bytes; a limit
// above it is lowered to it. 0: no more than the data store holds.
void Limit_Memory(long bytes);
// Whether an error, warning or syntax error was reported since the last call (a host that
// answers reports itself, without Set_Stop_On_Error).
bool Take_Reported();
// Flushes the files still open for writing, as the program ends: each that cannot be
// written is reported ("Cannot write to ..."); false when any was.
bool Flush_Files();
// Whether an error has dropped a statement since the last call: a report that abandons
// the input, a syntax error, a failed output. A warning lets the statement run on, and
// on_int drops input without an error (a directive line, the end of the input, an
// interrupt, which Take_Interrupted tells).
bool Take_Failed();
// Whether the last cycle ended by printing the value of an expression.
bool Value_Shown();
// From now on the first report ends the run with exit status 1 (scripts and grading).
void Set_Stop_On_Error();
