// SPDX-License-Identifier: GPL-3.0-or-later
// The run loop: the console's lines handed to the driver one statement per cycle, the
// wait for input and the poll that the core calls through the host record.
#pragma once

#include <cstdint>

class Console;

// Runs the selection or the last line, or continues a run: 1 when the Run was taken.
int16_t RunTAVROCode(Console* edit);
void SendSelectedData(Console* edit);
int16_t GetNumStatements(const char* line);
void TrimPromptAndLeadingBlanks(char* line);
char* TrimTrailingBlanks(char* line);
void RemoveFirstChar(char* line);

// A cycle waits for a line and has not taken the one handed over yet.
bool Input_Awaited();
// Puts the next line typed ahead (or pasted) after the prompt, and runs it when it is
// whole: true when one ran.
bool Feed_Typeahead(Console* edit);

// The host's waits in the core, and the next line of a selection for a statement that
// goes on.
bool Console_Wait_Input();
void Console_Next_Line();
void Console_Poll();
