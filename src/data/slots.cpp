// SPDX-License-Identifier: GPL-3.0-or-later
// The operand stack as the store's temporary slots: the overflow report behind every
// checked push, and emptying the stack. Push, Push_Slot and Slot_Frame are inline in
// store.h; slots above Top are never roots.
#include "../common/errors.h"
#include "../common/stack.h"
#include "store.h"

void Stack_Overflow() { Report("Error", "Stack Overflow"); }

void mcMkEmpty() { stack.Top = stack.AStack; }
