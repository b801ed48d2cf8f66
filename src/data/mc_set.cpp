// SPDX-License-Identifier: GPL-3.0-or-later
// Maps and set-level updates: images of a domain value, removal of a value's pairs, the
// language's with and less, list removal and the statement x from s. A pair's element
// hash is that of its first component, so all pairs of one domain value share a bin.
#include <algorithm>

#include "../common/errors.h"
#include "manager.h"
#include "micro.h"

// The second component of e if e is a pair whose first component equals i, else 0.
static IPtr Image_Of(IPtr e, IPtr i) {
  if (Kind(e) != Tuple) return 0;
  IPtr t = B(e)->tuple.tuple_value;
  if (t == NilT || mcTLen(t) != 2) return 0;
  if (!mcEq(mcAccess(t, 0), i)) return 0;
  return mcAccess(t, 1);
}

// The leaf or bin of f where elements of hash h live, or 0.
static IPtr Find_Bin(IPtr f, int16_t h) {
  if (f == NilHT || f == Nil) return 0;
  while (Kind(f) == HTree) {
    IPtr left = B(f)->htree.htleft;
    f = HGoes_Right(f, h) ? static_cast<IPtr>(B(f)->htree.htright) : left;
  }
  return mcHash(f, 1) == h ? f : 0;
}

IPtr mcImages(IPtr f, IPtr i) {
  IPtr bin = Find_Bin(f, mcHash(i, 0));
  if (!bin) return NilHT;
  if (Kind(bin) == List) {
    IPtr pair = 0;
    int n = Indexed_Image(bin, i, &pair);
    if (n == 0) return NilHT;
    if (n == 1) {
      IPtr y = Image_Of(pair, i);
      return y ? mcHWith(y, NilHT) : NilHT;
    }
  }
  // Built in place from nothing: the tree mcHWith builds, without a copy per image.
  Slot_Frame frame;
  Own_Tree ans{frame.Push(NilHT)};
  ans.owned = true;
  Elem_Walk w(bin);
  IPtr e;
  while (w.Next(&e)) {
    IPtr y = Image_Of(e, i);
    if (y) mcOwn_With(ans, y);
  }
  return *ans.slot;
}

IPtr LDel_Image(IPtr f, IPtr i) {
  Slot_Frame frame;
  IPtr* ans = Push_Slot();
  *ans = NilHT;
  if (Kind(f) == List) {
    // The elements of a bin are distinct and share its hash, so adding them one by one
    // conses each onto the ones before: the kept elements in reverse, a lone one as a leaf.
    IPtr* first = Push_Slot();
    *first = 0;
    for (IPtr l = f; l != Nil; l = B(l)->list.next) {
      Walk_Step();
      IPtr e = B(l)->list.info;
      if (Image_Of(e, i)) continue;
      if (!*first) {
        *first = e;
        *ans = e;
      } else {
        if (*ans == *first) *ans = New_List(*first, Nil);
        *ans = New_List(e, *ans);
      }
    }
    return *ans;
  }
  Elem_Walk w(f);
  IPtr e;
  while (w.Next(&e))
    if (!Image_Of(e, i)) *ans = mcHWith(e, *ans);
  IPtr r = *ans;
  return r;
}

IPtr HDel_Image(IPtr f, IPtr i, int16_t h) {
  if (f == NilHT || f == Nil) return NilHT;
  if (Kind(f) != HTree) return mcHash(f, 1) == h ? LDel_Image(f, i) : f;
  IPtr left = B(f)->htree.htleft, right = B(f)->htree.htright;
  const bool go_right = HGoes_Right(f, h);
  Slot_Frame frame;
  IPtr* part = Push_Slot();
  IPtr r;
  // Where nothing is taken out below, the node stands as it is: joining the same two
  // children again would build a node just like it.
  if (go_right) {
    *part = HDel_Image(right, i, h);
    r = *part == right ? f : mcHCat(left, *part);
  } else {
    *part = HDel_Image(left, i, h);
    r = *part == left ? f : mcHCat(*part, right);
  }
  return r;
}

IPtr mcDel_Image(IPtr f, IPtr i) { return HDel_Image(f, i, mcHash(i, 0)); }

// m(x) := y where the set m is held by its variable alone: x's pairs taken out and [x, y] put
// in, in place, as HDel_Image and mcHWith build it (mc_htree.cpp, Own_Tree): the new pair and
// a bin as the removal leaves it are made first, and the shared nodes on the way copied,
// before anything changes.
bool mcImage_Held(IPtr set, IPtr x, IPtr y) {
  if (Kind(y) == Undef) return false;
  IPtr root = B(set)->set.set_value;
  if (root == NilHT || (Kind(root) == HTree && Holders(root) != Held_Once)) return false;
  const int16_t h = mcHash(x, 0);
  IPtr t = root;
  while (Kind(t) == HTree)
    t = HGoes_Right(t, h) ? static_cast<IPtr>(B(t)->htree.htright)
                          : static_cast<IPtr>(B(t)->htree.htleft);
  const int16_t g = mcHash(t, 1);
  Slot_Frame frame;
  IPtr* pair = frame.Push();
  IPtr* kept = frame.Push(t);  // x's place as the removal leaves it
  if (g == h && Kind(t) == List) *kept = LDel_Image(t, x);
  else if (g == h && Image_Of(t, x)) *kept = NilHT;
  *pair = mcTwo_Tuple(x, y);
  Hold(*pair);
  Own_Tree tree;
  tree.set = set;
  tree.owned = true;
  if (*kept == NilHT) {
    mcOwn_Replace_Place(tree, *pair);
  } else if (*kept == t) {
    mcOwn_With(tree, *pair);
  } else {  // a bin of other elements too: it stays where it was, rebuilt
    *kept = Add_To_Bin(*pair, *kept);
    mcOwn_Set_Place(tree, h, *kept);
  }
  B(set)->set.set_hash = 0;
  return true;
}

// S with i put in or taken out, in one descent: the path is copied only once i is known to
// go in (or out); S itself where nothing changes.
static IPtr Set_Changed(IPtr i, IPtr s, bool (*change)(Own_Tree&, IPtr)) {
  if (Kind(i) == Undef) return OM;
  Slot_Frame frame;
  frame.Push(s);
  frame.Push(i);
  Own_Tree tree{frame.Push(B(s)->set.set_value)};
  if (!change(tree, i)) return s;
  return Wrap_Set(*tree.slot);
}

IPtr mcWith(IPtr i, IPtr s) { return Set_Changed(i, s, mcOwn_With); }

bool mcWith_Held(IPtr s, IPtr i) {
  Slot_Frame frame;
  frame.Push(i);
  IPtr root = B(s)->set.set_value;
  Own_Tree tree;
  tree.set = s;
  tree.owned = Kind(root) != HTree || Holders(root) == Held_Once;
  if (mcOwn_With(tree, i)) B(s)->set.set_hash = 0;
  return true;
}

IPtr mcLess(IPtr i, IPtr s) { return Set_Changed(i, s, mcOwn_Less); }

IPtr mcLLess(IPtr i, IPtr l) {
  if (!mcIn_List(i, l)) return l;
  Slot_Frame frame;
  IPtr* ans = Push_Slot();
  *ans = Nil;
  for (IPtr p = l; p != Nil; p = B(p)->list.next)
    if (!mcEq(B(p)->list.info, i)) *ans = New_List(B(p)->list.info, *ans);
  IPtr r = *ans;
  return r;
}

void mcFrom(IPtr lhs, IPtr rhs) {
  Slot_Frame frame;
  IPtr* v = Push_Slot();
  IPtr* x = Push_Slot();
  *v = mcVal(rhs);
  if (Kind(*v) == Set) {
    IPtr tree = B(*v)->set.set_value;
    if (tree == NilHT) {
      mcAssign(lhs, OM);
    } else {
      *x = mcHAny(tree);
      mcAssign(lhs, *x);
      *x = mcLess(*x, *v);
      mcAssign(rhs, *x);
    }
  } else if (Kind(*v) == Tuple) {
    mcFromb(lhs, rhs);
  } else {
    BAD_ARGS("from", 0, *v);
  }
}
