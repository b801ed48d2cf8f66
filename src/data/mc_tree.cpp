// Tuple trees: immutable height-balanced trees whose leaves are the components.
// Invariant: at every inner node the children's heights differ by at most one.
#include <algorithm>

#include "../common/check.h"
#include "manager.h"
#include "micro.h"

static constexpr int max_delta = 1;

int32_t mcTLen(IPtr t) {
  if (Kind(t) == Tree) return B(t)->tree.len;
  return 1;
}

int16_t mcTHgt(IPtr t) {
  if (Kind(t) == Tree) return B(t)->tree.hgt;
  return 1;
}

IPtr New_Tree(IPtr left, IPtr right) {
  tv_assert(left != NilT);
  tv_assert(right != NilT);
  int delta = mcTHgt(left) - mcTHgt(right);
  tv_assert(-max_delta <= delta && delta <= max_delta);
  IPtr* old_top = Top;
  *++Top = left;
  *++Top = right;
  IPtr t = New_Block(Tree, 0);
  B(t)->tree.tleft = left;
  B(t)->tree.tright = right;
  B(t)->tree.len = mcTLen(left) + mcTLen(right);
  B(t)->tree.hgt = static_cast<C_Int>(std::max(mcTHgt(left), mcTHgt(right)) + 1);
  Top = old_top;
  return t;
}

IPtr Cat(IPtr a, IPtr b) {
  int delta = mcTHgt(a) - mcTHgt(b);
  if (-max_delta <= delta && delta <= max_delta) return New_Tree(a, b);
  IPtr* old_top = Top;
  IPtr* t1 = Push_Slot();
  IPtr* t2 = Push_Slot();
  IPtr r;
  if (delta > max_delta) {
    IPtr al = B(a)->tree.tleft, ar = B(a)->tree.tright;
    if (mcTHgt(al) - mcTHgt(ar) < 0) {
      *t1 = New_Tree(al, B(ar)->tree.tleft);
      *t2 = Cat(B(ar)->tree.tright, b);
      r = Cat(*t1, *t2);
    } else {
      *t2 = Cat(ar, b);
      r = New_Tree(al, *t2);
    }
  } else {
    IPtr bl = B(b)->tree.tleft, br = B(b)->tree.tright;
    if (mcTHgt(bl) - mcTHgt(br) > 0) {
      *t1 = Cat(a, B(bl)->tree.tleft);
      *t2 = New_Tree(B(bl)->tree.tright, br);
      r = Cat(*t1, *t2);
    } else {
      *t1 = Cat(a, bl);
      r = New_Tree(*t1, br);
    }
  }
  Top = old_top;
  return r;
}

IPtr mcCat(IPtr a, IPtr b) {
  if (a == NilT) return b;
  if (b == NilT) return a;
  return Cat(a, b);
}

IPtr mcAccess(IPtr t, int32_t i) {
  tv_assert(i >= 0);
  if (i >= (t == NilT ? 0 : mcTLen(t))) return OM;
  while (Kind(t) == Tree) {
    int32_t ll = mcTLen(B(t)->tree.tleft);
    if (i >= ll) {
      i -= ll;
      t = B(t)->tree.tright;
    } else {
      t = B(t)->tree.tleft;
    }
  }
  tv_assert(i == 0);
  return t;
}

// Takes the next s elements of the list in *p as a balanced tree.
static IPtr Fold(int32_t s, IPtr* p) {
  if (*p == Nil) return NilT;
  if (s == 1) {
    IPtr x = B(*p)->list.info;
    *p = B(*p)->list.next;
    return x;
  }
  IPtr* old_top = Top;
  IPtr* left = Push_Slot();
  *left = Fold(s / 2, p);
  IPtr right = Fold(s - s / 2, p);
  IPtr r = mcCat(*left, right);
  Top = old_top;
  return r;
}

IPtr mcList_Tree(IPtr list) {
  if (list == Nil) return NilT;
  IPtr* old_top = Top;
  IPtr* rest = Push_Slot();
  IPtr* tree = Push_Slot();
  *rest = list;
  *tree = Fold(1, rest);
  while (*rest != Nil) {
    IPtr ans = Fold(mcTLen(*tree), rest);
    *tree = mcCat(*tree, ans);
  }
  IPtr r = *tree;
  Top = old_top;
  return r;
}

IPtr mcTTrim(IPtr t) {
  if (t == NilT || t == OM) return NilT;
  if (Kind(t) != Tree) return t;
  IPtr right = B(t)->tree.tright;
  IPtr* old_top = Top;
  IPtr* r = Push_Slot();
  *r = mcTTrim(right);
  IPtr ans;
  if (*r == right) ans = t;
  else if (*r == NilT) ans = mcTTrim(B(t)->tree.tleft);
  else ans = mcCat(B(t)->tree.tleft, *r);
  Top = old_top;
  return ans;
}

IPtr mcLTrim(IPtr list) {
  IPtr last = Nil;
  for (IPtr l = list; l != Nil; l = B(l)->list.next)
    if (B(l)->list.info != OM) last = l;
  if (last == Nil) return Nil;
  B(last)->list.next = Nil;
  return list;
}
