// SPDX-License-Identifier: GPL-3.0-or-later
// The instruction table's start-up step and the names of opcodes for listings and traces.
// The table itself is built from the instruction list at compile time (instr.h).
#include "../common/check.h"
#include "instr.h"

// The first step of start-up: the table is complete at compile time, so nothing is left
// to fill.
void Init_Operations() {}

void opBroken() { Assert_Fail("Is_Instruction(op)", __FILE__, __LINE__); }

const char* Inst_Name(int op) { return op >= 0 && op < Num_Instructions ? Inst_Map[op].Name : "?"; }
