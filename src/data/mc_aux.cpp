// SPDX-License-Identifier: GPL-3.0-or-later
// Places: rebuilding a value along a chain of selectors (selector assignment), reading the
// current value of a place, string slices, and the removal of iterator bindings.
// Selectors: 1 single selection t(i), s(i), f(x); 2 image set f{x}; 3 slice t(i..j), s(i..j).
#include <cstring>

#include "../common/check.h"
#include "../common/errors.h"
#include "manager.h"
#include "micro.h"
#include "mp.h"
#include "symbol.h"

namespace {

// An assignment recurses down the selector chain: mcModify picks a helper by the kind of the value
// and of the first selector, the helper takes out the selected part, hands it back to mcModify
// with the rest of the chain, and builds a new container around the result. An empty chain ends
// the recursion with the new value itself. Reading needs no rebuilding, so mcVal walks the same
// chain in a loop through Select. Helpers that make several values keep them in slots of a
// Slot_Frame while they call on.
constexpr int Sel_Single = 1, Sel_Image = 2, Sel_Slice = 3;

int Sel_Kind(IPtr s) { return B(s)->sel.sel_is; }
IPtr Sel_At(IPtr s) { return B(s)->sel.at_index; }
IPtr Sel_To(IPtr s) { return B(s)->sel.to_index; }
IPtr Sel_Next(IPtr s) { return B(s)->sel.sel_next; }

// An index or bound as a number; false when it is none.
bool Index(IPtr x, int64_t* v) {
  int32_t i;
  if (!mpToInt(x, &i)) return false;
  *v = i;
  // The value is widened to 64 bits, so later steps such as to + 1 or at - origin cannot overflow.
  return true;
}

int32_t Tree_Len(IPtr t) { return t == NilT ? 0 : mcTLen(t); }


// Bounds of a selection on a string or tuple, in language positions.
struct Bounds {
  // Both ends are inclusive; an empty range has to == at - 1.
  int64_t at, to;
};

// String positions count from 1; false for a bad index.
bool String_Bounds(IPtr s, int32_t len, Bounds* b) {
  if (Sel_Kind(s) != Sel_Single) {
    if (!mcSlice_Bounds(Sel_At(s), Sel_To(s), 1, len, &b->at, &b->to)) return false;
  } else if (Sel_At(s) == Nil) {
    // A single selection without an index means position 1, which the check below refuses for an
    // empty string.
    b->at = b->to = 1;
  } else {
    if (!Index(Sel_At(s), &b->at)) return false;
    b->to = b->at;
  }
  // For length 5, 3..2 passes as the empty slice before position 3 and 6..5 as the one at the end,
  // but 4..2 is reversed and 4..6 runs past the end.
  return !(b->to + 1 < b->at || b->at < 1 || b->to > len);
}

// Tuple slice bounds; an assigned slice may be empty but not reversed.
bool Slice_Bounds(IPtr s, int32_t origin, int32_t len, Bounds* b) {
  // Unlike String_Bounds, this does not check the upper bound against len.
  return mcSlice_Bounds(Sel_At(s), Sel_To(s), origin, len, &b->at, &b->to) && b->to + 1 >= b->at;
}

// The one element of a hash tree of size one, else 0.
IPtr Only_Element(IPtr t) {
  // No element and several elements both give 0, so callers cannot tell the two apart.
  if (t == NilHT || mcHLen(t) != 1) return 0;
  Elem_Walk w(t);
  IPtr e;
  return w.Next(&e) ? e : 0;
}

// Cuts the string in three and joins it again around the changed middle. With "abcde", positions
// 2..3 and "XYZ", the parts "a", "bc", "de" become "aXYZde", so the length may change, even for a
// single position. Further selectors count within the middle part.
IPtr Modify_String(IPtr val, IPtr s, IPtr new_val) {
  int32_t len = mcLen(val);
  Bounds b;
  if (!String_Bounds(s, len, &b)) BAD_MAP(nullptr, val, s);
  int32_t at = static_cast<int32_t>(b.at), to = static_cast<int32_t>(b.to);
  Slot_Frame frame;
  IPtr* front = Push_Slot();
  IPtr* mid = Push_Slot();
  IPtr* tail = Push_Slot();
  *front = mcSSlice(val, 1, at - 1);
  *mid = mcSSlice(val, at, to);
  *tail = mcSSlice(val, to + 1, len);
  *mid = mcModify(*mid, Sel_Next(s), new_val);
  if (Kind(*mid) != String) Report("Error", "RHS in string slice assignment must be string");
  *mid = mcStr_Concat(*front, *mid);
  IPtr r = mcStr_Concat(*mid, *tail);
  return r;
}

// The tree index of the component selector s picks from tuple val.
static int32_t Component_Index(IPtr val, IPtr s) {
  int32_t o = B(val)->tuple.tuple_origin;
  int64_t at;
  // Tree indices start at 0: with origin 1, index 3 gives 2. The difference is tested in 64 bits
  // because a negative origin can push it past the int32_t range.
  if (!Index(Sel_At(s), &at) || at < o || at - o > 0x7FFFFFFF) BAD_MAP(nullptr, val, s);
  return static_cast<int32_t>(at - o);
}

IPtr Modify_Component(IPtr val, IPtr s, IPtr new_val) {
  int32_t o = B(val)->tuple.tuple_origin;
  int32_t i = Component_Index(val, s);
  Slot_Frame frame;
  IPtr* x = Push_Slot();
  *x = mcAccess(B(val)->tuple.tuple_value, i);
  *x = mcModify(*x, Sel_Next(s), new_val);
  *x = mcUpdate(B(val)->tuple.tuple_value, i, *x);
  IPtr r = New_Tuple(*x, o);
  return r;
}

// With origin 1, [10, 20, 30, 40] and slice 2..3, the tree bounds are 1..2, the front is 0..0 and
// the tail 3..3; assigning [7] gives [10, 7, 40]. The middle is wrapped with the same origin, so
// further selectors number it from the origin again.
IPtr Modify_Slice(IPtr val, IPtr s, IPtr new_val) {
  int32_t o = B(val)->tuple.tuple_origin;
  IPtr t = B(val)->tuple.tuple_value;
  int32_t len = Tree_Len(t);
  Bounds b;
  if (!Slice_Bounds(s, o, len, &b)) BAD_MAP(nullptr, val, s);
  int64_t at = b.at - o, to = b.to - o;
  Slot_Frame frame;
  IPtr* front = Push_Slot();
  IPtr* mid = Push_Slot();
  IPtr* tail = Push_Slot();
  *front = mcTSlice_Cut(t, 0, at - 1);
  *mid = mcTSlice_Cut(t, at, to);
  *tail = mcTSlice_Cut(t, to + 1, static_cast<int64_t>(len) - 1);
  *mid = New_Tuple(*mid, o);
  *mid = mcModify(*mid, Sel_Next(s), new_val);
  // Only the tree of the new tuple is used below; its own origin is dropped in favour of o.
  if (Kind(*mid) != Tuple) Report("Error", "RHS in tuple slice assignment must be tuple");
  *mid = mcCat(B(*mid)->tuple.tuple_value, *tail);
  *mid = mcCat(*front, *mid);
  IPtr r = New_Tuple(*mid, o);
  return r;
}

IPtr Modify_Image(IPtr val, IPtr s, IPtr new_val) {
  IPtr x = Sel_At(s);
  Slot_Frame frame;
  IPtr* y = Push_Slot();
  IPtr* ans = Push_Slot();
  *y = new_val;
  // With more selectors the old image is itself changed, so there must be exactly one; no image
  // fails here just as several do.
  if (Sel_Next(s) != Nil) {
    *ans = mcImages(B(val)->set.set_value, x);
    IPtr one = Only_Element(*ans);
    if (!one) BAD_MAP("Multiple images", val, s);
    *y = mcModify(one, Sel_Next(s), new_val);
  }
  *ans = mcDel_Image(B(val)->set.set_value, x);
  // The old pairs of x are already gone, so an undefined value simply leaves x out of the map, and
  // any other value becomes its single image.
  if (Kind(*y) != Undef) {
    *y = mcTwo_Tuple(x, *y);
    *ans = mcHWith(*y, *ans);
  }
  IPtr r = Wrap_Set(*ans);
  return r;
}

// Replaces all images of x: {[1,2], [1,3], [4,5]} with {7, 8} assigned to the image set of 1
// becomes {[4,5], [1,7], [1,8]}. Deeper selectors work on the image set as a whole, so unlike
// Modify_Image this needs no single image.
IPtr Modify_Image_Set(IPtr val, IPtr s, IPtr new_val) {
  IPtr x = Sel_At(s);
  Slot_Frame frame;
  IPtr* z = Push_Slot();
  IPtr* ans = Push_Slot();
  IPtr* pair = Push_Slot();
  *z = new_val;
  if (Sel_Next(s) != Nil) {
    *z = mcImages(B(val)->set.set_value, x);
    *z = Wrap_Set(*z);
    *z = mcModify(*z, Sel_Next(s), new_val);
  }
  *ans = mcDel_Image(B(val)->set.set_value, x);
  // An undefined value leaves x without images, the same outcome as an empty set.
  if (Kind(*z) != Undef) {
    if (Kind(*z) != Set) Report("Error", "RHS in mmap assignment must be set");
    Own_Tree tree{ans};  // the first pair copies the path, the others go in in place
    Elem_Walk w(B(*z)->set.set_value);
    IPtr e;
    while (w.Next(&e)) {
      *pair = mcTwo_Tuple(x, e);
      mcOwn_With(tree, *pair);
    }
  }
  IPtr r = Wrap_Set(*ans);
  return r;
}

// Builds a new Func block with the same closure fields and a changed tree of overriding pairs,
// leaving val as it was. An undefined new_val is not treated as a removal here: it is paired with
// x like any other value.
IPtr Modify_Func(IPtr val, IPtr s, IPtr new_val) {
  IPtr x = Sel_At(s);
  Slot_Frame frame;
  IPtr* f = Push_Slot();
  IPtr* ov = Push_Slot();
  *f = New_Block(Func, 0);
  B(*f)->close.cl_code = B(val)->close.cl_code;
  B(*f)->close.cl_env = B(val)->close.cl_env;
  B(*f)->close.cl_src = B(val)->close.cl_src;
  B(*f)->close.cl_cnt = B(val)->close.cl_cnt;
  if (Sel_Next(s) != Nil) Report("Error", "Only one level of selection allowed");
  // Nil marks a function without overrides; the tree operations take NilHT for empty instead.
  IPtr old = B(val)->close.cl_override;
  *ov = mcDel_Image(old == Nil ? NilHT : old, x);
  IPtr* pair = Push_Slot();
  *pair = mcTwo_Tuple(x, new_val);
  *ov = mcHWith(*pair, *ov);
  B(*f)->close.cl_override = *ov;
  Hold(*ov);
  IPtr r = *f;
  return r;
}

}  // namespace

IPtr mcModify(IPtr val, IPtr sels, IPtr new_val) {
  if (sels == Nil) return new_val;
  // The helpers call back into this function once per selector, so nesting grows with the length
  // of the chain.
  Depth_Guard guard;
  int sel = Sel_Kind(sels);
  switch (Kind(val)) {
    case String:
      if (sel == Sel_Single || sel == Sel_Slice) return Modify_String(val, sels, new_val);
      break;
    case Tuple:
      if (sel == Sel_Single) return Modify_Component(val, sels, new_val);
      if (sel == Sel_Slice) return Modify_Slice(val, sels, new_val);
      break;
    case Set:
      if (sel == Sel_Single) return Modify_Image(val, sels, new_val);
      if (sel == Sel_Image) return Modify_Image_Set(val, sels, new_val);
      break;
    case Func:
      if (sel == Sel_Single) return Modify_Func(val, sels, new_val);
      break;
    default: break;
  }
  BAD_MAP("in LHS of assignment", val, sels);
}

IPtr mcModify_Var(IPtr val, IPtr sels, IPtr new_val) {
  int k = Kind(val);
  if (sels == Nil || (k != Tuple && k != Set) || Sel_Kind(sels) != Sel_Single)
    return mcModify(val, sels, new_val);
  // The block may be changed in place only on the last selector and while it is held once, since
  // no other holder can then see the change. When the in-place update returns false, control falls
  // through to the copying path.
  if (Sel_Next(sels) == Nil && Holders(val) == Held_Once &&
      (k == Tuple ? mcUpdate_Held(val, Component_Index(val, sels), new_val)
                  : mcImage_Held(val, Sel_At(sels), new_val)))
    return val;
  // A new tuple or set, which the variable alone will hold.
  IPtr r = mcModify(val, sels, new_val);
  // An empty chain was sent off at the top, so r is a block newly made by New_Tuple or Wrap_Set
  // and not new_val, which others might hold. The mark lets the next assignment try the in-place
  // path.
  Set_Holders(r, Held_Once);
  return r;
}

// One selector applied to the value of place r.
static IPtr Select(IPtr ans, IPtr s, IPtr r) {
  int sel = Sel_Kind(s);
  switch (Kind(ans)) {
    case String:
      if (sel == Sel_Single || sel == Sel_Slice) {
        Bounds b;
        if (!String_Bounds(s, mcLen(ans), &b)) BAD_REF(nullptr, r);
        return mcSSlice(ans, static_cast<int32_t>(b.at), static_cast<int32_t>(b.to));
      }
      break;
    case Tuple: {
      int32_t o = B(ans)->tuple.tuple_origin;
      IPtr t = B(ans)->tuple.tuple_value;
      if (sel == Sel_Single) {
        int64_t at;
        if (!Index(Sel_At(s), &at) || at < o) BAD_REF(nullptr, r);
        // An index below the origin is an error, but one too large for a tree index just reads as
        // undefined.
        return at - o > 0x7FFFFFFF ? OM : mcAccess(t, static_cast<int32_t>(at - o));
      }
      if (sel == Sel_Slice) {
        Bounds b;
        if (!Slice_Bounds(s, o, Tree_Len(t), &b)) BAD_REF(nullptr, r);
        // The slice keeps the origin of its source, so its first component is again numbered o.
        return New_Tuple(mcTSlice_Cut(t, b.at - o, b.to - o), o);
      }
      break;
    }
    case Set:
      if (sel == Sel_Single) {
        Slot_Frame frame;
        IPtr* imgs = Push_Slot();
        *imgs = mcImages(B(ans)->set.set_value, Sel_At(s));
        IPtr one = Only_Element(*imgs);
        if (!one) BAD_REF("multiple images", r);
        return one;
      }
      if (sel == Sel_Image) return Wrap_Set(mcImages(B(ans)->set.set_value, Sel_At(s)));
      break;
    default: break;
  }
  BAD_REF(nullptr, r);
}

// Starts from the variable's current value and applies the selectors from first to last; r goes
// along so that an error can report the whole place.
IPtr mcVal(IPtr r) {
  Slot_Frame frame;
  IPtr* ans = Push_Slot();
  *ans = B(B(r)->ref.var_assoc)->assoc.var_value;
  if (B(r)->ref.sel_list == Nil) Hold(*ans);
  for (IPtr s = B(r)->ref.sel_list; s != Nil; s = Sel_Next(s)) *ans = Select(*ans, s, r);
  IPtr v = *ans;
  return v;
}

// The defaults are stored first and overwritten only by bounds that are present: origin 1 and
// length 5 give 1..5, and length 0 gives the empty 1..0. Callers must compare the upper bound with
// the length and with the lower bound themselves.
bool mcSlice_Bounds(IPtr lo, IPtr hi, int64_t origin, int64_t len, int64_t* at, int64_t* to) {
  *at = origin;
  *to = origin + len - 1;
  return (lo == Nil || Index(lo, at)) && (hi == Nil || Index(hi, to)) && *at >= origin;
}

// Indices past the end are cut to the largest tree index, so such slices stay empty.
IPtr mcTSlice_Cut(IPtr t, int64_t at, int64_t to) {
  if (at < 0) at = 0;
  // Modify_Slice relies on this when the slice starts at the first component: its front is then
  // 0..-1, the empty tree.
  if (to < at) return NilT;
  auto cut = [](int64_t i) { return i > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(i); };
  return mcTSlice(t, cut(at), cut(to));
}

IPtr mcSSlice(IPtr str, int32_t at, int32_t to) {
  tv_assert(Kind(str) == String);
  tv_assert(at >= 1);
  int32_t len = mcLen(str);
  if (to > len) Report("Error", "Slice upper bound too big");
  if (static_cast<int64_t>(to) + 1 < at) Report("Error", "Slice lower bound too big");
  // Positions count from 1 and both ends belong to the slice: 2..3 starts at offset 1 and takes 2
  // characters, while 1..0 takes none.
  return New_String_N(Str_Val(str) + at - 1, to - at + 1);
}

// Drops one binding from the head of the environment for each Ref in lhs, without looking at which
// variable it names. The bindings made for lhs must therefore be the newest ones when this is
// called.
void mcDel_Env(IPtr lhs) {
  switch (Kind(lhs)) {
    case Ref: bindings.Environment = B(bindings.Environment)->list.next; return;
    // An undefined position in a tuple of places has no binding to remove.
    case Undef: return;
    case Tuple: {
      Elem_Walk w(B(lhs)->tuple.tuple_value);
      IPtr e;
      while (w.Next(&e)) mcDel_Env(e);
      return;
    }
    default:
      snprintf(report.io_temp, IO_Temp_Size, "Kind = %d\n", Kind(lhs));
      mcEputs();
      tv_assert(!"place or tuple of places");
  }
}
