// SPDX-License-Identifier: GPL-3.0-or-later
// The value printer: the line-breaking output buffer, the printed form of values and
// formatted printing. Output to stdout goes to the console through mcputc.
#pragma once

#include <cstdint>
#include <cstdio>

#include "../common/block.h"

// The printer: the line buffer's state. switches.setrandom: 1 prints sets in random
// order, 0 sorted.
constexpr int Line_Buffer = 210;
struct Printer_State {
  char buffer[Line_Buffer + 8];  // the line being built
  int print_nesting = 0;         // depth of the value being printed
  int16_t out_col = 0;           // characters in the line buffer
  int16_t depth = 0;             // indentation of the current line
  int16_t Max_Out_Line = 75;     // 10 ... 200
  int16_t r_prec = 3;            // digits after the point of reals (negative: exponent notation)
};
extern Printer_State printer;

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
// Sets the digits after the point of reals (negative: exponent notation) and returns the
// previous setting.
int16_t mcSetPrecision(int16_t n);
// Forgets the half-built output line (an abandoned input unit).
void mcDropLine();
