// SPDX-License-Identifier: GPL-3.0-or-later
// The command dispatcher: every command of the menus and the buttons, by its id, and the
// menu commands that are the main window's own (the console's file, the information box,
// the font, the command interpreter, Exit).
#pragma once

#include <string>
#include <utility>
#include <vector>

void TAVROW_OnCommand(int id);
void NotYetImplemented(const char* caption);
// Exit: the program ends, after the question when the text has changed; inside a run the
// nested loop that waits ends it.
void Exit_Command();
// A command interpreter in a terminal window of its own.
void Command_Shell();
void Focus_Console();
// Commas between groups of three digits, from the right.
std::string StringToNumberWithCommas(const std::string& digits);
// The information box's fields: label and content, in order.
std::vector<std::pair<std::string, std::string>> Information_Fields();
// The file's text into the console, when it fits its limit (the failures in boxes):
// true when it was loaded.
bool Load_Console_File(const std::string& file);
// Runs the whole console text, as a selection of every line.
void Run_Console_Text();
// A file of the Recent Files menu into the console, after the question when the text has
// changed.
void Open_Recent(const std::string& file);
