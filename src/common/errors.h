// Error reports: Show_Line, then "\n!%s: %s\n", then the jump to the recovery point
// (throw Recovery). Also the console output routines the reports rely on. Low in the
// layers so that every module can report; values are printed through the printer hooks.
#pragma once

#include <cstdio>

#include "block.h"

// Ends the run with status 1 when that was asked for and a report has been made.
void Stop_If_Reported();
// Prints the source line of the running statement, "\n*** %s", when there is one.
void Show_Line();
// Show_Line, then "\n!%s: %s\n", then the jump to the recovery point.
[[noreturn]] void Report(const char* category, const char* message);
// The same without the jump (warnings).
void Warn(const char* category, const char* message);
// Writes io_temp to the console (mcEputs) or to a file (mcEfputs).
void mcEputs();
void mcEfputs(FILE* f);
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
