// The records of the interpreter-wide state declared in globals.h.
#include "globals.h"

Machine_State machine;
Parser_State parser;
Printer_State printer;
Switches_State switches;
Driver_State driver;
