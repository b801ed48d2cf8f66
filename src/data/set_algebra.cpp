// SPDX-License-Identifier: GPL-3.0-or-later
// Set algebra on hash trees: inclusion, union, intersection and difference. Each walks
// the smaller operand where the result allows, and keeps its partial result in a slot.
#include "../common/check.h"
#include "manager.h"
#include "micro.h"

namespace {

// The leaves and bins of a hash tree in ascending hash, found by seeking a hash: the
// subtrees wholly below it are passed over by their largest hash.
struct Place_Seek {
  static constexpr int Cap = 48;  // a pending subtree per level: hash trees stay below 40
  IPtr stack[Cap];
  int n = 0;
  explicit Place_Seek(IPtr t) {
    if (t != NilHT) stack[n++] = t;
  }
  // The first leaf or bin of hash h or above, with its hash in *g; 0 when there is none.
  IPtr Seek(int16_t h, int16_t* g) {
    while (n > 0) {
      Walk_Step();
      IPtr p = stack[n - 1];
      if (Kind(p) == HTree) {
        n--;
        if (B(p)->htree.hmax < h) continue;
        tv_assert(n + 2 <= Cap);
        stack[n++] = B(p)->htree.htright;
        stack[n++] = B(p)->htree.htleft;
        continue;
      }
      *g = mcHash(p, 1);
      if (*g >= h) return p;
      n--;
    }
    return 0;
  }
};

// x is in the leaf or bin place.
int In_Place(IPtr x, IPtr place) {
  if (Kind(place) == List) return mcIn_Bin(x, place);
  return mcEq(x, place);
}

// Every element of bin u in bin v (of the same hash). A short bin without an index is
// searched by the full hashes of its elements, compared before the values, so that two
// bins cost their product in integer comparisons, not in comparisons of values.
int Bin_In_Bin(IPtr u, IPtr v) {
  uint64_t hv[Bin_Index_Min];
  IPtr ev[Bin_Index_Min];
  int n = 0;
  bool scan = Kind(v) == List && !(B(v)->header.mark & Mark_Side);
  for (IPtr l = v; scan && l != Nil; l = B(l)->list.next) {
    if (n == Bin_Index_Min) {
      scan = false;  // a long one: its index
      break;
    }
    ev[n] = B(l)->list.info;
    hv[n] = mcFull_Hash(ev[n]);
    n++;
  }
  for (IPtr l = u; l != Nil; l = B(l)->list.next) {
    Walk_Step();
    IPtr e = B(l)->list.info;
    if (!scan) {
      if (!In_Place(e, v)) return 0;
      continue;
    }
    uint64_t h = mcFull_Hash(e);
    int i = 0;
    while (i < n && !(hv[i] == h && mcEq(e, ev[i]))) i++;
    if (i == n) return 0;
  }
  return 1;
}

// Both trees walked side by side in hash order, each leaf or bin of a compared with the one
// of its hash in b. Apart, so that the nested comparisons of small sets (which look their
// elements up) keep their frames small.
[[gnu::noinline]] int Subset_Side_By_Side(IPtr a, IPtr b) {
  Place_Seek in_a(a), in_b(b);
  int16_t h = -32768, g = 0, gb = 0;
  for (IPtr u; (u = in_a.Seek(h, &g)) != 0; h = static_cast<int16_t>(g + 1)) {
    IPtr v = in_b.Seek(g, &gb);
    if (!v || gb != g) return 0;
    if (Kind(u) != List) {
      if (!In_Place(u, v)) return 0;
    } else if (!Bin_In_Bin(u, v)) {
      return 0;
    }
    if (g == 32767) break;
  }
  return 1;
}

}  // namespace

// Side by side where a is not much smaller than b, else by looking a's elements up.
int mcSubset(IPtr a, IPtr b) {
  Depth_Guard guard;
  Eq_Scope scope;  // elements sharing parts compare each pair of parts once
  int32_t na = mcHLen(a), nb = mcHLen(b);
  if (na >= 32 && static_cast<int64_t>(na) * 8 >= nb) return Subset_Side_By_Side(a, b);
  Elem_Walk w(a);
  IPtr e;
  while (w.Next(&e))
    if (!mcIn_HTree(e, b)) return 0;
  return 1;
}

// The specified constructions (start from the larger operand, or from nothing, or from a,
// and add or remove the other's elements in hash order), each made in place into a tree of
// its own: the result is the tree they build, node for node.
IPtr mcUnion(IPtr a, IPtr b) {
  bool a_small = mcHLen(a) <= mcHLen(b);
  IPtr s = a_small ? a : b, l = a_small ? b : a;
  Slot_Frame frame;
  Own_Tree ans{frame.Push(l)};
  Elem_Walk w(s);
  IPtr e;
  while (w.Next(&e)) mcOwn_With(ans, e);
  return *ans.slot;
}

IPtr mcInter(IPtr a, IPtr b) {
  bool a_small = mcHLen(a) <= mcHLen(b);
  IPtr s = a_small ? a : b, l = a_small ? b : a;
  Slot_Frame frame;
  Own_Tree ans{frame.Push(NilHT)};
  ans.owned = true;
  Elem_Walk w(s);
  IPtr e;
  while (w.Next(&e))
    if (mcIn_HTree(e, l)) mcOwn_With(ans, e);
  return *ans.slot;
}

IPtr mcDiff(IPtr a, IPtr b) {
  Slot_Frame frame;
  Own_Tree ans{frame.Push(a)};
  Elem_Walk w(b);
  IPtr e;
  while (w.Next(&e)) mcOwn_Less(ans, e);
  return *ans.slot;
}
