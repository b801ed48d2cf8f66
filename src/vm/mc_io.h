// The value printer: the line-breaking output buffer, the printed form of values and
// formatted printing. Output to stdout goes to the console through mcputc.
#pragma once

#include <cstdint>
#include <cstdio>

#include "../common/block.h"

// The printer's state is the printer record (common/globals.h); switches.setrandom: 1
// prints sets in random order, 0 sorted.

// Appends text to the line buffer, breaking lines at the shallowest nesting level.
void show(const char* text, FILE* f);
// Ends the current output: the buffered line, ";" and a newline.
void mcFlush(FILE* f);
// Appends the printed form of v; verbose 0 gives the brief forms of collections.
void mcPrint(IPtr v, FILE* f, int verbose);
// The elements of a tuple tree, hash tree or List separated by ", ".
void Seq_Print(IPtr c, FILE* f, int ordered, int verbose);
// A set printed sorted at every level (through PrintCopy).
void mcPrintOrdered(IPtr v, FILE* f, int verbose);
// Formatted printing of one value (printf): format an Integer, Real, OM or Tuple.
void mcPrintF(IPtr x, IPtr format, FILE* f);
// Sets the maximum line length (10 ... 200) and returns the previous one.
int16_t mcSetMaxLine(int32_t n);
