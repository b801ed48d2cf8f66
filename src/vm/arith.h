// SPDX-License-Identifier: GPL-3.0-or-later
// Arithmetic on values: the dispatch of the binary and unary arithmetic operators over every
// pair of kinds, with promotions between integers, bignums, rationals and reals.
#pragma once

#include <cstdint>

#include "../common/block.h"

// 1: "/" on integers and negative integer powers give exact rationals; 0: reals.

// Rational arithmetic on Integer, Bignum or Rational operands; normalised results.
IPtr RatForce(IPtr a);
IPtr RatAdd(IPtr a, IPtr b);
IPtr RatSub(IPtr a, IPtr b);
IPtr RatTimes(IPtr a, IPtr b);
IPtr RatDiv(IPtr a, IPtr b);
// Sign (-1, 0, 1) of an Integer, Bignum or Rational.
int Rat_Sign(IPtr a);
// The list of i, i + step, ... while not past j (an empty list for a zero step).
IPtr RatCnt(IPtr i, IPtr j, IPtr step);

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
