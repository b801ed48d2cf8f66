// SPDX-License-Identifier: GPL-3.0-or-later
// The data layer's public header: the store (store.h) and the value constructors, each
// defined beside the values it makes: integers in mp.cpp (the small ones here, inline),
// tuples and tuple trees in mc_tree.cpp, sets and hash trees in mc_htree.cpp, the plain
// values in values.cpp.
#pragma once

#include <cstdint>
#include <cstdio>

#include "../common/block.h"
#include "store.h"

// Constructors.
IPtr New_Big(int32_t x);
// An Integer block for v, or a Bignum past the small integers' 15 bits. Inline: the
// small case is the allocator's inline path and one store; the machine loop's hottest
// steps take it inline always (Integer_Inline).
[[gnu::always_inline]] inline IPtr Integer_Inline(int32_t v) {
  if (v < -16383 || v > 16383) [[unlikely]]
    return New_Big(v);
  IPtr p = New_Block(Integer, 0);
  B(p)->integer.integer_value = static_cast<C_Int>(v);
  return p;
}
inline IPtr New_Integer(int32_t v) { return Integer_Inline(v); }
IPtr New_Boolean(int flag);
IPtr New_Real(double x);
IPtr New_String(const char* s);
IPtr New_String_N(const char* s, int32_t n);
IPtr New_File(FILE* stream, char mode);
IPtr New_Tuple(IPtr c, int32_t origin);
IPtr New_Set(IPtr e);
// A set of the hash tree tree, as it stands (a root that is a bin stays one).
IPtr Wrap_Set(IPtr tree);
IPtr New_Tree(IPtr left, IPtr right);
IPtr New_HTree(IPtr left, IPtr right);
IPtr New_List(IPtr info, IPtr next);
// A label for the code element L (Label blocks are never changed once made).
IPtr New_Label(IPtr L);
void mcPLabel(IPtr L);
