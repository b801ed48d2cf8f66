// SPDX-License-Identifier: GPL-3.0-or-later
// Token numbers shared by the scanner, the parser and the syntax-tree kinds, as TK_
// constants made from the one list (common/tree_kinds.h). Numbers below 256 are the
// character itself; the tree kinds reuse these numbers.
#pragma once

#include "../common/tree_kinds.h"

#define TAVRO_TOKEN_CONSTANT(name, number, text, role) constexpr int TK_##name = number;
TAVRO_SYNTAX_KINDS(TAVRO_TOKEN_CONSTANT)
#undef TAVRO_TOKEN_CONSTANT
