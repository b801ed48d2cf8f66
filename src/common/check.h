// SPDX-License-Identifier: GPL-3.0-or-later
// Internal invariants: a broken one stops the program naming the condition, module and line.
#pragma once

[[noreturn]] void Assert_Fail(const char* cond, const char* file, int line);
#define tv_assert(c) ((c) ? (void)0 : Assert_Fail(#c, __FILE__, __LINE__))
