// SPDX-License-Identifier: GPL-3.0-or-later
// The records of the lowest layer: the value stack, the interrupt request, the reports'
// state (errors.h).
#include "errors.h"
#include "interrupt.h"
#include "stack.h"

Stack_State stack;
Nesting_Limits nesting_limits;
Interrupt_State interrupt_state;
Report_State report;
