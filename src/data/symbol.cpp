// The identifier table: names, their numbers and the bindings of global identifiers.
#include "symbol.h"

#include "manager.h"

void Mark_Globals() {}
