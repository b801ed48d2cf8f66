// SPDX-License-Identifier: GPL-3.0-or-later
// The switches: the on/off settings the directives turn on and off and every layer reads
// (tracing, listing, echo, the collector's statistics, the printed order of sets, ...).
// The directives' table of switch words names these fields.
#pragma once

#include <cstdint>

#include "block.h"

struct Switches_State {
  flag stack_dump = 1;
  int16_t trace_debug = 0;  // instruction trace
  flag echo_mode = 0;
  int16_t verbose = 0;
  int16_t gc_debug = 0;  // the collector's statistics
  int16_t do_rational = 0;
  int16_t setrandom = 1;          // 1 prints sets in random order, 0 sorted
  int16_t store_source = 1;       // keep the source text of statements
  flag instruction_printing = 0;  // listing of the emitted code
  flag single_step = 0;           // the single-step debugger
};
extern Switches_State switches;

// The directive words of the on/off switches, in the order they are listed; nullptr past
// the end.
const char* Switch_Word(int i);
// The switch directive "word arg": "on" or "off" sets the switch, any other argument
// prints its value ("!value is on"). False when word names no switch.
bool Set_Switch(const char* word, const char* arg);
