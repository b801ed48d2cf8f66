// SPDX-License-Identifier: GPL-3.0-or-later
// Hash trees behind sets: a balanced search tree by element hash with bins of equal hashes,
// its nodes, bins, membership, insertion and deletion, and the sets made of them. The hash
// is in hashing.cpp, the set algebra in set_algebra.cpp.
// Invariants: every hash in htleft <= hmax of htleft < every hash in htright; equal hashes
// share one leaf or bin; no element twice, never OM; children's heights differ by <= 1.
#include <algorithm>
#include <new>
#include <unordered_map>

#include "../common/check.h"
#include "manager.h"
#include "micro.h"
#include "random.h"

static constexpr int max_delta = Max_Height_Delta;

Bin_Indexes long_bins;

// ---------------------------------------------------------------------------------------
// Nodes

int32_t mcHLen(IPtr t) {
  if (Kind(t) == HTree) return B(t)->htree.hlen;
  if (Kind(t) == List) {
    int32_t n = 0;
    for (IPtr l = t; l != Nil; l = B(l)->list.next) n++;
    return n;
  }
  return 1;
}

int16_t mcHHgt(IPtr t) { return Kind(t) == HTree ? static_cast<int16_t>(B(t)->htree.hhgt) : 1; }

// The largest element hash of a non-empty hash tree.
static int16_t Max_Hash(IPtr t) {
  if (Kind(t) == HTree) return B(t)->htree.hmax;
  return mcHash(t, 1);
}

void HTFix(IPtr t) {
  Block* b = B(t);
  IPtr left = b->htree.htleft, right = b->htree.htright;
  tv_assert(left != NilHT);
  tv_assert(right != NilHT);
  int hl = mcHHgt(left), hr = mcHHgt(right);
  tv_assert(-max_delta <= hl - hr && hl - hr <= max_delta);
  // Inner nodes carry their counts: only a leaf or a bin is looked into.
  int32_t ll = Kind(left) == HTree ? B(left)->htree.hlen : mcHLen(left);
  int32_t lr = Kind(right) == HTree ? B(right)->htree.hlen : mcHLen(right);
  b->htree.hlen = ll + lr;
  b->htree.hmax = Kind(right) == HTree ? B(right)->htree.hmax : Max_Hash(right);
  b->htree.hhgt = static_cast<C_Int>(std::max(hl, hr) + 1);
}

IPtr New_HTree(IPtr left, IPtr right) {
  Slot_Frame frame;
  Push(left);
  Push(right);
  IPtr t = New_Block(HTree, 0);
  B(t)->htree.htleft = left;
  B(t)->htree.htright = right;
  HTFix(t);
  Hold(left);
  Hold(right);
  return t;
}

IPtr New_Set(IPtr e) {
  Slot_Frame frame;
  IPtr* tree = Push_Slot();
  *tree = e;
  if (Kind(e) == List) {
    *tree = NilHT;
    for (IPtr l = e; l != Nil; l = B(l)->list.next) {
      // OM and NonPrint (a procedure's value) alike: no set holds an undefined element.
      if (Kind(B(l)->list.info) == Undef) return OM;
      mcNSHWith(B(l)->list.info, tree);
    }
  }
  return Wrap_Set(*tree);
}

IPtr Wrap_Set(IPtr tree) {
  Slot_Frame frame;
  Push(tree);
  IPtr s = New_Block(Set, 0);
  B(s)->set.set_value = tree;
  Hold(tree);
  return s;
}

IPtr HCat(IPtr a, IPtr b) {
  int delta = mcHHgt(a) - mcHHgt(b);
  if (-max_delta <= delta && delta <= max_delta) return New_HTree(a, b);
  Slot_Frame frame;
  IPtr* t1 = Push_Slot();
  IPtr* t2 = Push_Slot();
  IPtr r;
  if (delta > max_delta) {
    IPtr al = B(a)->htree.htleft, ar = B(a)->htree.htright;
    if (mcHHgt(al) - mcHHgt(ar) < 0) {
      *t1 = New_HTree(al, B(ar)->htree.htleft);
      *t2 = HCat(B(ar)->htree.htright, b);
      r = HCat(*t1, *t2);
    } else {
      *t2 = HCat(ar, b);
      r = New_HTree(al, *t2);
    }
  } else {
    IPtr bl = B(b)->htree.htleft, br = B(b)->htree.htright;
    if (mcHHgt(bl) - mcHHgt(br) > 0) {
      *t1 = HCat(a, B(bl)->htree.htleft);
      *t2 = New_HTree(B(bl)->htree.htright, br);
      r = HCat(*t1, *t2);
    } else {
      *t1 = HCat(a, bl);
      r = New_HTree(*t1, br);
    }
  }
  return r;
}

IPtr mcHCat(IPtr a, IPtr b) {
  if (a == NilHT) return b;
  if (b == NilHT) return a;
  return HCat(a, b);
}

// ---------------------------------------------------------------------------------------
// Bins, membership, functional insertion and deletion

// A long bin (a map with many images of one value) is searched through an index of its
// elements by full hash, kept beside the store for the bin's newest list cell and moved
// to the new cell at each insertion, so that building such a bin is not quadratic. The
// indexes hold block addresses: a collection may free and reuse them, so they are all
// dropped once one has run. A bin's cells are never changed in place.
namespace {

constexpr int32_t Bin_Index_Min = 32;

void Check_Bin_Epoch() {
  if (long_bins.bin_indexes_epoch == store.collections) return;
  long_bins.bin_indexes.clear();
  long_bins.bin_indexes_epoch = store.collections;
}

bool Indexed_In(const Bin_Index& index, IPtr x) {
  auto [from, to] = index.equal_range(mcHash(x, 0));
  for (auto it = from; it != to; ++it) {
    Walk_Step();
    if (mcEq(x, it->second)) return true;
  }
  return false;
}

// The index of a bin, or null when it has none.
const Bin_Index* Find_Bin_Index(IPtr bin) {
  Check_Bin_Epoch();
  if (long_bins.bin_indexes.empty()) return nullptr;  // the common case: no bin is long
  auto it = long_bins.bin_indexes.find(bin);
  return it == long_bins.bin_indexes.end() ? nullptr : &it->second;
}

// bin = x consed onto old: old's index, if still valid, moves to bin with x added;
// otherwise a bin long enough gets a new one.
void Index_Bin(IPtr bin, IPtr old, int32_t len) {
  Check_Bin_Epoch();
  auto node = long_bins.bin_indexes.extract(old);
  if (node.empty() && len < Bin_Index_Min) return;
  uint64_t epoch = store.collections;
  Bin_Index index;
  try {
    if (!node.empty()) {
      index = std::move(node.mapped());
      IPtr v = B(bin)->list.info;  // a copy: the packed field may be misaligned
      index.emplace(mcHash(v, 0), v);
    } else {
      for (IPtr l = bin; l != Nil; l = B(l)->list.next) {
        Walk_Step();
        IPtr v = B(l)->list.info;
        index.emplace(mcHash(v, 0), v);
      }
    }
  } catch (const std::bad_alloc&) {
    return;  // no index: the bin is searched along its list
  }
  if (epoch != store.collections) return;
  long_bins.bin_indexes.emplace(bin, std::move(index));
}

}  // namespace

IPtr Add_To_Bin(IPtr x, IPtr leaf) {
  if (Kind(leaf) == List) {
    int32_t len = 0;
    if (const Bin_Index* index = Find_Bin_Index(leaf)) {
      if (Indexed_In(*index, x)) return leaf;
    } else {
      for (IPtr l = leaf; l != Nil; l = B(l)->list.next, len++) {
        Walk_Step();
        if (mcEq(x, B(l)->list.info)) return leaf;
      }
    }
    IPtr bin = New_List(x, leaf);
    Index_Bin(bin, leaf, len + 1);
    return bin;
  }
  if (mcEq(x, leaf)) return leaf;
  Slot_Frame frame;
  IPtr* tail = Push_Slot();
  *tail = New_List(leaf, Nil);
  IPtr r = New_List(x, *tail);
  return r;
}

IPtr Take_From_Bin(IPtr x, IPtr leaf) {
  if (Kind(leaf) == List) return mcLLess(x, leaf);
  return mcEq(x, leaf) ? Nil : leaf;
}

int mcIn_HTree(IPtr x, IPtr t) {
  if (t == NilHT) return 0;
  int16_t h = mcHash(x, 1);
  if (Max_Hash(t) < h) return 0;
  while (Kind(t) == HTree) {
    IPtr left = B(t)->htree.htleft;
    t = Max_Hash(left) < h ? static_cast<IPtr>(B(t)->htree.htright) : left;
  }
  if (Kind(t) == List) {
    if (const Bin_Index* index = Find_Bin_Index(t)) return Indexed_In(*index, x);
    return mcIn_List(x, t);
  }
  return mcEq(x, t);
}

IPtr mcHWith(IPtr x, IPtr t) {
  if (Kind(x) == Undef || Kind(t) == Undef) return OM;
  if (t == NilHT) return x;
  int16_t h = mcHash(x, 1);
  Slot_Frame frame;
  IPtr* part = Push_Slot();
  IPtr r;
  if (Kind(t) == HTree) {
    IPtr left = B(t)->htree.htleft, right = B(t)->htree.htright;
    if (Max_Hash(left) < h) {
      *part = mcHWith(x, right);
      r = mcHCat(left, *part);
    } else {
      *part = mcHWith(x, left);
      r = mcHCat(*part, right);
    }
  } else {
    int16_t g = mcHash(t, 1);
    if (g == h) r = Add_To_Bin(x, t);
    else if (h < g) r = mcHCat(x, t);
    else r = mcHCat(t, x);
  }
  return r;
}

IPtr mcHLess(IPtr x, IPtr t) {
  if (t == NilHT) return t;
  int16_t h = mcHash(x, 1);
  if (Kind(t) != HTree) {
    if (mcHash(t, 1) != h) return t;
    IPtr r = Take_From_Bin(x, t);
    return r == Nil ? NilHT : r;
  }
  IPtr left = B(t)->htree.htleft, right = B(t)->htree.htright;
  Slot_Frame frame;
  IPtr* part = Push_Slot();
  IPtr r;
  if (Max_Hash(left) < h) {
    *part = mcHLess(x, right);
    r = *part == right ? t : mcHCat(left, *part);
  } else {
    *part = mcHLess(x, left);
    r = *part == left ? t : mcHCat(*part, right);
  }
  return r;
}

// ---------------------------------------------------------------------------------------
// In-place insertion while a set is built (the tree is shared with nothing yet)

// Rebalances node n in place; returns the node that takes its place.
static IPtr NS_Bal(IPtr n) {
  IPtr l = B(n)->htree.htleft, r = B(n)->htree.htright;
  int d = mcHHgt(l) - mcHHgt(r);
  if (-max_delta <= d && d <= max_delta) {
    HTFix(n);
    return n;
  }
  if (d > max_delta) {
    if (mcHHgt(B(l)->htree.htleft) - mcHHgt(B(l)->htree.htright) < 0) {
      IPtr m = B(l)->htree.htright;
      B(l)->htree.htright = B(m)->htree.htleft;
      B(n)->htree.htleft = B(m)->htree.htright;
      B(m)->htree.htleft = l;
      B(m)->htree.htright = n;
      HTFix(l);
      HTFix(n);
      HTFix(m);
      return m;
    }
    B(n)->htree.htleft = B(l)->htree.htright;
    B(l)->htree.htright = n;
    HTFix(n);
    HTFix(l);
    return l;
  }
  if (mcHHgt(B(r)->htree.htleft) - mcHHgt(B(r)->htree.htright) > 0) {
    IPtr m = B(r)->htree.htleft;
    B(r)->htree.htleft = B(m)->htree.htright;
    B(n)->htree.htright = B(m)->htree.htleft;
    B(m)->htree.htright = r;
    B(m)->htree.htleft = n;
    HTFix(n);
    HTFix(r);
    HTFix(m);
    return m;
  }
  B(n)->htree.htright = B(r)->htree.htleft;
  B(r)->htree.htleft = n;
  HTFix(n);
  HTFix(r);
  return r;
}

void mcNSBal(IPtr* slot) { *slot = NS_Bal(*slot); }

// Inserts x below t in place; returns the subtree that takes t's place and sets *added
// when x was not there yet. The new subtree is stored into its parent before anything else
// is allocated. Where a child's height stays, only the counts along the path change, so
// its sibling is not read.
static IPtr NS_With(IPtr x, IPtr t, int16_t h, bool* added) {
  if (Kind(x) == Undef || Kind(t) == Undef) return OM;
  if (t == NilHT) {
    *added = true;
    return x;
  }
  if (Kind(t) == HTree) {
    bool right = Max_Hash(B(t)->htree.htleft) < h;
    IPtr old = right ? B(t)->htree.htright : B(t)->htree.htleft;
    int16_t old_hgt = mcHHgt(old);
    IPtr c = NS_With(x, old, h, added);
    if (right) B(t)->htree.htright = c;
    else B(t)->htree.htleft = c;
    // A new node or element is held now; a node a rotation moved up keeps its count.
    if (c != old && (Kind(c) != HTree || Holders(c) == Held_None)) Hold(c);
    if (!*added) return t;
    if (mcHHgt(c) != old_hgt) return NS_Bal(t);
    B(t)->htree.hlen++;
    if (right && h > B(t)->htree.hmax) B(t)->htree.hmax = h;
    return t;
  }
  int16_t g = mcHash(t, 1);
  if (g == h) {
    IPtr r = Add_To_Bin(x, t);
    *added = r != t;
    return r;
  }
  *added = true;
  return h < g ? mcHCat(x, t) : mcHCat(t, x);
}

void mcNSHWith(IPtr x, IPtr* slot) {
  if (Kind(x) == Undef || Kind(*slot) == Undef) {
    *slot = OM;
    return;
  }
  bool added = false;
  *slot = NS_With(x, *slot, mcHash(x, 1), &added);
}

// ---------------------------------------------------------------------------------------
// A random element

IPtr mcHAny(IPtr t) {
  if (t == NilHT) return OM;
  int32_t n = mcHLen(t);
  int32_t r = static_cast<int32_t>(rrand() * n);
  if (r >= n) r = n - 1;
  while (Kind(t) == HTree) {
    int32_t ls = mcHLen(B(t)->htree.htleft);
    if (r < ls) {
      t = B(t)->htree.htleft;
    } else {
      r -= ls;
      t = B(t)->htree.htright;
    }
  }
  if (Kind(t) != List) return t;
  while (r-- > 0) t = B(t)->list.next;
  return B(t)->list.info;
}
