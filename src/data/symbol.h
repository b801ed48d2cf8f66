// The identifier table: names, their numbers and the bindings of global identifiers.
#pragma once

#include "../common/block.h"

// Marks the bindings of every global identifier (a collector root).
void Mark_Globals();
