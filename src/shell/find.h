// SPDX-License-Identifier: GPL-3.0-or-later
// Find and replace in the console: the modeless dialog and the search it runs.
#pragma once

#include "shell_state.h"  // find_state, the texts and choices searched with

// Selects the next match: true when found; without one, "No match found" unless quiet.
// A replace searches from the selection's start, Find Next from its end.
bool Edit_OnFindNext(bool for_replace = false, bool quiet = false);
// Replaces the next match, or every match.
void Edit_OnFindReplace(bool all);
// Opens the Find dialog (0) or the Replace dialog (1).
void InitFindReplace(int replace);
