// Source capture of the parser: the source lines of parsed statements and functions.
#include "../common/globals.h"
#include "scanner.h"

void Source_Flush() {}
void Clear_Func_State() { Func_List = Nil; }
