// SPDX-License-Identifier: GPL-3.0-or-later
// The single-step debugger, entered at every source-line marker while single_step is 1.
#pragma once

// Called after each Source element; stops and prompts when the level allows.
void Single_Step_Check();
