// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the instruction handlers: operand slots, labels, watch marks and
// the data operations the handlers take from the value modules.
#pragma once

#include <cstdio>
#include <string>

#include "../common/stack.h"
#include "mc_io.h"

// The operand n slots below the top (0 = the top).
inline IPtr& Opnd(int n) { return stack.Top[-n]; }

// Jumps to the join that a Label value names.
void Jump_To(IPtr label);

// The watched-identifier mark of a value that carries one (sets, strings, tuples,
// function values, predefined functions); 0 for every other kind. Inline: every load and
// application asks.
inline int16_t Id_Watched(IPtr v) {
  Block* b = B(v);
  switch (b->header.kind) {
    case Set: return b->set.id_watched;
    case String: return b->str.id_watched;
    case Tuple: return b->tuple.id_watched;
    case Func: return b->close.id_watched;
    case Predef: return b->pd.id_watched;
    default: return 0;
  }
}
inline void Set_Id_Watched(IPtr v, int16_t i) {
  Block* b = B(v);
  switch (b->header.kind) {
    case Set: b->set.id_watched = i; break;
    case String: b->str.id_watched = i; break;
    case Tuple: b->tuple.id_watched = i; break;
    case Func: b->close.id_watched = i; break;
    case Predef: b->pd.id_watched = i; break;
    default: break;
  }
}

// Variables (op_ctrl.cpp): the trace line of an identifier, a new binding in front of
// Environment, and a watch's line "head value".
void Trace_Id(const char* what, int16_t i);
void Bind(int16_t i, IPtr v);
void Watch_Text(const std::string& head, IPtr v);

// The call of a function value (call.cpp): f and its argument in the two top slots. Returns 1 when
// the body has been entered, 0 when an override supplied the result (left in f's slot,
// argument popped).
int Call_Func();
// Return has taken return record r off the stack, leaving the call's environment env: a
// later call may use its block again, and the cells of its parameters where nothing can
// hold them.
void Give_Back_Record(IPtr r, IPtr env);
// Mk_Env of n (up to two) parameters i1, i2 and nothing else, bound to v1, v2 (which the
// arguments on top of the stack hold): cells given back are taken again where they fit.
void Bind_Call_Parameters(int n, int16_t i1, IPtr v1, int16_t i2, IPtr v2);

// Value operations of the data modules and the printer.
void mcAssign(IPtr lhs, IPtr rhs);
IPtr mcImages(IPtr f, IPtr i);
int mcEq(IPtr x, IPtr y);
int mcLt(IPtr a, IPtr b);
int mcIn_HTree(IPtr x, IPtr t);
int mcIn_Tree(IPtr x, IPtr t);
int mcSubset(IPtr a, IPtr b);
IPtr mcWith(IPtr i, IPtr s);
IPtr mcLess(IPtr i, IPtr s);
void mcFrom(IPtr lhs, IPtr rhs);
void mcFromb(IPtr lhs, IPtr rhs);
void mcFrome(IPtr lhs, IPtr rhs);
void mcPrintF(IPtr x, IPtr format, FILE* f);

// Small-integer value of an Integer operand.
inline bool Small(IPtr v) { return Kind(v) == Integer; }
