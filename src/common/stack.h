// SPDX-License-Identifier: GPL-3.0-or-later
// The value stack: AStack and Top. The machine's operands, the arguments of calls and
// every temporary slot a routine holds across an allocation live here, so every layer
// pushes and pops it (the store's slot frames, the handlers, the reports' traceback).
// Top points at the last slot in use; AStack[0] is never used. The collector marks every
// slot up to Top.
#pragma once

#include "block.h"

constexpr int AStack_Size = 1000;

struct Stack_State {
  IPtr AStack[AStack_Size];
  IPtr* Top = AStack;
  // Top when the last report jumped: slot frames give their slots back as the throw
  // unwinds, but the traceback shows the stack as the report found it.
  IPtr* Jump_Top = nullptr;
};
extern Stack_State stack;

// How deep the recursive walks of nested values and syntax trees may go before they report
// "Stack Overflow": bounds that the machine's own stack holds. A host whose stack is
// smaller (a browser's) lowers them at start-up.
struct Nesting_Limits {
  int data = 2000;   // data operations on nested values (equality, hashing, order, ...)
  int walk = 4000;   // the code generator's walks of syntax trees
  int print = 5000;  // the value printer (its line breaking stops deep nesting long before)
};
extern Nesting_Limits nesting_limits;
