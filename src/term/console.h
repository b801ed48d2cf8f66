// The terminal's line editor: GNU readline with a history kept across sessions and Tab
// completion of the language's words; without readline, a plain prompt and read.
#pragma once

#include <string>

enum class Got { Line, End, Interrupt };

// Sets up the editor for an interactive session and loads the history.
void Console_Open();
// Reads one line after prompt, without its newline (a paste may hold several lines).
// Interrupt: Ctrl-C was typed; the line typed so far is dropped.
Got Console_Read(const char* prompt, std::string* line);
// Keeps a line in the history (not an empty one, nor a repeat of the last).
void Console_Remember(const std::string& line);
// Cuts the history file to its limit (at exit).
void Console_Close();
