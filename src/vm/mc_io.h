// The value printer: the line-breaking output buffer and the printed form of values.
#pragma once

#include <cstdio>

#include "../common/block.h"

extern int16_t out_col, depth, Max_Out_Line, r_prec, setrandom;

void show(const char* text, FILE* f);
void mcFlush(FILE* f);
void mcPrint(IPtr v, FILE* f, int verbose);
