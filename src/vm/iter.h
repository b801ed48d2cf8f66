// SPDX-License-Identifier: GPL-3.0-or-later
// Ranges and iterator chains, shared by the iterator and the data instructions.
#pragma once

#include "../common/block.h"

// The kinds of iterators (i_kind): by the value walked and the request (plain, y = f(x),
// y = f{x}).
enum Iter_Types : int8_t {
  Plain_Iter = 1,
  Map_Iter,
  MMap_Iter,
  Count_Iter,
  String_Iter,
  Set_Iter,
  Tuple_Iter,
  String_Map_Iter,
  Set_Map_Iter,
  Tuple_Map_Iter,
  String_MMap_Iter,
  Set_MMap_Iter,
  Tuple_MMap_Iter,
};

// Stack lo hi (IC2) or lo nx hi (IC3): the prepared range list replaces lo.
void IC2();
void IC3();
// Every value of a prepared range, in order, as a List.
IPtr Range_Values(IPtr range);
// Iter_Next's common steps, with the iterator on top and no label, outside the trace: the
// next value of a range of small integers, or the next element of a set or component of a
// tuple, into a plain variable that is not watched. False, with nothing done but perhaps
// the walk's end found (which Iter_Next finds again), where Iter_Next must do the work.
// The kind is asked inline, so that other iterators lose no call.
bool Int_Range_Steps(IPtr it);
bool Walk_Steps(IPtr it);
inline bool Plain_Iter_Step(IPtr it) {
  switch (B(it)->iter.i_kind) {
    case Count_Iter: return Int_Range_Steps(it);
    case Set_Iter:
    case Tuple_Iter: return Walk_Steps(it);
    default: return false;
  }
}
// The current value of one iterator target, and those of a whole chain (outermost first).
IPtr mcFetchVal(IPtr target);
IPtr mcIterLoad(IPtr chain);
