// SPDX-License-Identifier: GPL-3.0-or-later
// Tuple trees: immutable height-balanced trees whose leaves are the components, and the
// tuples made of them (New_Tuple trims the tree it is given).
// Invariant: at every inner node the children's heights differ by at most one.
#include <algorithm>
#include <cstdlib>

#include "../common/check.h"
#include "../common/errors.h"
#include "manager.h"
#include "micro.h"
#include "random.h"

static constexpr int max_delta = Max_Height_Delta;

IPtr New_Tree(IPtr left, IPtr right) {
  tv_assert(left != NilT);
  tv_assert(right != NilT);
  int hl = mcTHgt(left), hr = mcTHgt(right);
  tv_assert(-max_delta <= hl - hr && hl - hr <= max_delta);
  // Shared subtrees let a few blocks stand for more components than a 32-bit length
  // counts (a tuple repeated, concatenated with itself...).
  int64_t len = static_cast<int64_t>(mcTLen(left)) + mcTLen(right);
  if (len > INT32_MAX) Report("Error", "Internal object too large.");
  Slot_Frame frame;
  Push(left);
  Push(right);
  IPtr t = New_Block(Tree, 0);
  Block* b = B(t);
  b->tree.tleft = left;
  b->tree.tright = right;
  b->tree.len = static_cast<C_Pos>(len);
  b->tree.hgt = static_cast<C_Int>(std::max(hl, hr) + 1);
  Hold(left);
  Hold(right);
  return t;
}

IPtr New_Tuple(IPtr c, int32_t origin) {
  Slot_Frame frame;
  IPtr* tree = Push_Slot();
  *tree = c;
  if (Kind(c) == List) *tree = mcList_Tree(c);
  *tree = mcTTrim(*tree);
  IPtr t = New_Block(Tuple, 0);
  B(t)->tuple.tuple_origin = origin;
  B(t)->tuple.tuple_value = *tree;
  Hold(*tree);
  return t;
}

IPtr Cat(IPtr a, IPtr b) {
  int delta = mcTHgt(a) - mcTHgt(b);
  if (-max_delta <= delta && delta <= max_delta) return New_Tree(a, b);
  Slot_Frame frame;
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
  return r;
}

IPtr mcCat(IPtr a, IPtr b) {
  if (a == NilT) return b;
  if (b == NilT) return a;
  return Cat(a, b);
}

static int32_t Len0(IPtr t) { return t == NilT ? 0 : mcTLen(t); }

IPtr mcAccess(IPtr t, int32_t i) {
  tv_assert(i >= 0);
  if (i >= Len0(t)) return OM;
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

// A tree of n OM leaves; equal halves are shared, so a long run costs logarithmic space.
static IPtr OM_Run(int32_t n) {
  Slot_Frame frame;
  IPtr* power = Push_Slot();
  IPtr* run = Push_Slot();
  *power = OM;
  *run = NilT;
  for (;;) {
    if (n & 1) *run = mcCat(*power, *run);
    n >>= 1;
    if (!n) break;
    *power = New_Tree(*power, *power);
  }
  IPtr r = *run;
  return r;
}

IPtr mcUpdate(IPtr t, int32_t i, IPtr x) {
  tv_assert(i >= 0);
  int32_t len = Len0(t);
  Slot_Frame frame;
  IPtr* part = Push_Slot();
  IPtr r;
  if (i >= len) {
    // i - len OM components come before x.
    *part = OM_Run(i - len);
    *part = mcCat(*part, x);
    r = mcCat(t, *part);
  } else if (Kind(t) == Tree) {
    IPtr left = B(t)->tree.tleft, right = B(t)->tree.tright;
    int32_t ll = mcTLen(left);
    if (i >= ll) {
      *part = mcUpdate(right, i - ll, x);
      r = New_Tree(left, *part);
    } else {
      *part = mcUpdate(left, i, x);
      r = New_Tree(*part, right);
    }
  } else {
    tv_assert(i == 0);
    r = x;
  }
  return r;
}

// Where the tuple and its tree's root are held once, the nodes held once on the path to
// component i are changed in place, and what lies below the first node held more is built
// as mcUpdate builds it. The tree that results is the one mcUpdate would build, node for
// node. Everything that may allocate (and so fail) is done before the first change, so a
// failed assignment leaves the tuple as it was. False, changing nothing, where the root is
// not held once or the update is one that mcUpdate must make.
bool mcUpdate_Held(IPtr tuple, int32_t i, IPtr x) {
  tv_assert(i >= 0);
  IPtr root = B(tuple)->tuple.tuple_value;
  if (Kind(root) != Tree || root == NilT || Holders(root) != Held_Once) return false;
  if (Kind(x) == Undef || i == INT32_MAX) return false;  // trimmed, or too long
  Slot_Frame frame;
  Push(x);
  if (i < mcTLen(root)) {
    // A component replaced: down to the first child that is a leaf or held more.
    IPtr n = root;
    for (;;) {
      IPtr left = B(n)->tree.tleft;
      int32_t ll = mcTLen(left);
      bool right = i >= ll;
      if (right) i -= ll;
      IPtr c = right ? static_cast<IPtr>(B(n)->tree.tright) : left;
      if (Kind(c) == Tree && Holders(c) == Held_Once) {
        n = c;
        continue;
      }
      IPtr nc = Kind(c) == Tree ? mcUpdate(c, i, x) : x;
      Write_Barrier(n);
      if (right) B(n)->tree.tright = nc;
      else B(n)->tree.tleft = nc;
      Hold(nc);
      break;
    }
  } else {
    // Components appended: Cat goes down the right side, building New_Tree(al, Cat(ar, b))
    // at each node it does not rotate. Those nodes, held once, are reused as they stand.
    IPtr* part = Push_Slot();
    int32_t len = mcTLen(root);
    *part = OM_Run(i - len);
    *part = mcCat(*part, x);
    constexpr int Max_Path = 64;  // far more than the height of any tree a length counts
    IPtr path[Max_Path];
    int depth = 0;
    int hb = mcTHgt(*part);
    IPtr a = root;
    while (depth < Max_Path && Kind(a) == Tree && Holders(a) == Held_Once &&
           mcTHgt(a) - hb > max_delta) {
      IPtr al = B(a)->tree.tleft, ar = B(a)->tree.tright;
      if (mcTHgt(al) < mcTHgt(ar)) break;  // Cat rotates here
      path[depth++] = a;
      a = ar;
    }
    IPtr* below = Push_Slot();
    *below = Cat(a, *part);
    IPtr c = *below;
    Hold(c);
    if (depth == 0) Write_Barrier(tuple);
    if (depth == 0) B(tuple)->tuple.tuple_value = c;
    for (int k = depth - 1; k >= 0; k--) {
      Write_Barrier(path[k]);
      Tree_Block& t = B(path[k])->tree;
      tv_assert(std::abs(mcTHgt(t.tleft) - mcTHgt(c)) <= max_delta);
      t.tright = c;
      t.len = mcTLen(t.tleft) + mcTLen(c);
      t.hgt = static_cast<C_Int>(std::max(mcTHgt(t.tleft), mcTHgt(c)) + 1);
      c = path[k];
    }
  }
  B(tuple)->tuple.tuple_hash = 0;
  return true;
}

IPtr TSlice(IPtr t, int32_t at, int32_t to) {
  int32_t len = mcTLen(t);
  if (at == 0 && to >= len - 1) return t;
  IPtr left = B(t)->tree.tleft, right = B(t)->tree.tright;
  int32_t ll = mcTLen(left);
  if (to < ll) return TSlice(left, at, to);
  if (at >= ll) return TSlice(right, at - ll, to - ll);
  Slot_Frame frame;
  IPtr* front = Push_Slot();
  IPtr* back = Push_Slot();
  *front = TSlice(left, at, ll - 1);
  *back = TSlice(right, 0, to - ll);
  IPtr r = mcCat(*front, *back);
  return r;
}

IPtr mcTSlice(IPtr t, int32_t at, int32_t to) {
  tv_assert(at >= 0);
  if (at >= Len0(t) || at > to) return NilT;
  return TSlice(t, at, to);
}

int mcIn_Tree(IPtr x, IPtr t) {
  Elem_Walk w(t);
  IPtr e;
  while (w.Next(&e))
    if (mcEq(x, e)) return 1;
  return 0;
}

// Takes the next s elements of the list in *p as a balanced tree.
static IPtr Fold(int32_t s, IPtr* p) {
  if (*p == Nil) return NilT;
  if (s == 1) {
    IPtr x = B(*p)->list.info;
    *p = B(*p)->list.next;
    return x;
  }
  Slot_Frame frame;
  IPtr* left = Push_Slot();
  IPtr* right = Push_Slot();
  *left = Fold(s / 2, p);
  *right = Fold(s - s / 2, p);
  IPtr r = mcCat(*left, *right);
  return r;
}

IPtr mcList_Tree(IPtr list) {
  if (list == Nil) return NilT;
  Slot_Frame frame;
  IPtr* rest = Push_Slot();
  IPtr* tree = Push_Slot();
  IPtr* ans = Push_Slot();
  *rest = list;
  *tree = Fold(1, rest);
  while (*rest != Nil) {
    *ans = Fold(mcTLen(*tree), rest);
    *tree = mcCat(*tree, *ans);
  }
  IPtr r = *tree;
  return r;
}

IPtr mcTTrim(IPtr t) {
  if (t == NilT || Kind(t) == Undef) return NilT;  // OM, or NonPrint from a procedure
  if (Kind(t) != Tree) return t;
  // Nothing to trim unless the last component is undefined: the common case, found
  // without a frame per level.
  IPtr last = t;
  while (Kind(last) == Tree) last = B(last)->tree.tright;
  if (Kind(last) != Undef) return t;
  IPtr right = B(t)->tree.tright;
  Slot_Frame frame;
  IPtr* r = Push_Slot();
  *r = mcTTrim(right);
  IPtr ans;
  if (*r == right) ans = t;
  else if (*r == NilT) ans = mcTTrim(B(t)->tree.tleft);
  else ans = mcCat(B(t)->tree.tleft, *r);
  return ans;
}

IPtr mcTrim(IPtr x) { return Kind(x) == List ? mcLTrim(x) : mcTTrim(x); }

IPtr mcLTrim(IPtr list) {
  IPtr last = Nil;
  for (IPtr l = list; l != Nil; l = B(l)->list.next)
    if (Kind(B(l)->list.info) != Undef) last = l;
  if (last == Nil) return Nil;
  B(last)->list.next = Nil;
  return list;
}

// ---------------------------------------------------------------------------------------
// Traversal

Elem_Walk::Elem_Walk(IPtr t) {
  if (t != NilT && t != NilHT && t != Nil) stack[n++] = t;
}

bool Elem_Walk::Next(IPtr* x) {
  Walk_Step();
  while (n > 0) {
    IPtr p = stack[--n];
    for (;;) {
      if (p == Nil || p == NilT || p == NilHT) break;
      tv_assert(n < Cap);
      int k = Kind(p);
      if (k == Tree) {
        stack[n++] = B(p)->tree.tright;
        p = B(p)->tree.tleft;
      } else if (k == HTree) {
        stack[n++] = B(p)->htree.htright;
        p = B(p)->htree.htleft;
      } else if (k == List) {
        stack[n++] = B(p)->list.next;
        p = B(p)->list.info;
      } else {
        *x = p;
        return true;
      }
    }
  }
  return false;
}


IPtr mcStart(IPtr x) {
  if (Kind(x) == List) return x;
  if (x == NilT || x == NilHT) return Nil;
  return New_List(x, Nil);
}

int mcNext(IPtr* x, IPtr* work, int ordered) {
  for (;;) {
    if (*work == Nil) {
      *x = OM;
      return 0;
    }
    *x = B(*work)->list.info;
    *work = B(*work)->list.next;
    for (;;) {
      IPtr v = *x;
      if (v == Nil || v == NilT || v == NilHT) break;
      int k = Kind(v);
      if (k == Tree) {
        *work = New_List(B(v)->tree.tright, *work);
        *x = B(*x)->tree.tleft;
      } else if (k == HTree) {
        bool swap = !ordered && rrand() >= 0.5;
        IPtr first = B(v)->htree.htleft, second = B(v)->htree.htright;
        if (swap) std::swap(first, second);
        *work = New_List(second, *work);
        *x = first;
      } else if (k == List) {
        *work = New_List(B(v)->list.next, *work);
        *x = B(*x)->list.info;
      } else {
        return 1;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Walks kept in a block of their own: a Tuple_Array whose entry 0 is the walk's companion
// value (a position, or OM) and whose further entries, len counting those in use, are the
// subtrees still to visit, the next on top. The block has room for the deepest stack the
// tree can need (one pending subtree per level, and a bin's rest), so a step allocates
// nothing; the visit order and the random draws are those of mcNext.

IPtr mcWalk_Start(IPtr tree, IPtr companion) {
  int32_t room = 1;
  if (tree != NilT && tree != NilHT && tree != Nil) {
    int k = Kind(tree);
    room += (k == Tree ? B(tree)->tree.hgt : k == HTree ? B(tree)->htree.hhgt : 1) + 2;
  }
  Slot_Frame frame;
  Push(tree);
  Push(companion);
  IPtr w = New_Block(Tuple_Array, room);
  B(w)->array.data[0] = companion;
  B(w)->array.len = 1;
  if (room > 1) {
    B(w)->array.data[1] = tree;
    B(w)->array.len = 2;
  }
  return w;
}

// The entries a walk block has room for.
static int32_t mcWalk_Room(IPtr w) { return (Block_Bytes(w) - 10) / 4; }

bool mcWalk_Next(IPtr w, IPtr* x, int ordered) {
  Write_Barrier(w);  // it pushes the children of the nodes it takes
  Array_Block& a = B(w)->array;
  int n = a.len;
  const int room = mcWalk_Room(w);
  while (n > 1) {
    IPtr v = a.data[--n];
    for (;;) {
      if (v == Nil || v == NilT || v == NilHT) break;
      int k = Kind(v);
      IPtr push;
      if (k == Tree) {
        push = B(v)->tree.tright;
        v = B(v)->tree.tleft;
      } else if (k == HTree) {
        bool swap = !ordered && rrand() >= 0.5;
        IPtr first = B(v)->htree.htleft, second = B(v)->htree.htright;
        if (swap) std::swap(first, second);
        push = second;
        v = first;
      } else if (k == List) {
        push = B(v)->list.next;
        v = B(v)->list.info;
      } else {
        a.len = static_cast<C_Int>(n);
        *x = v;
        return true;
      }
      tv_assert(n < room);
      a.data[n++] = push;
    }
  }
  a.len = 1;
  *x = OM;
  return false;
}
