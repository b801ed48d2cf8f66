// SPDX-License-Identifier: GPL-3.0-or-later
// The switches and their table of directive words: the directives turn them on and off
// through Set_Switch, every layer reads them.
#include "switches.h"

#include <cstring>

#include "errors.h"

Switches_State switches;

namespace {

struct Switch {
  const char* word;
  int16_t Switches_State::*var;
};

constexpr Switch table[] = {
    {"setrandom", &Switches_State::setrandom},
    {"echo", &Switches_State::echo_mode},
    {"verbose", &Switches_State::verbose},
    {"trace", &Switches_State::trace_debug},
    {"source", &Switches_State::store_source},
    {"stack", &Switches_State::stack_dump},
    {"code", &Switches_State::instruction_printing},
    {"gc", &Switches_State::gc_debug},
    {"rational", &Switches_State::do_rational},
    {"step", &Switches_State::single_step},  // the single-step debugger
};

}  // namespace

const char* Switch_Word(int i) {
  constexpr int n = static_cast<int>(sizeof table / sizeof table[0]);
  return i >= 0 && i < n ? table[i].word : nullptr;
}

bool Set_Switch(const char* word, const char* arg) {
  for (const Switch& s : table) {
    if (strcmp(s.word, word)) continue;
    int16_t& var = switches.*s.var;
    if (!strcmp(arg, "on")) var = 1;
    else if (!strcmp(arg, "off")) var = 0;
    else mcEprintf("!value is %s\n", var ? "on" : "off");
    return true;
  }
  return false;
}
