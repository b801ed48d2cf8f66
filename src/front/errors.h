// Error reports and the console output routines they rely on.
#pragma once

#include <cstdio>

#include "../common/block.h"

// Prints the source line of the running statement, "\n*** %s", when there is one.
void Show_Line();
// Show_Line, then "\n!%s: %s\n", then the jump to the recovery point.
[[noreturn]] void Report(const char* category, const char* message);
// The same without the jump (warnings).
void Warn(const char* category, const char* message);
// Writes io_temp to the console (mcEputs) or to a file (mcEfputs).
void mcEputs();
void mcEfputs(FILE* f);
void Show_Error();
void Clear();
void New_Line();

// Character-level input shared with the scanner.
void reset_line();

// Console output through the host.
void mcPutString(const char* s);
void mcputc(int ch);
