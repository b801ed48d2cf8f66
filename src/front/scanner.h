// SPDX-License-Identifier: GPL-3.0-or-later
// The scanner: the character source with its line buffer, echo and error ring, the
// one-character lookahead with its push-back store, the token recogniser yylex, and the
// input-file stack shared by includes and by reads from files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "../common/block.h"

// ---------------------------------------------------------------------------------------
// Token text and value. For identifiers, numbers and strings yylval is the address of
// yytext (valid until the next such token); for keywords and the marked operators it is
// the token number; otherwise it is left unchanged.
constexpr int Token_Size = 400;
// The next token number; never 0.
int yylex();

// Lookahead: last_read is 0 when none is held, -1 at end of input.
constexpr int Backup_Size = 10;
int New_Char();
int Refresh_Char();
void Clear_Char();
void unget(int c);
void Save(int c);
// c is the lookahead: the next character read.
void Set_Lookahead(int c);

// Bookkeeping.
// Records the prompt of the current cycle (hosts show their own).
void prompt(const char* s);
// The clear directive ran: the next yylex abandons the input. A new directive line
// forgets it.
void Note_Clear();
void Forget_Clear();
// A readf item is being read: newlines count as statements meanwhile.
void Enter_ReadF();
void Leave_ReadF();
// Whether the last read item found its input ended; taking it forgets it.
void Note_Input_End(bool ended);
bool Take_Input_End();
// The transcript of the input read (a file opened for it, or nullptr: none kept), and
// its end (the file closed; the error number when what was left could not be written).
void Set_Transcript(FILE* f);
int Close_Transcript();
// The error number of the first write to the transcript that failed since the last call,
// else 0.
int Take_Transcript_Error();

// ---------------------------------------------------------------------------------------
// Input-file stack: at most 9 levels above the primary input.
constexpr int Max_Levels = 10;
constexpr int File_Name_Size = 80;

// A data file read by read/readf: f becomes the input with lookahead c.
void fpush(FILE* f, int c);
// Returns the lookahead of the level left, and restores the previous level.
int fpop();
// End of the current input: 1 when an exhausted data file should read as "om;".
int yywrap();
// Closes every pushed level and discards the rest of the current line.
void yyclear();
// Leaves every data file pushed by fpush (for the recovery path after an error).
void Pop_Data_Files();

// For the include directive: pushes a level for the file f named name (the lookahead is
// dropped). Too deep a nesting abandons the input.
void Push_Include(FILE* f, const char* name);
// The file the level just pushed by Push_Include reads.
void Set_Include_File(FILE* f);
// Gives back the level pushed for a file that is not read after all: the line number is
// as before the push.
void Pop_Include();

// Resets every part of the scanner's state (a fresh interpreter).
void Init_Scanner();

// ---------------------------------------------------------------------------------------
// Character source (raw input).
constexpr int Err_Ring = 200;
constexpr int Line_Size = 200;
// The scanner's state, every part of it reset by Init_Scanner.
struct Scanner_State {
  // Token text and value.
  char yytext[Token_Size];
  char* intext = yytext;
  intptr_t yylval = 0;
  // Lookahead and its push-back store.
  int16_t last_read = 0;
  int16_t backup[Backup_Size];
  int16_t saved = 0;
  // Bookkeeping.
  // The line of the current input level that the line buffer holds, counted as it is
  // filled; a new line starts with the fill after one that ended a line.
  int32_t line_num = 0;
  bool new_line = true;
  flag LastClear = 0;  // set by the clear directive: the next yylex abandons the input
  flag inReadF = 0;  // a readf is in progress: newlines count as statements
  // The input-file stack.
  FILE* yyin = nullptr;
  FILE* stack[Max_Levels];
  int32_t ln_stack[Max_Levels];
  int16_t bk_stack[Max_Levels];
  char fn_stack[Max_Levels][File_Name_Size];
  int16_t top = 0;
  int16_t pushes = 0;
  flag geof = 0;
  // The character source: the current line, the error ring, the transcript.
  char catch_line[Line_Size + 1];
  int16_t c_next = 0;
  int16_t c_len = 0;
  int16_t last_caught = '\n';  // the character most recently delivered, -1 at the end
  // Where the end-of-input mark stands in catch_line, or -1: a byte 255 of the text is an
  // ordinary character, not the end of the input.
  int16_t end_mark = -1;
  // The last line taken from the shell's text stopped at the buffer size: the rest of the
  // text belongs to the same line and is read without waiting.
  bool line_split = false;
  // The whole current input line across buffer fills (its tail when very long), so that a
  // statement or function on a long line keeps all of its source text.
  std::string line_text;
  bool line_open = false;  // the last fill did not end the line
  char errbuff[Err_Ring];
  int16_t in_err = 0;
  flag errfull = 0;
  FILE* record = nullptr;
  int record_error = 0;    // why a write to the transcript failed, until the driver asks
  bool file_poll = false;  // the interrupt is polled while a file is read
};
extern Scanner_State scanner;

// The input the character source reads from the host: the line the host handed over and
// where reading stands in it, the state of the statement being read, and the console's
// run flags that the host's prompt and input wait depend on.
constexpr int Input_Size = 512;
struct Source_State {
  char StringToBeExecuted[Input_Size];
  int16_t pos = 0;
  flag new_data = 0;  // the host has handed over a line not yet taken
  flag Including = 0;
  flag DelayAfterIncluding = 0;
  flag inside = 0;   // within a statement: the rest of it is read before anything runs
  flag reading = 0;  // a read or readf waits for its data
  flag silent = 0;   // a loaded file is not echoed
  flag silent_running = 0;
  flag CodeIsExecuting = 0;
  flag CodeIsWaiting = 0;
  int16_t StatementCount = 0;
  const char* last_prompt = ">";
  // The host's input moved on to another file (or to the console): the text handed over
  // next is not the rest of the line before it.
  flag file_ended = 0;
  flag held = 0;  // the text handed over waits for the next fill, whatever is abandoned
  flag file_start = 1;  // the next fill starts a file: a byte-order mark goes
  flag skip_rest = 0;   // the rest of a script's "#!" line goes
  flag queued_clear = 0;  // the next text is the queued "!clear": no line of the file
  std::string after_clear;  // a held text, which waits behind the queued "!clear"
  // The name of the file the host reads ("" for the console or one not named) and of the
  // one that ended last; the line and first token of the statement being read.
  std::string file_name;
  std::string ended_name;
  int32_t stmt_line = 0;
  std::string stmt_file;  // the file the statement is read from, "" when typed
  std::string stmt_word;
};
extern Source_State source;

// Queues the "!clear" line that ends a syntax error's recovery; a held text (the next
// file's first line) waits behind it.
void Queue_Clear();
// The host's input file ended (Note_File_End); the text it hands over next comes from the
// file named name, "" for the console (Note_File_Name).
void Note_File_End();
void Note_File_Name(const char* name);
// "FILE:LINE:" for the statement being read when it comes from a file, else "".
const char* Statement_Place();

// The next character of the current line, -1 at end of input.
int catch_char();
int immediate_char();
// Discards characters through the end of the current line; after an interrupt taken while
// a file was read, leaves that file first (a data file, or every include).
void reset_line();
// Writes the error ring (the input most recently read); Clear empties it and forgets
// the parser's state of the function being read.
void Show_Error();
void Clear();
// Forgets the line buffer and any shell text not yet read.
void Reset_Source();
// The current input line as read so far, from its start (the line buffer holds only the
// last 200 characters of a longer line).
const std::string& Current_Line_Text();
// Makes text the current line (for tests that feed lines without the character source).
void Set_Line_Text(const char* text);

// Parser hooks the character source calls.
void Source_Flush();
void Clear_Func_State();
