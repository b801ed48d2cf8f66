// Arithmetic on values: the dispatch of the binary and unary arithmetic operators over every
// pair of kinds, with promotions between integers, bignums, rationals and reals.
#pragma once

#include "../common/block.h"

// Value-level entry points. The operands must be protected by the caller (stack slots);
// each returns a new value or reports an error (never returns on error).
IPtr Arith_Plus(IPtr a, IPtr b);
IPtr Arith_Minus(IPtr a, IPtr b);
IPtr Arith_Times(IPtr a, IPtr b);
IPtr Arith_Slash(IPtr a, IPtr b);
IPtr Arith_Div(IPtr a, IPtr b);
IPtr Arith_Mod(IPtr a, IPtr b);
IPtr Arith_Exp(IPtr a, IPtr b);
IPtr Arith_Negate(IPtr a);

// Instruction handlers on the operand stack: the right operand is *Top, the left *(Top-1)
// (the single operand of opNegate is *Top). The result replaces the left operand.
void opPlus();
void opMinus();
void opTimes();
void opSlash();
void opDiv();
void opMod();
void opExp();
void opNegate();
