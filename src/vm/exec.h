// The execution loop of the stack machine and its run state.
#pragma once

#include <cstdint>

#include "../common/globals.h"

constexpr int Stack_Limit = 970;  // slots in use at which a step is refused

// Runs the chain from PC until its ep_ptr is Nil; errors leave by the recovery throw.
void Execute();
