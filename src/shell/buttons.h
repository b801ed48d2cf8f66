// SPDX-License-Identifier: GPL-3.0-or-later
// The button table: every button the bar can hold, by index, with its text and the menu
// command it gives; and the default bar. The window makes the bar from it, the customise
// dialog lists it, the command dispatcher follows it.
#pragma once

#include <vector>

// The button of index i has the command id 900 + i.
constexpr int Num_Menu_Buttons = 28;
constexpr int First_Button_Id = 900;

// The default button row: Open, Save, Print, Run, Interrupt, Undo, Cut, Copy, Paste, Exit.
extern const std::vector<int> Default_Buttons;

// The text of the button of index i ("" outside the table).
const char* Menu_Button_Text(int index);
// The menu command of the button with this id: 0 for the buttons that are no menu
// command (!clear, !include) and for ids outside the table.
int Menu_Button_Command(int id);
