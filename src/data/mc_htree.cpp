// SPDX-License-Identifier: GPL-3.0-or-later
// Hash trees behind sets: a balanced search tree by element hash with bins of equal hashes,
// its nodes, bins, membership, insertion and deletion, and the sets made of them. The hash
// is in hashing.cpp, the set algebra in set_algebra.cpp.
// Invariants: every hash in htleft <= hmax of htleft < every hash in htright; equal hashes
// share one leaf or bin; no element twice, never OM; children's heights differ by <= 1.
#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>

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

// A long bin (a set above 65536 elements, a map with many images of one value, a relation
// whose pairs share a first component) is searched through an index of its elements by
// full-width hash (mcFull_Hash), kept beside the store for the bin's newest list cell and
// moved to the new cell at each insertion; the cell is marked Mark_Side, and the sweep
// releases the index of a dead one. A lookup compares full hashes before values. Images
// are found through a second table by the full hash of the pair's first component, made
// when first asked. A bin's cells are never changed in place.
namespace {

// Open addressing, linear probing; an entry is tag << 32 | element, 0 when empty. The tag
// is the hash's high half with its low bit set, and chooses the first slot too, so that a
// table grows without the elements' hashes.
inline uint32_t Tag_Of(uint64_t h) { return static_cast<uint32_t>(h >> 32) | 1; }
inline size_t First_Slot(const Bin_Table& t, uint32_t tag) {
  return (tag * 0x9e3779b1u >> 1) & (t.slots.size() - 1);
}

void Table_Put(Bin_Table& t, uint32_t tag, IPtr e) {
  size_t mask = t.slots.size() - 1;
  size_t i = First_Slot(t, tag);
  while (t.slots[i]) i = (i + 1) & mask;
  t.slots[i] = static_cast<uint64_t>(tag) << 32 | e;
  t.count++;
}

void Table_Add(Bin_Table& t, uint64_t h, IPtr e) {
  if (2 * (static_cast<size_t>(t.count) + 1) > t.slots.size()) {
    std::vector<uint64_t> old(t.slots.empty() ? 16 : 2 * t.slots.size(), 0);
    old.swap(t.slots);
    t.count = 0;
    for (uint64_t s : old)
      if (s) Table_Put(t, static_cast<uint32_t>(s >> 32), static_cast<IPtr>(s));
  }
  Table_Put(t, Tag_Of(h), e);
}

// Calls f(element) for each entry of h's tag until f answers true; answers that.
template <class F>
bool Table_Find(const Bin_Table& t, uint64_t h, F&& f) {
  if (t.slots.empty()) return false;
  uint32_t tag = Tag_Of(h);
  size_t mask = t.slots.size() - 1;
  for (size_t i = First_Slot(t, tag); t.slots[i]; i = (i + 1) & mask) {
    Walk_Step();
    if (static_cast<uint32_t>(t.slots[i] >> 32) == tag && f(static_cast<IPtr>(t.slots[i])))
      return true;
  }
  return false;
}

void Fill(Bin_Table& t, IPtr bin, uint64_t (*hash)(IPtr)) {
  for (IPtr l = bin; l != Nil; l = B(l)->list.next) {
    Walk_Step();
    IPtr v = B(l)->list.info;  // a copy: the packed field may be misaligned
    Table_Add(t, hash(v), v);
  }
}

// The index of a bin: the one it has, or a new one for a bin long enough; null otherwise
// (and when the memory outside the store runs out: the bin is then searched along its list).
Bin_Index* Bin_Index_Of(IPtr bin) {
  if (B(bin)->header.mark & Mark_Side) {
    auto it = long_bins.bin_indexes.find(bin);
    tv_assert(it != long_bins.bin_indexes.end());
    return &it->second;
  }
  int32_t len = 0;
  for (IPtr l = bin; l != Nil && len < Bin_Index_Min; l = B(l)->list.next) len++;
  if (len < Bin_Index_Min) return nullptr;
  try {
    Bin_Index index;
    Fill(index.whole, bin, mcFull_Hash);
    index.len = index.whole.count;
    auto [it, fresh] = long_bins.bin_indexes.emplace(bin, std::move(index));
    tv_assert(fresh);
    B(bin)->header.mark |= Mark_Side;
    return &it->second;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool Indexed_In(const Bin_Index& index, IPtr x) {
  return Table_Find(index.whole, mcFull_Hash(x), [&](IPtr e) { return mcEq(x, e) != 0; });
}

// bin = x consed onto old: old's index, if it has one, moves to bin with x added.
void Index_Cons(IPtr bin, IPtr old) {
  if (!(B(old)->header.mark & Mark_Side)) return;
  auto node = long_bins.bin_indexes.extract(old);
  B(old)->header.mark &= static_cast<uint8_t>(~Mark_Side);
  IPtr v = B(bin)->list.info;
  try {
    Bin_Index& index = node.mapped();
    Table_Add(index.whole, mcFull_Hash(v), v);
    if (index.has_keys) Table_Add(index.keys, mcKey_Hash(v), v);
    index.len++;
  } catch (const std::bad_alloc&) {
    return;  // the index is dropped: the new bin is indexed again when next searched
  }
  node.key() = bin;
  long_bins.bin_indexes.insert(std::move(node));
  B(bin)->header.mark |= Mark_Side;
}

}  // namespace

void Release_Side_Record(IPtr p) { long_bins.bin_indexes.erase(p); }
void Clear_Side_Records() { long_bins.bin_indexes.clear(); }

bool Check_Side_Records(const char** why) {
  for (const auto& [bin, index] : long_bins.bin_indexes) {
    if (Kind(bin) != List || !(B(bin)->header.mark & Mark_Side)) {
      *why = "a bin index for a block that is no marked bin";
      return false;
    }
    std::unordered_set<IPtr> held;
    for (uint64_t s : index.whole.slots)
      if (s) held.insert(static_cast<IPtr>(s));
    int32_t len = 0;
    for (IPtr l = bin; l != Nil; l = B(l)->list.next, len++) {
      IPtr v = B(l)->list.info;  // a copy: the packed field may be misaligned
      if (!held.count(v)) {
        *why = "a bin element missing from its index";
        return false;
      }
    }
    if (len != index.len || index.whole.count != len ||
        (index.has_keys && index.keys.count != len)) {
      *why = "a bin index of another length than its bin";
      return false;
    }
  }
  return true;
}

size_t Side_Record_Count() { return long_bins.bin_indexes.size(); }

// The one element of a long bin whose key (a pair's first component) may equal i: 0 when
// there is none, 1 with it in *pair, 2 when there are more or the bin has no index.
int Indexed_Image(IPtr bin, IPtr i, IPtr* pair) {
  Bin_Index* index = Bin_Index_Of(bin);
  if (!index) return 2;
  try {
    if (!index->has_keys) {
      Fill(index->keys, bin, mcKey_Hash);
      index->has_keys = true;
    }
  } catch (const std::bad_alloc&) {
    index->keys = Bin_Table();
    return 2;
  }
  int found = 0;
  Table_Find(index->keys, mcKey_Hash(i), [&](IPtr e) {
    *pair = e;
    return ++found > 1;
  });
  return found;
}

IPtr Add_To_Bin(IPtr x, IPtr leaf) {
  if (Kind(leaf) == List) {
    if (mcIn_Bin(x, leaf)) return leaf;
    IPtr bin = New_List(x, leaf);
    Index_Cons(bin, leaf);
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

// A bin not indexed yet is searched along its list; one found long on the way gets its index.
int mcIn_Bin(IPtr x, IPtr bin) {
  if (B(bin)->header.mark & Mark_Side) return Indexed_In(*Bin_Index_Of(bin), x);
  int32_t n = 0;
  for (IPtr l = bin; l != Nil; l = B(l)->list.next) {
    if (++n > Bin_Index_Min) {
      if (const Bin_Index* index = Bin_Index_Of(bin)) return Indexed_In(*index, x);
      return mcIn_List(x, l);
    }
    Walk_Step();
    if (mcEq(x, B(l)->list.info)) return 1;
  }
  return 0;
}

int mcIn_HTree(IPtr x, IPtr t) {
  if (t == NilHT) return 0;
  int16_t h = mcHash(x, 1);
  if (Max_Hash(t) < h) return 0;
  while (Kind(t) == HTree) {
    IPtr left = B(t)->htree.htleft;
    t = HGoes_Right(t, h) ? static_cast<IPtr>(B(t)->htree.htright) : left;
  }
  if (Kind(t) == List) return mcIn_Bin(x, t);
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
    if (HGoes_Right(t, h)) {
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
  if (HGoes_Right(t, h)) {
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

// Rebalances node n in place; returns the node that takes its place. A rotation puts n
// below that node, its one holder now (n may have been a root, held by nothing).
static IPtr NS_Bal(IPtr n) {
  IPtr l = B(n)->htree.htleft, r = B(n)->htree.htright;
  int d = mcHHgt(l) - mcHHgt(r);
  if (-max_delta <= d && d <= max_delta) {
    HTFix(n);
    return n;
  }
  Set_Holders(n, Held_Once);
  Write_Barrier(n);
  if (d > max_delta) {
    Write_Barrier(l);
    if (mcHHgt(B(l)->htree.htleft) - mcHHgt(B(l)->htree.htright) < 0) {
      IPtr m = B(l)->htree.htright;
      Write_Barrier(m);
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
  Write_Barrier(r);
  if (mcHHgt(B(r)->htree.htleft) - mcHHgt(B(r)->htree.htright) > 0) {
    IPtr m = B(r)->htree.htleft;
    Write_Barrier(m);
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
    bool right = HGoes_Right(t, h);
    IPtr old = right ? B(t)->htree.htright : B(t)->htree.htleft;
    int16_t old_hgt = mcHHgt(old);
    IPtr c = NS_With(x, old, h, added);
    if (c != old) Write_Barrier(t);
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
// Insertion and deletion into a tree its builder holds alone (Own_Tree)
//
// The path down to the element's place is made the builder's own first: from the first node
// that is not (the root while it is borrowed, then any node held more than once) every node
// down is copied. The element then goes in and the path is fixed from the bottom: a node whose
// children stay balanced gets its counts (as New_HTree would make it), one that is not rotates
// in place (NS_Bal). One element changes a child's height by one at most, so the two heights
// differ by two, and there NS_Bal builds what HCat builds: the tree is, node for node, the one
// mcHWith and mcHLess build. A rotation changes the taller child and maybe its inner child,
// which a deletion may share: those are made own first.
namespace {

constexpr int Own_Path_Max = 64;  // a tree has at most 65536 leaves: its height stays below 30

struct Own_Path {
  IPtr node[Own_Path_Max];
  bool right[Own_Path_Max];     // the path goes on to node's right
  int16_t below[Own_Path_Max];  // the height the path's child of node had on the way down
  int depth = 0;
};

// The nodes down to where elements of hash h live; that leaf or bin (NilHT in an empty tree).
IPtr Own_Descend(IPtr t, int16_t h, Own_Path& p) {
  if (t == NilHT) return t;
  while (Kind(t) == HTree) {
    tv_assert(p.depth < Own_Path_Max);
    bool right = HGoes_Right(t, h);
    p.node[p.depth] = t;
    p.right[p.depth++] = right;
    t = right ? static_cast<IPtr>(B(t)->htree.htright) : static_cast<IPtr>(B(t)->htree.htleft);
    p.below[p.depth - 1] = mcHHgt(t);
  }
  return t;
}

// Every store into a node of an own tree goes through here.
void Set_Child(IPtr n, bool right, IPtr c) {
  Write_Barrier(n);
  if (right) B(n)->htree.htright = c;
  else B(n)->htree.htleft = c;
}

// c takes the place of the path's node k (the root when k is 0): held by its parent, or by
// the set, or by the slot alone. A node that only moved within the tree keeps its count
// (one shared with other values stays so, at the root too).
void Own_Link(Own_Tree& o, const Own_Path& p, int k, IPtr c, bool moved) {
  if (k == 0) {
    o.Set_Root(c);
    o.owned = Kind(c) != HTree || Holders(c) != Held_More;
    if (Kind(c) != HTree) {
      if (o.set) Hold(c);
    } else if (Holders(c) != Held_More) {
      Set_Holders(c, o.set ? Held_Once : Held_None);
    }
    return;
  }
  Set_Child(p.node[k - 1], p.right[k - 1], c);
  if (!moved) Hold(c);
}

// A copy of node n: n's children are held by both now.
IPtr Copy_Node(IPtr n) {
  IPtr l = B(n)->htree.htleft, r = B(n)->htree.htright;
  IPtr copy = New_HTree(l, r);
  if (Kind(l) == HTree) Set_Holders(l, Held_More);
  if (Kind(r) == HTree) Set_Holders(r, Held_More);
  return copy;
}

// The child of own node n made own: copied unless n alone holds it.
IPtr Own_Child(const Own_Tree& o, IPtr n, bool right) {
  IPtr c = right ? B(n)->htree.htright : B(n)->htree.htleft;
  if (Kind(c) != HTree || Holders(c) == Held_Once) return c;
  tv_assert(!o.no_copies);
  IPtr copy = Copy_Node(c);
  Set_Child(n, right, copy);
  Hold(copy);
  return copy;
}

// Every node of the path made own, the copies linked in; allocates.
void Own_Path_Nodes(Own_Tree& o, Own_Path& p) {
  bool own = o.owned;
  for (int k = 0; k < p.depth; k++) {
    IPtr n = p.node[k];
    if (own && (k == 0 || Holders(n) == Held_Once)) continue;
    own = false;  // so is every node below
    tv_assert(!o.no_copies);
    IPtr copy = Copy_Node(n);
    Own_Link(o, p, k, copy, false);
    p.node[k] = copy;
  }
  o.owned = true;
}

// The path's nodes above level k fixed from the bottom, each rotated where its children's
// heights differ by two.
// delta: the elements the tree gained (or lost). Where the path's child kept its height, the
// node keeps its height and balance: only its count and largest hash change, and its other
// child is not read.
void Own_Fix(Own_Tree& o, Own_Path& p, int k, int32_t delta) {
  while (k-- > 0) {
    IPtr n = p.node[k];
    IPtr c =
        p.right[k] ? static_cast<IPtr>(B(n)->htree.htright) : static_cast<IPtr>(B(n)->htree.htleft);
    if (mcHHgt(c) == p.below[k]) {
      B(n)->htree.hlen += delta;
      if (p.right[k]) B(n)->htree.hmax = Max_Hash(c);
      continue;
    }
    int d = mcHHgt(B(n)->htree.htleft) - mcHHgt(B(n)->htree.htright);
    if (-max_delta <= d && d <= max_delta) {
      HTFix(n);
      continue;
    }
    c = Own_Child(o, n, d < 0);  // the taller child, and the inner one of its children
    int dc = mcHHgt(B(c)->htree.htleft) - mcHHgt(B(c)->htree.htright);
    if (d > 0 && dc < 0) Own_Child(o, c, true);
    if (d < 0 && dc > 0) Own_Child(o, c, false);
    Own_Link(o, p, k, NS_Bal(n), true);
  }
}

// c takes the place at the path's end: the path made own first (copies, which change no
// value), then, a set's tree allocating nothing from there, c linked and the path fixed.
void Own_Change(Own_Tree& o, Own_Path& p, IPtr c, int32_t delta) {
  Own_Path_Nodes(o, p);
  bool was = o.no_copies;
  if (o.set) o.no_copies = true;
  Own_Link(o, p, p.depth, c, false);
  Own_Fix(o, p, p.depth, delta);
  o.no_copies = was;
}

}  // namespace

bool mcOwn_With(Own_Tree& o, IPtr x) {
  const int16_t h = mcHash(x, 1);
  Own_Path p;
  IPtr t = Own_Descend(o.Root(), h, p);
  if (t == NilHT) {
    Own_Link(o, p, 0, x, false);
    o.owned = true;
    return true;
  }
  Slot_Frame frame;
  IPtr* c = frame.Push();
  int16_t g = mcHash(t, 1);
  if (g == h) {
    *c = Add_To_Bin(x, t);
    if (*c == t) return false;
  } else if (IPtr n = o.spare) {  // a node nothing holds any more, made anew
    o.spare = 0;
    Set_Child(n, false, h < g ? x : t);
    Set_Child(n, true, h < g ? t : x);
    HTFix(n);
    Hold(x);
    Hold(t);
    *c = n;
  } else {
    *c = h < g ? New_HTree(x, t) : New_HTree(t, x);
  }
  Own_Change(o, p, *c, 1);
  return true;
}

void mcOwn_Set_Place(Own_Tree& o, int16_t h, IPtr c) {
  Own_Path p;
  IPtr old = Own_Descend(o.Root(), h, p);
  Own_Change(o, p, c, mcHLen(c) - mcHLen(old));
}

void mcOwn_Replace_Place(Own_Tree& o, IPtr pair) {
  const int16_t h = mcHash(pair, 1);
  Own_Path p;
  const int32_t gone = mcHLen(Own_Descend(o.Root(), h, p));
  // What the removal's rotations may change: the path, the siblings along it, and the
  // children of a sibling taller than the path's child (only there can a node rotate, its
  // path child one lower); then the way the insertion takes, to the first leaf above h (or
  // the last).
  Own_Path_Nodes(o, p);
  for (int k = 0; k < p.depth; k++) {
    IPtr sib = Own_Child(o, p.node[k], !p.right[k]);
    if (Kind(sib) != HTree || B(sib)->htree.hhgt <= p.below[k]) continue;
    Own_Child(o, sib, false);
    Own_Child(o, sib, true);
  }
  if (h < INT16_MAX)
    for (IPtr n = o.Root(); Kind(n) == HTree && n != NilHT;) {
      bool right = HGoes_Right(n, static_cast<int16_t>(h + 1));
      n = Own_Child(o, n, right);
    }
  o.no_copies = true;
  int k = p.depth;
  if (k == 0) {
    o.Set_Root(NilHT);
  } else {  // the place's node gives way to its other child, and takes the pair later
    IPtr n = p.node[--k];
    Own_Link(o, p, k, p.right[k] ? B(n)->htree.htleft : B(n)->htree.htright, true);
    Own_Fix(o, p, k, -gone);
    Set_Holders(n, Held_None);
    o.spare = n;
  }
  mcOwn_With(o, pair);
  tv_assert(!o.spare);
  o.no_copies = false;
}

bool mcOwn_Less(Own_Tree& o, IPtr x) {
  const int16_t h = mcHash(x, 1);
  Own_Path p;
  IPtr t = Own_Descend(o.Root(), h, p);
  if (t == NilHT || mcHash(t, 1) != h) return false;
  Slot_Frame frame;
  IPtr* c = frame.Push(Take_From_Bin(x, t));
  if (*c == t) return false;
  Own_Path_Nodes(o, p);
  int k = p.depth;
  if (*c != Nil) {
    Own_Link(o, p, k, *c, false);
  } else if (k == 0) {
    o.Set_Root(NilHT);
  } else {  // the node above gives way to its other child
    IPtr n = p.node[--k];
    Own_Link(o, p, k, p.right[k] ? B(n)->htree.htleft : B(n)->htree.htright, true);
  }
  Own_Fix(o, p, k, -1);
  return true;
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
