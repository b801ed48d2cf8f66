// SPDX-License-Identifier: GPL-3.0-or-later
// Error reports: Show_Line, then "\n!%s: %s\n", then the jump to the recovery point
// (throw Recovery). Also the console output routines the reports rely on. Low in the
// layers so that every module can report; values are printed through the printer hooks.
#pragma once

#include <cstdio>
#include <string>

#include "block.h"

// The recovery point: every report that abandons the input throws this; only the
// driver (and the places that nest it) catch it. An error also sets report.failed;
// on_int jumps with error false, dropping input without one (a directive line, clear,
// an interrupt).
struct Recovery {};
[[noreturn]] void Jump_Err_Ret(bool error = true);

// The reports' state: the message buffer of every report and trace text, whether the
// console's output ended a line, and what was reported since the driver last asked.
constexpr int IO_Temp_Size = 210;
struct Report_State {
  char io_temp[IO_Temp_Size];
  flag last_nl = 1;
  flag reported = 0;          // an error, warning or syntax error has been reported
  flag failed = 0;            // an error or syntax error has dropped a statement
  flag stop_on_error = 0;     // the first report ends the run with status 1
  bool at_line_start = true;  // the console output last written ended a line
};
extern Report_State report;

// A message of the driver's own was reported (it ends the run under stop_on_error).
void Note_Report();
// A syntax error was reported: it dropped its statement.
void Note_Syntax_Error();
// A failure was reported that dropped nothing (a write that failed).
void Note_Failure();
// Whether a report (an error) was made since the last call.
bool Take_Reported_Flag();
bool Take_Failed_Flag();
// From now on the first report ends the run with exit status 1.
void Stop_On_Error();
// The console's echo ended a line, or not.
void Set_Line_Ended(bool ended);

// Ends the run with status 1 when that was asked for and a report has been made.
void Stop_If_Reported();
// Prints "\nFILE:LINE:" for a statement read from a file; nothing for typed input.
void Show_Place();
// Prints the source line of the running statement, "\n*** %s", when there is one.
void Show_Line();
// Show_Line, then "\n!%s: %s\n", then the jump to the recovery point.
[[noreturn]] void Report(const char* category, const char* message);
// The error "Cannot write to 'NAME': REASON" of a write or close that failed with the
// error number given.
[[noreturn]] void Write_Failed(const char* name, int error);
// The text of that message.
std::string Write_Failed_Text(const char* name, int error);
// The same without the jump (warnings).
void Warn(const char* category, const char* message);
// Writes io_temp to the console (mcEputs) or to a file (mcEfputs).
void mcEputs();
void mcEfputs(FILE* f);
// Writes n characters as mcEfputs does, through io_temp in pieces that fit it.
void mcEfwrite(const char* text, size_t n, FILE* f);
// printf into io_temp, then mcEputs; a text too long for io_temp is written whole.
void mcEprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Value reports: the message, then the offending values, then the jump.
// BAD_ARGS takes 0 as left when the operator has no left operand.
[[noreturn]] void BAD_FORMAT(IPtr f, IPtr x);
[[noreturn]] void BAD_ARGS(const char* s, IPtr left, IPtr right);
[[noreturn]] void BAD_VAL(const char* s, IPtr val);
[[noreturn]] void BAD_REF(const char* s, IPtr ref);
[[noreturn]] void BAD_SLICE(const char* s, IPtr fn, IPtr low, IPtr high);
[[noreturn]] void BAD_SMAP(const char* s, IPtr fn, IPtr idx);
[[noreturn]] void BAD_MMAP(const char* s, IPtr fn, IPtr idx);
[[noreturn]] void BAD_MAP(const char* s, IPtr fn, IPtr sel);
void New_Line();

// Console output through the host.
void mcPutString(const char* s);
void mcputc(int ch);
// Whether the console output last written ended a line.
bool Output_At_Line_Start();
