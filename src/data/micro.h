// SPDX-License-Identifier: GPL-3.0-or-later
// Value operations on tuple trees, hash trees, lists and collections.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "../common/block.h"
#include "store.h"

// Tuple trees and hash trees are balanced alike: at every inner node the children's
// heights differ by at most this.
constexpr int Max_Height_Delta = 1;

// Tuple trees. Components are numbered from 0 inside a tree.
IPtr mcCat(IPtr a, IPtr b);
IPtr Cat(IPtr a, IPtr b);
IPtr mcAccess(IPtr tree, int32_t i);
IPtr mcUpdate(IPtr tree, int32_t i, IPtr x);
bool mcUpdate_Held(IPtr tuple, int32_t i, IPtr x);
IPtr mcTSlice(IPtr tree, int32_t at, int32_t to);
IPtr TSlice(IPtr tree, int32_t at, int32_t to);
int mcIn_Tree(IPtr x, IPtr tree);
IPtr mcList_Tree(IPtr list);
IPtr mcTrim(IPtr x);
IPtr mcTTrim(IPtr tree);
IPtr mcLTrim(IPtr list);
// Of a non-empty tree or a leaf.
inline int32_t mcTLen(IPtr t) { return Kind(t) == Tree ? B(t)->tree.len : 1; }
inline int16_t mcTHgt(IPtr t) { return Kind(t) == Tree ? B(t)->tree.hgt : 1; }

// Generic traversal of lists, tuple trees and hash trees: the work list lives in a slot.
IPtr mcStart(IPtr x);
int mcNext(IPtr* x, IPtr* work, int ordered);

// The same walks with their state in a block of their own, so that a step allocates
// nothing: made for a tree and a companion value kept beside the state (a position, or OM).
IPtr mcWalk_Start(IPtr tree, IPtr companion);
bool mcWalk_Next(IPtr walk, IPtr* x, int ordered);
inline IPtr mcWalk_Companion(IPtr walk) { return B(walk)->array.data[0]; }
inline void mcWalk_Set_Companion(IPtr walk, IPtr v) {
  Write_Barrier(walk);
  B(walk)->array.data[0] = v;
}

// Tuples.
IPtr mcTwo_Tuple(IPtr x, IPtr y);
void mcFromb(IPtr lhs, IPtr rhs);
void mcFrome(IPtr lhs, IPtr rhs);

// Hash trees.
int16_t Hash_Any(IPtr x, int is_element);
// An integer hashes to its value: inline, for the integers most sets hold.
inline int16_t mcHash(IPtr x, int is_element) {
  return Kind(x) == Integer ? Int_Val(x) : Hash_Any(x, is_element);
}
void HTFix(IPtr t);
// Whether elements of hash h belong in inner node t's right subtree (above its left's
// largest hash). Past t's own largest hash they do, without a look at the left child.
inline bool HGoes_Right(IPtr t, int16_t h) {
  if (h > B(t)->htree.hmax) return true;
  IPtr l = B(t)->htree.htleft;
  return (Kind(l) == HTree ? static_cast<int16_t>(B(l)->htree.hmax) : mcHash(l, 1)) < h;
}
int32_t mcHLen(IPtr t);
int16_t mcHHgt(IPtr t);
IPtr mcHCat(IPtr a, IPtr b);
IPtr HCat(IPtr a, IPtr b);
IPtr Add_To_Bin(IPtr x, IPtr leaf);
IPtr Take_From_Bin(IPtr x, IPtr leaf);
int mcIn_HTree(IPtr x, IPtr t);
// Bins of this many elements or more are searched through an index.
constexpr int32_t Bin_Index_Min = 16;
// x is in the bin: through its index (made for a long bin), else along the list.
int mcIn_Bin(IPtr x, IPtr bin);
IPtr mcHWith(IPtr x, IPtr t);
IPtr mcHLess(IPtr x, IPtr t);
void mcNSHWith(IPtr x, IPtr* slot);
void mcNSBal(IPtr* slot);
// A hash tree that its builder holds alone changes in place: the root in a slot (or in the
// field of a set that its variable alone holds); owned: the root node is the builder's own
// (false while it is an operand's). Nodes shared with other values are copied before they
// change, and the tree is the one mcHWith and mcHLess build, node for node. With and Less
// answer whether x went in or out; the element must stay reachable meanwhile.
struct Own_Tree {
  IPtr* slot = nullptr;
  IPtr set = 0;
  bool owned = false;
  bool no_copies = false;  // every node on the way is the builder's own: nothing allocates
  IPtr spare = 0;          // a node of the tree nothing holds any more, for With to reuse
  IPtr Root() const { return set ? static_cast<IPtr>(B(set)->set.set_value) : *slot; }
  void Set_Root(IPtr t) {
    if (set) {
      Write_Barrier(set);
      B(set)->set.set_value = t;
    } else {
      *slot = t;
    }
  }
};
bool mcOwn_With(Own_Tree& o, IPtr x);
bool mcOwn_Less(Own_Tree& o, IPtr x);
// The place of pair's hash, holding pairs of its key only, taken out as HDel_Image takes it
// (the node above gives way to the other child), then pair put in as mcHWith puts it. Every
// node that either changes is copied first where shared (which changes no value), so
// nothing allocates once the tree starts to change: the new pair's node is the place's.
void mcOwn_Replace_Place(Own_Tree& o, IPtr pair);
// The leaf or bin of hash h replaced by c, which has the same hash.
void mcOwn_Set_Place(Own_Tree& o, int16_t h, IPtr c);
int mcSubset(IPtr a, IPtr b);
IPtr mcUnion(IPtr a, IPtr b);
IPtr mcInter(IPtr a, IPtr b);
IPtr mcDiff(IPtr a, IPtr b);
IPtr mcHAny(IPtr t);
// Full-width hashes, equal for values equal by mcEq: of the whole value, and of its key (a
// pair's first component, else the value). Never allocate.
uint64_t mcFull_Hash(IPtr x);
uint64_t mcKey_Hash(IPtr x);
// The one pair of a long bin whose first component may equal i (it is still to be compared):
// 0 when there is none, 1 with it in *pair, 2 when there may be more or the bin is short.
int Indexed_Image(IPtr bin, IPtr i, IPtr* pair);
// The indexes of long bins (mc_htree.cpp): each bin's elements by full hash, and by the full
// hash of their keys once images are asked, kept for the bin's newest list cell, which has
// Mark_Side. A table entry is a tag (the hash's high half) and the element.
struct Bin_Table {
  std::vector<uint64_t> slots;
  int32_t count = 0;
};
struct Bin_Index {
  Bin_Table whole, keys;
  int32_t len = 0;
  bool has_keys = false;
};
struct Bin_Indexes {
  std::unordered_map<IPtr, Bin_Index> bin_indexes;
};
extern Bin_Indexes long_bins;

// Maps: sets of pairs, looked up by the hash of the first component.
IPtr mcImages(IPtr f, IPtr i);
// m(x) := y where the set m is held by its variable alone: the pair [x, y] goes in place,
// the nodes held once that the general path would rebuild just as they stood reused. The tree is
// the one the general path builds, node for node. All that allocates comes before the first change.
// False, changing nothing, otherwise.
bool mcImage_Held(IPtr set, IPtr x, IPtr y);
IPtr mcDel_Image(IPtr f, IPtr i);
IPtr HDel_Image(IPtr f, IPtr i, int16_t h);
IPtr LDel_Image(IPtr f, IPtr i);
IPtr mcWith(IPtr i, IPtr s);
// s := s with i where the set s is held by its variable alone: i put in in place (nothing
// allocates once the tree changes). True; i must not be OM.
bool mcWith_Held(IPtr s, IPtr i);
IPtr mcLess(IPtr i, IPtr s);
IPtr mcLLess(IPtr i, IPtr l);
void mcFrom(IPtr lhs, IPtr rhs);

// Kind tests: any number; an integer; an integer or a rational. Inline: the arithmetic
// dispatches on them at every operation.
inline int is_num(IPtr x) {
  int k = Kind(x);
  return k == Integer || k == Bignum || k == Rational || k == Real;
}
inline int is_big(IPtr x) { return Kind(x) == Integer || Kind(x) == Bignum; }
inline int is_rat(IPtr x) { return is_big(x) || Kind(x) == Rational; }

// Equality, order, length, strings and lists. mcEq and mcHash never allocate.
int mcEq(IPtr x, IPtr y);
int mcLt(IPtr a, IPtr b);
// a < b for two integers or rationals, by cross multiplication.
int Rat_Lt(IPtr a, IPtr b);
int32_t mcLen(IPtr x);
// The length of a String, without walking it.
int32_t mcStr_Len(IPtr s);
IPtr mcStr_Concat(IPtr a, IPtr b);
IPtr mcStr_Rep(int16_t n, IPtr s);
IPtr mcRep(int16_t n, IPtr t);
int mcSubstr(const char* s, const char* t);
IPtr mcCons(IPtr x, IPtr l);
int mcIn_List(IPtr x, IPtr l);
IPtr mcRev(IPtr l);
void mcAssign(IPtr lhs, IPtr rhs);
IPtr mcCnt(int16_t a, int16_t b, int16_t step);
// The values a range list [current, bound, step, ...] yields, in order, as a List: next
// gives the current value and advances the range, or answers false at the end. Every
// range list is made this way; the range must stay reachable meanwhile.
IPtr mcRange_List(IPtr range, bool (*next)(IPtr range, IPtr* value));

// Places: selector assignment and reading.
IPtr mcModify(IPtr val, IPtr sels, IPtr new_val);
// The new value of a variable whose value val is assigned new_val at the place sels
// selects; a tuple or map the variable alone holds may be changed in place and returned.
IPtr mcModify_Var(IPtr val, IPtr sels, IPtr new_val);
IPtr mcVal(IPtr r);
IPtr mcSSlice(IPtr str, int32_t at, int32_t to);
// The positions of a slice (lo..hi) of a tuple or string whose first position is origin:
// an omitted (Nil) lo is origin, an omitted hi the last position. False when a bound is
// no integer or lo lies before origin; at..to may be empty or reversed.
bool mcSlice_Bounds(IPtr lo, IPtr hi, int64_t origin, int64_t len, int64_t* at, int64_t* to);
// The part at..to of tuple tree t (tree indices; empty when to < at, a negative at counts
// as 0, indices past the end are cut).
IPtr mcTSlice_Cut(IPtr t, int64_t at, int64_t to);
void mcDel_Env(IPtr lhs);

// The state of the walks of values: the nesting of the recursive ones (Depth_Guard), and
// the pairs already met by one comparison (mcEq). A pair on a tuple walk's work list is
// marked with that walk's generation: the result is the conjunction of every pair put
// there, so a pair met again adds nothing. A pair whose comparison has ended is marked
// with its result and the generation of the outermost comparison (Eq_Scope): sets compare
// their elements by nested comparisons, and without the results shared parts would be
// compared once per path to them. An entry overwritten only costs a repeated comparison.
struct Seen_Pair {
  IPtr a, b;
  uint32_t gen;
  uint32_t state;  // 0 on the work list of walk gen; Pair_Equal or Pair_Unequal
};
constexpr uint32_t Pair_Equal = 1, Pair_Unequal = 2;
constexpr int Seen_Bits = 12;
struct Walk_State {
  int16_t data_depth = 0;
  Seen_Pair seen[1 << Seen_Bits] = {};
  uint32_t seen_gen = 0;
  int32_t eq_scopes = 0;   // open Eq_Scopes
  uint32_t scope_gen = 0;  // the outermost one's generation
};
extern Walk_State walks;

// One level of nesting, counted in a depth counter while the guard lives. The default
// guard bounds the recursion of data operations on nested values, and the stack slots
// they use: entering one level more than nesting_limits.data, or with fewer than Slot_Reserve
// free stack slots, reports "Stack Overflow". A guard on another counter reports it on
// entering one level more than limit; a limit of 0 only counts.
constexpr int Slot_Reserve = 40;
class Depth_Guard {
 public:
  Depth_Guard();
  explicit Depth_Guard(int16_t& depth, int limit = 0);
  ~Depth_Guard() { depth_--; }
  Depth_Guard(const Depth_Guard&) = delete;
  Depth_Guard& operator=(const Depth_Guard&) = delete;

 private:
  int16_t& depth_;
};

// The comparisons made while the outermost scope lives share their results: values do not
// change while they are compared (mcEq allocates nothing), blocks may be reused after.
// The first generation after the counter wraps, every entry cleared.
uint32_t Restart_Generations();
class Eq_Scope {
 public:
  Eq_Scope() : outer_(walks.eq_scopes++ == 0) {
    if (outer_) walks.scope_gen = ++walks.seen_gen == 0 ? Restart_Generations() : walks.seen_gen;
  }
  ~Eq_Scope() { walks.eq_scopes--; }
  Eq_Scope(const Eq_Scope&) = delete;
  Eq_Scope& operator=(const Eq_Scope&) = delete;
  // The outermost comparison's own pair is met only once: it needs no result kept.
  bool Outer() const { return outer_; }

 private:
  bool outer_;
};

// Walks the elements of a tuple tree, a hash tree or a list (bins included) in order,
// without allocating. The walked structure must stay reachable while it is used.
struct Elem_Walk {
  static constexpr int Cap = 128;  // balanced trees of any size stay far below this height
  IPtr stack[Cap];
  int n = 0;
  explicit Elem_Walk(IPtr t);
  bool Next(IPtr* x);
};

// The value of a number as a double, computed as the conversion to reals does.
double Num_Double(IPtr x);
