// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop shell's state: the one definition of each of its records. Only the shell's
// own files write them; the core's records are reached through the core's owners.
#include "shell_state.h"

Shell_State shell;
Find_State find_state;
Help_State help;
