// The read-execute driver and the console start-up helpers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

void Init_TAVRO();
void Execute_TAVRO_Line();
void ReadExecute(const char* new_prompt, int expr_only, FILE* f, int16_t* last);
FILE* next_file();
FILE* open_init(const char* base);
void no_prompt(int b);
[[noreturn]] void do_exit(int status);
// The text of the "Calculation Finished" box for an elapsed time in milliseconds.
std::string Elapsed_Text(long ms);
