// SPDX-License-Identifier: GPL-3.0-or-later
// The base of every IPtr (block.h); the store reserves the arena and sets it.
#include "block.h"

char* arena = nullptr;
