// SPDX-License-Identifier: GPL-3.0-or-later
// The input readers of the read and readf statements, which the machine reaches through
// the hooks (read_value, readf_item, end_read).
#pragma once

#include <cstdint>
#include <cstdio>

#include "../common/block.h"

// One read item: an expression from f (null: the console) with the file's lookahead
// *last, parsed and run; its value is left on the stack.
void Read_Value(FILE* f, int16_t* last);
// One readf item from f (null: the console) into target; returns the file's lookahead.
int Read_Item(IPtr target, IPtr format, FILE* f, int last);
// Whether the input of the items since the last call ended; forgets it. A readf statement
// counts as a statement of the console line.
bool End_Read(bool formatted);
