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

// What a host tells the driver, instead of writing its variables.
// The console start-up: the program's path, the files named on the command line, and the
// console input that follows them.
void Set_Arguments(const char* program, int count, char** files, FILE* console);
// The input that follows (a start-up file) runs silently, as a loaded file does.
void Set_Loading();
// Hands over the next piece of an input line (wait_input): as much of text as the input
// buffer takes; returns how many characters it took.
size_t Take_Input(const char* text, size_t n);
// Whether the driver waits for the data of a read, or for the rest of a statement.
bool Reading_Data();
bool Inside_Statement();
