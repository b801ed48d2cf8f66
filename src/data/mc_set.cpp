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

static int16_t Max_Hash(IPtr t) {
  if (Kind(t) == HTree) return B(t)->htree.hmax;
  return mcHash(t, 1);
}

// The leaf or bin of f where elements of hash h live, or 0.
static IPtr Find_Bin(IPtr f, int16_t h) {
  if (f == NilHT || f == Nil) return 0;
  while (Kind(f) == HTree) {
    IPtr left = B(f)->htree.htleft;
    f = Max_Hash(left) < h ? static_cast<IPtr>(B(f)->htree.htright) : left;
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
  Slot_Frame frame;
  IPtr* ans = Push_Slot();
  *ans = NilHT;
  Elem_Walk w(bin);
  IPtr e;
  while (w.Next(&e)) {
    IPtr y = Image_Of(e, i);
    if (y) *ans = mcHWith(y, *ans);
  }
  IPtr r = *ans;
  return r;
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
  int16_t m = Max_Hash(left);
  Slot_Frame frame;
  IPtr* part = Push_Slot();
  IPtr r;
  // Where nothing is taken out below, the node stands as it is: joining the same two
  // children again would build a node just like it.
  if (m < h) {
    *part = HDel_Image(right, i, h);
    r = *part == right ? f : mcHCat(left, *part);
  } else {
    *part = HDel_Image(left, i, h);
    r = *part == left ? f : mcHCat(*part, right);
  }
  return r;
}

IPtr mcDel_Image(IPtr f, IPtr i) { return HDel_Image(f, i, mcHash(i, 0)); }

// The subtree c takes the place of path[top] (the set's root when top is 0): the nodes
// above it, held once, are changed in place and their counts fixed.
static void Link_Held(IPtr set, const IPtr* path, const bool* side, int top, IPtr c) {
  if (top == 0) {
    Write_Barrier(set);
    B(set)->set.set_value = c;
    if (Kind(c) == HTree) Set_Holders(c, Held_Once);
  } else {
    IPtr n = path[top - 1];
    Write_Barrier(n);
    if (side[top - 1]) B(n)->htree.htright = c;
    else B(n)->htree.htleft = c;
    Hold(c);
  }
  for (int k = top - 1; k >= 0; k--) HTFix(path[k]);
  B(set)->set.set_hash = 0;
}

// m(x) := y where x's place is a lone pair of x, or a bin of x's pairs only: the general
// path takes the place out (its node N gives way to the sibling S) and puts the new pair
// back. Where no join on the way up rotates, and the insertion comes down to S again (N's
// largest hash stays where the path turns left above it), that builds the tree as it
// stood, with N rebuilt: the new pair beside S if S is a leaf or a bin; if S is a node of
// two leaves, the pair joined to the nearer of them, and that to the other. The nodes held
// once are changed in place, those from the first held more down copied. Lone_Place_Fits
// says whether the general path builds that (false: it builds something else), before the
// pair is made.
static bool Lone_Place_Fits(const IPtr* path, const bool* side, int depth, int16_t h) {
  if (depth == 0) return true;
  IPtr n = path[depth - 1];
  bool right = side[depth - 1];  // the pair is N's right child
  int c = mcHHgt(right ? B(n)->htree.htleft : B(n)->htree.htright);  // what takes N's place
  if (c > 2) return false;
  if (right)
    for (int k = 0; k < depth - 1; k++)
      if (!side[k] && Max_Hash(B(path[k])->htree.htleft) == h) return false;
  for (int k = depth - 2; k >= 0; k--) {
    IPtr a = path[k];
    int o = mcHHgt(side[k] ? B(a)->htree.htleft : B(a)->htree.htright);
    if (c - o > Max_Height_Delta || o - c > Max_Height_Delta) return false;
    c = std::max(c, o) + 1;
    if (c == mcHHgt(a)) break;
  }
  return true;
}
static bool Lone_Place_Held(IPtr set, IPtr pair, const IPtr* path, const bool* side, int depth,
                            int held) {
  int top = held < 0 ? depth : held;  // path[top] and below are copied
  if (depth == 0) {
    Write_Barrier(set);
    B(set)->set.set_value = pair;
    B(set)->set.set_hash = 0;
    return true;
  }
  IPtr n = path[depth - 1];
  bool right = side[depth - 1];  // the pair is N's right child
  IPtr sib = right ? B(n)->htree.htleft : B(n)->htree.htright;
  bool two = Kind(sib) == HTree;
  IPtr s1 = two ? B(sib)->htree.htleft : 0, s2 = two ? B(sib)->htree.htright : 0;
  if (top == depth && (!two || Holders(sib) == Held_Once)) {
    Write_Barrier(n);
    if (two) Write_Barrier(sib);
    if (!two) {
      if (right) B(n)->htree.htright = pair;
      else B(n)->htree.htleft = pair;
    } else if (!right) {  // (p, (s1, s2)) becomes ((p', s1), s2)
      B(sib)->htree.htleft = pair;
      B(sib)->htree.htright = s1;
      B(n)->htree.htleft = sib;
      B(n)->htree.htright = s2;
      HTFix(sib);
    } else {  // ((s1, s2), p) becomes (s1, (s2, p'))
      B(sib)->htree.htleft = s2;
      B(sib)->htree.htright = pair;
      B(n)->htree.htleft = s1;
      B(n)->htree.htright = sib;
      HTFix(sib);
    }
    for (int k = depth - 1; k >= 0; k--) HTFix(path[k]);
    B(set)->set.set_hash = 0;
    return true;
  }
  Slot_Frame frame;
  IPtr* fresh = Push_Slot();
  if (!two) {
    *fresh = right ? New_HTree(sib, pair) : New_HTree(pair, sib);
  } else if (!right) {
    *fresh = New_HTree(pair, s1);
    *fresh = New_HTree(*fresh, s2);
  } else {
    *fresh = New_HTree(s2, pair);
    *fresh = New_HTree(s1, *fresh);
  }
  if (top == depth) top = depth - 1;  // N itself is rebuilt
  for (int k = depth - 2; k >= top; k--) {
    IPtr a = path[k];
    *fresh =
        side[k] ? New_HTree(B(a)->htree.htleft, *fresh) : New_HTree(*fresh, B(a)->htree.htright);
  }
  Link_Held(set, path, side, top, *fresh);
  return true;
}

static bool Near(int a, int b) { return a - b <= Max_Height_Delta && b - a <= Max_Height_Delta; }

// m(x) := y where x's place is a lone pair of x (or a bin of x's pairs only), the right
// child of N, and x's hash the largest on the left of A (path[a], the lowest node above
// where the path turns left). The general path takes the place out, N giving way to its
// sibling S, and the insertion then comes down A's right to its first leaf L, where the
// pair is joined to L. Where every node on both ways is held once and no join on either
// way rotates, that is N moved down there with the pair and L as its children; else
// nothing is changed and the answer is false.
static bool Turn_Held(IPtr set, IPtr pair, const IPtr* path, const bool* side, int depth) {
  constexpr int Max_Spine = 64;
  if (depth < 2 || !side[depth - 1]) return false;
  int a = depth - 2;
  while (a >= 0 && side[a]) a--;
  if (a < 0) return false;  // x's hash is the largest of all: nothing turns
  IPtr n = path[depth - 1], s = B(n)->htree.htleft;
  IPtr top = path[a], right = B(top)->htree.htright;
  int h_left = mcHHgt(s);  // A's left with x's place taken out
  for (int k = depth - 2; k > a; k--) {
    int o = mcHHgt(B(path[k])->htree.htleft);
    if (!Near(h_left, o)) return false;
    h_left = std::max(h_left, o) + 1;
  }
  if (!Near(h_left, mcHHgt(right))) return false;
  IPtr spine[Max_Spine];  // A's right down to L, by left children
  int len = 0;
  IPtr l = right;
  while (Kind(l) == HTree) {
    if (len == Max_Spine || Holders(l) != Held_Once) return false;
    spine[len++] = l;
    l = B(l)->htree.htleft;
  }
  int h_right = mcHHgt(pair), hl = mcHHgt(l);
  if (!Near(h_right, hl)) return false;
  h_right = std::max(h_right, hl) + 1;
  for (int k = len - 1; k >= 0; k--) {
    int o = mcHHgt(B(spine[k])->htree.htright);
    if (!Near(h_right, o)) return false;
    h_right = std::max(h_right, o) + 1;
  }
  if (!Near(h_left, h_right)) return false;
  int hgt = std::max(h_left, h_right) + 1, h_del = std::max<int>(h_left, mcHHgt(right)) + 1;
  for (int k = a - 1; k >= 0; k--) {
    IPtr m = path[k];
    int o = mcHHgt(side[k] ? static_cast<IPtr>(B(m)->htree.htleft)
                           : static_cast<IPtr>(B(m)->htree.htright));
    if (!Near(o, hgt) || !Near(o, h_del)) return false;
    hgt = std::max(o, hgt) + 1;
    h_del = std::max(o, h_del) + 1;
  }
  IPtr up = path[depth - 2];
  Write_Barrier(up);
  Write_Barrier(n);
  Write_Barrier(len ? spine[len - 1] : top);
  if (side[depth - 2]) B(up)->htree.htright = s;
  else B(up)->htree.htleft = s;
  B(n)->htree.htleft = pair;
  B(n)->htree.htright = l;
  HTFix(n);
  if (len) B(spine[len - 1])->htree.htleft = n;
  else B(top)->htree.htright = n;
  for (int k = len - 1; k >= 0; k--) HTFix(spine[k]);
  for (int k = depth - 2; k >= 0; k--) HTFix(path[k]);
  B(set)->set.set_hash = 0;
  return true;
}

bool mcImage_Held(IPtr set, IPtr x, IPtr y) {
  if (Kind(y) == Undef) return false;
  IPtr root = B(set)->set.set_value;
  if (root == NilHT || (Kind(root) == HTree && Holders(root) != Held_Once)) return false;
  const int16_t h = mcHash(x, 0);
  // The nodes down to x's place. The leaf there may be an element that is not a pair of
  // x, or a bin that keeps an element once x's pairs are taken out: removing them then
  // leaves every node of the tree where it was. (A lone pair of x, removed, would take its
  // node with it.)
  constexpr int Max_Path = 64;  // far more than the height of any hash tree
  IPtr path[Max_Path];
  bool side[Max_Path];  // true: the path goes on to the right
  int depth = 0, held = -1;  // held: the first node on the path held more
  IPtr t = root;
  while (Kind(t) == HTree) {
    if (depth == Max_Path) return false;
    if (held < 0 && Holders(t) != Held_Once) held = depth;
    bool right = Max_Hash(B(t)->htree.htleft) < h;
    path[depth] = t;
    side[depth++] = right;
    t = right ? static_cast<IPtr>(B(t)->htree.htright) : static_cast<IPtr>(B(t)->htree.htleft);
  }
  const int16_t g = mcHash(t, 1);
  const bool bin = Kind(t) == List && g == h;
  Slot_Frame frame;
  IPtr* pair = Push_Slot();
  IPtr* fresh = Push_Slot();
  // gone: x's place leaves the tree once x's pairs are taken out (a lone pair of x, or a
  // bin of x's pairs only).
  bool gone = Kind(t) != List && g == h && Image_Of(t, x);
  if (bin) {
    *fresh = LDel_Image(t, x);  // the bin as the removal leaves it
    gone = *fresh == NilHT;
  }
  if (gone && Lone_Place_Fits(path, side, depth, h)) {
    *pair = mcTwo_Tuple(x, y);
    Hold(*pair);
    return Lone_Place_Held(set, *pair, path, side, depth, held);
  }
  // What the general path builds (mcHWith on the tree with x's pairs taken out), found from
  // the bottom: from the first node held more down, and below the highest level that must
  // rotate or where the insertion turns elsewhere, the subtree is built as the general path
  // builds it; a level above, where neither the removal's join nor the insertion's
  // rotates and the insertion comes down the same way, is that node with the new child,
  // and is reused. Only then is anything changed.
  *pair = mcTwo_Tuple(x, y);
  Hold(*pair);
  if (gone && held < 0 && Turn_Held(set, *pair, path, side, depth)) return true;
  // The general path's subtree for node n: x's pairs removed, then the new pair inserted.
  IPtr* removed = Push_Slot();
  auto general = [&](IPtr n) {
    *removed = HDel_Image(n, x, h);
    *fresh = mcHWith(*pair, *removed);
  };
  int top;    // the level *fresh stands for
  int h_del;  // the height of that subtree with x's pairs taken out
  if (held >= 0 || gone) {
    top = held >= 0 ? held : depth - 1;
    general(path[top]);
    h_del = mcHHgt(*removed);
  } else {
    top = depth;
    h_del = mcHHgt(t);
    if (bin) *fresh = Add_To_Bin(*pair, *fresh);
    else *fresh = g == h ? Add_To_Bin(*pair, t) : h < g ? mcHCat(*pair, t) : mcHCat(t, *pair);
  }
  int hgt = mcHHgt(*fresh);
  for (int k = top - 1; k >= 0; k--) {
    IPtr n = path[k];
    int hs = mcHHgt(side[k] ? static_cast<IPtr>(B(n)->htree.htleft)
                            : static_cast<IPtr>(B(n)->htree.htright));
    // Where x's hash was the largest on the left, the insertion goes right once it is gone.
    bool turns = gone && !side[k] && Max_Hash(B(n)->htree.htleft) == h;
    if (!turns && Near(hs, hgt) && Near(hs, h_del)) {
      hgt = std::max(hs, hgt) + 1;
      h_del = std::max(hs, h_del) + 1;
      continue;
    }
    general(n);
    top = k;
    hgt = mcHHgt(*fresh);
    h_del = mcHHgt(*removed);
  }
  Link_Held(set, path, side, top, *fresh);
  return true;
}

IPtr mcWith(IPtr i, IPtr s) {
  if (Kind(i) == Undef) return OM;
  if (mcIn_HTree(i, B(s)->set.set_value)) return s;
  return Wrap_Set(mcHWith(i, B(s)->set.set_value));
}

IPtr mcLess(IPtr i, IPtr s) {
  if (Kind(i) == Undef) return OM;
  if (!mcIn_HTree(i, B(s)->set.set_value)) return s;
  return Wrap_Set(mcHLess(i, B(s)->set.set_value));
}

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
