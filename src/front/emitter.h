// SPDX-License-Identifier: GPL-3.0-or-later
// The code emitter: builds the chain of code, join, constant, label and source-line
// blocks that the machine runs. Jump targets are join blocks, never byte offsets.
// During generation PC is the emission cursor: (Working_Code, fill level).
#pragma once

#include <cstdint>

#include "../vm/instr.h"

constexpr int Max_Code = 250;  // fill level that forces a flush
constexpr int Gen_Mult = 2;    // an operand instruction may run past Max_Code by this much twice
constexpr int Code_Room = Max_Code + 2 * Gen_Mult;  // 254: hard bound of a code block

void Start_Code();
void Stop_Code();
void Flush_Code();
// Flushes and returns the join block where the next code begins: a valid jump target.
IPtr Make_Join();

// One opcode byte; flushes first when the buffer is nearly full.
void Emit(int op);
// The instruction of a binary operator's tree kind ("+" is 282 and so on).
void Emit_Op(int kind);
// PRef / Env_Extend with their identifier operand.
void Out_Ref(int16_t n);
void Out_Env(int16_t n);
// A raw operand word at the next even offset, never flushing (local tables, program
// declarations); the caller checks Code_Fill() against Max_Code itself.
void Out_Word(int16_t w);
int Code_Fill();

void Out_Const(IPtr v);
void Out_Integer(const char* text);
void Out_Real(double x);
void Out_String(const char* s);
void Out_SRC(IPtr src);
// Returns the Push_Label block so that a forward branch can be fixed later.
IPtr Out_Label(IPtr target);
void Fix_Label(IPtr label, IPtr target);
