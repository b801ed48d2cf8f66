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

// The host's waits in the core.
bool Console_Wait_Input();
void Console_Poll();
