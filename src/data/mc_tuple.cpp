// SPDX-License-Identifier: GPL-3.0-or-later
// Tuple-level operations: pairs and the statements that take the first or last component
// (or character) off a tuple or string held in a place.
#include "../common/errors.h"
#include "manager.h"
#include "micro.h"

IPtr mcTwo_Tuple(IPtr x, IPtr y) {
  Slot_Frame frame;
  IPtr* t = Push_Slot();
  *t = mcCat(x, y);
  IPtr r = New_Tuple(*t, store.def_orig);
  return r;
}

static int32_t Tuple_Len(IPtr v) {
  IPtr t = B(v)->tuple.tuple_value;
  return t == NilT ? 0 : mcTLen(t);
}

// The components lo ... hi of tuple v as a new tuple with v's origin.
static IPtr Sub_Tuple(IPtr v, int32_t lo, int32_t hi) {
  IPtr part = lo > hi ? NilT : mcTSlice(B(v)->tuple.tuple_value, lo, hi);
  return New_Tuple(part, B(v)->tuple.tuple_origin);
}

// Assigns to lhs, then to rhs; first_end selects fromb (1) or frome (0).
static void Take_End(IPtr lhs, IPtr rhs, int first_end, const char* op) {
  Slot_Frame frame;
  IPtr* v = Push_Slot();
  IPtr* x = Push_Slot();
  *v = mcVal(rhs);
  if (Kind(*v) == Tuple) {
    int32_t len = Tuple_Len(*v);
    if (!first_end && len == 0) {
      mcAssign(lhs, OM);
    } else {
      IPtr tree = B(*v)->tuple.tuple_value;
      *x = mcAccess(tree, first_end ? 0 : len - 1);
      mcAssign(lhs, *x);
      *x = first_end ? Sub_Tuple(*v, 1, len - 1) : Sub_Tuple(*v, 0, len - 2);
      mcAssign(rhs, *x);
    }
  } else if (Kind(*v) == String) {
    int32_t len = mcLen(*v);
    if (len == 0) {
      mcAssign(lhs, OM);
    } else {
      *x = first_end ? mcSSlice(*v, 1, 1) : mcSSlice(*v, len, len);
      mcAssign(lhs, *x);
      *x = first_end ? mcSSlice(*v, 2, len) : mcSSlice(*v, 1, len - 1);
      mcAssign(rhs, *x);
    }
  } else {
    BAD_ARGS(op, 0, *v);
  }
}

void mcFromb(IPtr lhs, IPtr rhs) { Take_End(lhs, rhs, 1, "fromb"); }
void mcFrome(IPtr lhs, IPtr rhs) { Take_End(lhs, rhs, 0, "frome"); }
