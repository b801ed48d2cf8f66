// SPDX-License-Identifier: GPL-3.0-or-later
// The printing order: a total order on printable values, and the sorted copies of sets
// (and plain copies of tuples) that the ordered printer shows.
#pragma once

#include <cstdint>

#include "../common/block.h"

int lt(IPtr a, IPtr b);
int lex(IPtr a, IPtr b);
void heapify(IPtr* base, int32_t first, int32_t stop);
void sort(IPtr* base, int32_t count);
// Sorts the entries of a Set_Array or Tuple_Array block in place.
void Sort_Array(IPtr arr);
IPtr PrintCopy(IPtr x);
