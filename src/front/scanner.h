// The scanner's character source, input-file stack and token interface.
#pragma once

#include <cstdint>
#include <cstdio>

#include "../common/globals.h"

// Character source (raw input).
constexpr int Err_Ring = 200;
extern char catch_line[201];
extern int16_t c_next, c_len;
extern char last_caught;
extern char errbuff[Err_Ring];
extern int16_t in_err;
extern flag errfull;
extern FILE* record;
int catch_char();
int immediate_char();

// Input-file stack.
extern FILE* yyin;
extern int16_t top, pushes;

// Parser hooks the character source calls.
void Source_Flush();
void Clear_Func_State();
