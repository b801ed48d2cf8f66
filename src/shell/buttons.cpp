// SPDX-License-Identifier: GPL-3.0-or-later
// The button table and the default bar.
#include "buttons.h"

#include <iterator>

const std::vector<int> Default_Buttons = {901, 903, 905, 907, 908, 910, 911, 912, 913, 909};

namespace {

// The text of each button and the menu command it becomes, in the order of their ids.
constexpr struct {
  const char* text;
  int command;
} Buttons[] = {
    {"New", 101},           {"Open", 102},        {"Close", 103},     {"Save", 104},
    {"Save As", 105},       {"Print", 106},       {"DOS", 111},       {"Run", 107},
    {"Interrupt", 108},     {"Exit", 109},        {"Undo", 201},      {"Cut", 202},
    {"Copy", 203},          {"Paste", 204},       {"Find", 206},      {"Replace", 207},
    {"Deprompt", 208},      {"Font", 301},        {"Record", 302},    {"Timing", 303},
    {"Info", 306},          {"Cascade", 401},     {"Tile Hor.", 403}, {"Tile Vert.", 402},
    {"Help Contents", 501}, {"Help Search", 502}, {"!clear", 0},      {"!include", 0},
};
static_assert(std::size(Buttons) == Num_Menu_Buttons, "a button for every index");

}  // namespace

const char* Menu_Button_Text(int index) {
  return index >= 0 && index < Num_Menu_Buttons ? Buttons[index].text : "";
}

int Menu_Button_Command(int id) {
  int index = id - First_Button_Id;
  return index >= 0 && index < Num_Menu_Buttons ? Buttons[index].command : 0;
}
