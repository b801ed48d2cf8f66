// SPDX-License-Identifier: GPL-3.0-or-later
// Ranges and iterator chains, shared by the iterator and the data instructions.
#pragma once

#include "../common/block.h"

// Stack lo hi (IC2) or lo nx hi (IC3): the prepared range list replaces lo.
void IC2();
void IC3();
// Every value of a prepared range, in order, as a List.
IPtr Range_Values(IPtr range);
// Iter_Next's common step, with the iterator on top and no label: the next value of a
// range of small integers into a plain variable that is not watched, outside the trace.
// False, with nothing done, where Iter_Next must do the work.
bool Int_Range_Step(IPtr it);
// The current value of one iterator target, and those of a whole chain (outermost first).
IPtr mcFetchVal(IPtr target);
IPtr mcIterLoad(IPtr chain);
