// The records of the lowest layer: the value stack, the interrupt request, the reports'
// state (errors.h) and the switches.
#include "errors.h"
#include "interrupt.h"
#include "stack.h"
#include "switches.h"

Stack_State stack;
Interrupt_State interrupt_state;
Report_State report;
Switches_State switches;
