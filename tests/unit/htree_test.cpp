// SPDX-License-Identifier: GPL-3.0-or-later
// Hash trees and sets: the hash table, tree invariants after random operations against a
// sorted model, the set algebra, and a set of 100000 integers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/hooks.h"
#include "common/stack.h"
#include "data/micro.h"
#include "data/mp.h"
#include "data/random.h"
#include "number_text.h"
#include "support.h"

namespace {

class Hash_Trees : public ::testing::Test {
 protected:
  void SetUp() override { Fresh_Interpreter(); }
};

int64_t Value(IPtr x) {
  if (Kind(x) == Integer) return Int_Val(x);
  int64_t v = 0;
  for (int i = BN_Len(x) - 1; i >= 0; i--) v = v * 16384 + BN_Digits(x)[i];
  return v * B(x)->bn.sign;
}

struct Shape {
  int height;
  int16_t lo, hi;  // smallest and largest element hash
};

// Every invariant of a non-empty hash tree: search order, bins, balance, cached fields.
Shape Check_HTree(IPtr t) {
  if (Kind(t) == List) {
    int16_t h = mcHash(B(t)->list.info, 1);
    for (IPtr l = t; l != Nil; l = B(l)->list.next) {
      EXPECT_EQ(mcHash(B(l)->list.info, 1), h);
      EXPECT_NE(static_cast<IPtr>(B(l)->list.info), OM);
      for (IPtr m = B(l)->list.next; m != Nil; m = B(m)->list.next)
        EXPECT_FALSE(mcEq(B(l)->list.info, B(m)->list.info)) << "duplicate in a bin";
    }
    return {1, h, h};
  }
  if (Kind(t) != HTree) {
    EXPECT_NE(t, OM);
    int16_t h = mcHash(t, 1);
    return {1, h, h};
  }
  IPtr l = B(t)->htree.htleft, r = B(t)->htree.htright;
  EXPECT_NE(l, NilHT);
  EXPECT_NE(r, NilHT);
  Shape a = Check_HTree(l), b = Check_HTree(r);
  EXPECT_LT(a.hi, b.lo) << "search order";
  EXPECT_LE(std::abs(a.height - b.height), 1);
  EXPECT_EQ(static_cast<int>(B(t)->htree.hhgt), std::max(a.height, b.height) + 1);
  EXPECT_EQ(static_cast<int32_t>(B(t)->htree.hlen), mcHLen(l) + mcHLen(r));
  EXPECT_EQ(static_cast<int16_t>(B(t)->htree.hmax), b.hi);
  return {std::max(a.height, b.height) + 1, a.lo, b.hi};
}

std::set<int64_t> Contents(IPtr t) {
  std::set<int64_t> s;
  if (t == NilHT) return s;
  Check_HTree(t);
  Elem_Walk w(t);
  IPtr e;
  size_t n = 0;
  while (w.Next(&e)) {
    s.insert(Value(e));
    n++;
  }
  EXPECT_EQ(n, s.size()) << "an element occurs twice";
  EXPECT_EQ(static_cast<int32_t>(n), mcHLen(t));
  return s;
}

// Values whose hashes collide: k * 65536 + s hashes like s.
int64_t Pick(std::mt19937& rng) {
  int64_t s = static_cast<int64_t>(rng() % 40);
  return rng() % 3 == 0 ? s + 65536 * static_cast<int64_t>(rng() % 5 + 1) : s;
}

IPtr Set_Of(const std::set<int64_t>& m) {
  IPtr* old_top = stack.Top;
  IPtr* l = Push_Slot();
  IPtr* x = Push_Slot();
  *l = Nil;
  for (int64_t v : m) {
    *x = New_Integer(static_cast<int32_t>(v));
    *l = New_List(*x, *l);
  }
  IPtr s = New_Set(*l);
  stack.Top = old_top;
  return s;
}

TEST_F(Hash_Trees, RandomInsertAndDeleteMatchASortedModel) {
  store.gc_stress = 11;
  std::mt19937 rng(3);
  std::set<int64_t> model;
  IPtr* t = Push_Slot();
  IPtr* x = Push_Slot();
  IPtr* built = Push_Slot();
  *t = NilHT;
  for (int step = 0; step < 1500; step++) {
    int64_t v = Pick(rng);
    *x = New_Integer(static_cast<int32_t>(v));
    if (rng() % 3) {
      *t = mcHWith(*x, *t);
      model.insert(v);
    } else {
      *t = mcHLess(*x, *t);
      model.erase(v);
    }
    ASSERT_EQ(Contents(*t), model) << "step " << step;
    EXPECT_EQ(mcIn_HTree(*x, *t), model.count(v) ? 1 : 0);
    if (step % 100 == 0) {  // the same contents built in place from a list
      *built = Set_Of(model);
      EXPECT_EQ(Contents(B(*built)->set.set_value), model);
    }
  }
  const char* why = nullptr;
  EXPECT_TRUE(Verify_Store(&why)) << why;
}

// Built in place from a list in random order with repeats: an element already there, and
// an insertion that keeps a subtree's height, leave every cached field right.
TEST_F(Hash_Trees, BuiltInPlaceFromAListWithRepeats) {
  store.gc_stress = 13;
  std::mt19937 rng(5);
  IPtr* l = Push_Slot();
  IPtr* x = Push_Slot();
  IPtr* s = Push_Slot();
  for (int round = 0; round < 40; round++) {
    std::set<int64_t> model;
    *l = Nil;
    int n = static_cast<int>(rng() % 200);
    for (int i = 0; i < n; i++) {
      int64_t v = rng() % 4 ? Pick(rng) : static_cast<int64_t>(rng() % 3000);
      model.insert(v);
      *x = New_Integer(static_cast<int32_t>(v));
      *l = New_List(*x, *l);
      if (rng() % 4 == 0) *l = New_List(*x, *l);
    }
    *s = New_Set(*l);
    ASSERT_EQ(Contents(B(*s)->set.set_value), model) << "round " << round;
  }
}

// Two hash trees alike node for node: the same fields, the same leaves and bins in order.
bool Same_HShape(IPtr a, IPtr b) {
  if (Kind(a) != Kind(b)) return false;
  if (Kind(a) == HTree) {
    return B(a)->htree.hlen == B(b)->htree.hlen && B(a)->htree.hmax == B(b)->htree.hmax &&
           B(a)->htree.hhgt == B(b)->htree.hhgt &&
           Same_HShape(B(a)->htree.htleft, B(b)->htree.htleft) &&
           Same_HShape(B(a)->htree.htright, B(b)->htree.htright);
  }
  if (Kind(a) == List) {
    for (; a != Nil && b != Nil; a = B(a)->list.next, b = B(b)->list.next)
      if (!mcEq(B(a)->list.info, B(b)->list.info)) return false;
    return a == b;
  }
  return mcEq(a, b);
}

// Whether key's place in t is a lone pair whose hash is the largest on the left of a node
// above it: taken out, it leaves the insertion to come down on that node's right.
bool Place_Turns(IPtr t, IPtr key) {
  if (t == NilHT) return false;
  auto top_hash = [](IPtr u) -> int16_t {
    return Kind(u) == HTree ? static_cast<int16_t>(B(u)->htree.hmax) : mcHash(u, 1);
  };
  const int16_t h = mcHash(key, 0);
  bool turns = false;
  while (Kind(t) == HTree) {
    IPtr left = B(t)->htree.htleft;
    int16_t m = top_hash(left);
    if (m == h) turns = true;
    t = m < h ? static_cast<IPtr>(B(t)->htree.htright) : left;
  }
  return turns && Kind(t) == Tuple && mcHash(t, 1) == h;
}

// Map assignments f(x) := y to a map its variable alone holds insert new pairs in place.
// Each must build the tree the general path builds, node for node (the order in which a
// set prints at random follows its shape), and leave every value that shares a part of it
// as it was. Keys are drawn from a range wide enough for new keys, with hashes that repeat (bins),
// from a few keys updated again and again (lone pairs, and bins of one key's pairs after f{x}), and
// from keys that share bins with elements that are no pairs.
struct Key_Draw {
  const char* name;
  int64_t (*draw)(std::mt19937& rng);
  bool images;  // some steps assign an image set f{x} := {a, b}
  bool plain;   // some steps add a plain element of a key's hash
  int share;    // at least steps / share go in place
  int steps;
};
const Key_Draw Key_Draws[] = {
    {"wide",
     [](std::mt19937& rng) -> int64_t {
       return rng() % 4 == 0 ? static_cast<int64_t>(rng() % 300) * 65536 + 7
                             : static_cast<int64_t>(rng() % 100000);
     },
     false, false, 3, 3000},
    {"few keys", [](std::mt19937& rng) -> int64_t { return static_cast<int64_t>(rng() % 40); },
     true, false, 4, 1500},
    {"shared bins",
     [](std::mt19937& rng) -> int64_t {
       return static_cast<int64_t>(rng() % 6) * 65536 + rng() % 30;
     },
     true, true, 4, 1500},
};

TEST_F(Hash_Trees, MapAssignmentInPlaceBuildsWhatCopyingBuilds) {
  store.gc_stress = 17;
  for (const Key_Draw& d : Key_Draws) {
    SCOPED_TRACE(d.name);
    Slot_Frame frame;
    std::mt19937 rng(9);
    IPtr* var = Push_Slot();   // the variable's value
    IPtr* copy = Push_Slot();  // the same assignments, by the general path
    IPtr* sel = Push_Slot();
    IPtr* key = Push_Slot();
    IPtr* val = Push_Slot();
    IPtr* kept = Push_Slot();  // values read out of the variable on the way
    *var = New_Set(Nil);
    *copy = New_Set(Nil);
    *kept = Nil;
    int in_place = 0, turned = 0, steps = d.steps;
    for (int step = 0; step < steps; step++) {
      *key = Number_From_Text(std::to_string(d.draw(rng)));
      int what = static_cast<int>(rng() % 10);
      if (d.plain && what == 0) {  // an element of the key's hash that is no pair
        *var = mcWith(*key, *var);
        *copy = mcWith(*key, *copy);
        continue;
      }
      bool image_set = d.images && what == 1;
      if (image_set) {
        *val = New_Integer(static_cast<int32_t>(rng() % 1000));
        *val = New_List(*val, Nil);
        *val = New_List(New_Integer(-1), *val);
        *val = New_Set(*val);
      } else {
        *val = New_Integer(static_cast<int32_t>(rng() % 1000));
      }
      {
        Slot_Frame inner;
        IPtr s = New_Block(Sel, 0);
        B(s)->sel.sel_is = image_set ? 2 : 1;
        B(s)->sel.at_index = *key;
        B(s)->sel.to_index = OM;
        B(s)->sel.sel_next = Nil;
        *sel = s;
      }
      IPtr before = *var;
      bool turns = Place_Turns(B(*var)->set.set_value, *key);
      *var = mcModify_Var(*var, *sel, *val);
      if (*var == before) {
        in_place++;
        turned += turns;
      }
      *copy = mcModify(*copy, *sel, *val);
      ASSERT_TRUE(Same_HShape(B(*var)->set.set_value, B(*copy)->set.set_value)) << "step " << step;
      if (rng() % 100 == 0) {  // read out of the variable, as a load does, and kept
        Hold(*var);
        *kept = New_List(*var, *kept);
        *kept = New_List(*copy, *kept);  // the general path's value at that moment
      }
    }
    Check_HTree(B(*var)->set.set_value);
    for (IPtr l = *kept; l != Nil; l = B(B(l)->list.next)->list.next) {
      IPtr general = B(l)->list.info, held = B(B(l)->list.next)->list.info;
      ASSERT_TRUE(Same_HShape(B(held)->set.set_value, B(general)->set.set_value));
    }
    EXPECT_GT(in_place, steps / d.share);
    EXPECT_GT(turned, 0);
    const char* why = nullptr;
    EXPECT_TRUE(Verify_Store(&why)) << why;
  }
}

TEST_F(Hash_Trees, SetAlgebraMatchesTheModel) {
  store.gc_stress = 17;
  std::mt19937 rng(5);
  IPtr* a = Push_Slot();
  IPtr* b = Push_Slot();
  for (int round = 0; round < 60; round++) {
    std::set<int64_t> ma, mb;
    for (int i = rng() % 30; i > 0; i--) ma.insert(Pick(rng));
    for (int i = rng() % 30; i > 0; i--) mb.insert(Pick(rng));
    *a = Set_Of(ma);
    *b = Set_Of(mb);
    IPtr ta = B(*a)->set.set_value, tb = B(*b)->set.set_value;
    std::set<int64_t> u, n, d;
    std::set_union(ma.begin(), ma.end(), mb.begin(), mb.end(), std::inserter(u, u.end()));
    std::set_intersection(ma.begin(), ma.end(), mb.begin(), mb.end(), std::inserter(n, n.end()));
    std::set_difference(ma.begin(), ma.end(), mb.begin(), mb.end(), std::inserter(d, d.end()));
    EXPECT_EQ(Contents(mcUnion(ta, tb)), u);
    EXPECT_EQ(Contents(mcUnion(tb, ta)), u);
    EXPECT_EQ(Contents(mcInter(ta, tb)), n);
    EXPECT_EQ(Contents(mcInter(tb, ta)), n);
    EXPECT_EQ(Contents(mcDiff(ta, tb)), d);
    EXPECT_EQ(mcSubset(ta, tb), std::includes(mb.begin(), mb.end(), ma.begin(), ma.end()));
    EXPECT_EQ(mcSubset(ta, mcUnion(ta, tb)), 1);
    IPtr any = mcHAny(ta);
    if (ma.empty()) EXPECT_EQ(any, OM);
    else EXPECT_TRUE(ma.count(Value(any)));
  }
}

// The set algebra as specified, by the functional insertion and deletion.
IPtr Spec_Algebra(char op, IPtr a, IPtr b) {
  Slot_Frame frame;
  IPtr* ans = frame.Push();
  bool a_small = mcHLen(a) <= mcHLen(b);
  IPtr s = a_small ? a : b, l = a_small ? b : a;
  *ans = op == '+' ? l : op == '*' ? NilHT : a;
  Elem_Walk w(op == '-' ? b : s);
  IPtr e;
  while (w.Next(&e)) {
    if (op == '+' && !mcIn_HTree(e, l)) *ans = mcHWith(e, *ans);
    if (op == '*' && mcIn_HTree(e, l)) *ans = mcHWith(e, *ans);
    if (op == '-' && mcIn_HTree(e, a)) *ans = mcHLess(e, *ans);
  }
  return *ans;
}

// A tree written out node for node, counts included.
std::string Tree_Text(IPtr t) {
  if (t == NilHT) return "{}";
  if (Kind(t) == HTree) {
    return "(" + Tree_Text(B(t)->htree.htleft) + " " + std::to_string(B(t)->htree.hlen) + "/" +
           std::to_string(B(t)->htree.hmax) + "/" + std::to_string(B(t)->htree.hhgt) + " " +
           Tree_Text(B(t)->htree.htright) + ")";
  }
  if (Kind(t) == List) {
    std::string r = "[";
    for (IPtr l = t; l != Nil; l = B(l)->list.next)
      r += std::to_string(Value(B(l)->list.info)) + ";";
    return r + "]";
  }
  return std::to_string(Value(t));
}

// Union, intersection and difference, and with and less, build their results in place
// (copying what the operands share): each result is the specified construction's tree node
// for node, and no operand changes. Operands come from set formers, from earlier results
// and from with and less, over hashes that collide in short bins and in long (indexed) ones.
TEST_F(Hash_Trees, SetAlgebraInPlaceBuildsTheSpecifiedTrees) {
  store.max_mem = 100000000;
  store.gc_stress = 29;
  std::mt19937 rng(11);
  auto draw = [&rng]() -> int64_t {
    switch (rng() % 3) {
      case 0: return static_cast<int64_t>(rng() % 300);
      case 1: return Pick(rng);
      default: return static_cast<int64_t>(rng() % 4) + 65536 * static_cast<int64_t>(rng() % 40);
    }
  };
  Slot_Frame frame;
  IPtr* pool = frame.Push(Nil);  // sets of every origin, newest first
  IPtr* x = frame.Push();
  IPtr* got = frame.Push();
  IPtr* want = frame.Push();
  std::vector<IPtr> sets;
  auto add = [&](IPtr set) {
    *pool = New_List(set, *pool);
    sets.push_back(set);
  };
  for (int i = 0; i < 6; i++) {
    std::set<int64_t> m;
    for (int k = static_cast<int>(rng() % (i % 2 ? 30 : 400)); k > 0; k--) m.insert(draw());
    add(Set_Of(m));
  }
  int long_bins = 0;
  for (int round = 0; round < 300; round++) {
    IPtr a = sets[rng() % sets.size()], b = sets[rng() % sets.size()];
    if (rng() % 8 == 0) b = a;
    IPtr ta = B(a)->set.set_value, tb = B(b)->set.set_value;
    const std::string text_a = Tree_Text(ta), text_b = Tree_Text(tb);
    for (char op : {'+', '*', '-'}) {
      *want = Spec_Algebra(op, ta, tb);
      *got = op == '+' ? mcUnion(ta, tb) : op == '*' ? mcInter(ta, tb) : mcDiff(ta, tb);
      ASSERT_EQ(Tree_Text(*got), Tree_Text(*want)) << "round " << round << " op " << op;
      if (*got != NilHT) Check_HTree(*got);
      if (rng() % 3 == 0) add(Wrap_Set(*got));
    }
    *x = Number_From_Text(std::to_string(draw()));
    *want = mcHWith(*x, ta);
    *got = mcWith(*x, a);
    ASSERT_EQ(Tree_Text(B(*got)->set.set_value), Tree_Text(*want)) << "round " << round << " with";
    if (rng() % 4 == 0) add(*got);
    Elem_Walk w(tb);
    for (int k = static_cast<int>(rng() % 5); k > 0; k--) w.Next(x);
    *want = mcHLess(*x, ta);
    *got = mcLess(*x, a);
    ASSERT_EQ(Tree_Text(B(*got)->set.set_value), Tree_Text(*want)) << "round " << round << " less";
    if (rng() % 4 == 0) add(*got);
    ASSERT_EQ(Tree_Text(B(a)->set.set_value), text_a)
        << "round " << round << ": an operand changed";
    ASSERT_EQ(Tree_Text(B(b)->set.set_value), text_b)
        << "round " << round << ": an operand changed";
    if (sets.size() > 40) sets.erase(sets.begin(), sets.begin() + 20);
    long_bins = std::max(long_bins, static_cast<int>(Side_Record_Count()));
  }
  EXPECT_GT(long_bins, 0) << "long bins took part";
  const char* why = nullptr;
  EXPECT_TRUE(Verify_Store(&why)) << why;
}

IPtr Real(double v) { return New_Real(v); }

IPtr Big(int32_t v) { return New_Integer(v); }

IPtr Pair(IPtr* hold, int a, int b) {
  *hold = New_Integer(a);
  *hold = mcCat(*hold, New_Integer(b));
  return New_Tuple(*hold, 1);
}

TEST_F(Hash_Trees, HashTable) {
  IPtr* hold = Push_Slot();
  IPtr* v = Push_Slot();
  struct Row {
    const char* what;
    std::function<IPtr()> make;
    int is_element;
    int16_t hash;
  } rows[] = {
      {"3", [] { return New_Integer(3); }, 1, 3},
      {"-3", [] { return New_Integer(-3); }, 1, -3},
      {"3.0", [] { return Real(3.0); }, 1, 3},
      {"-3.0 hashes like -3", [] { return Real(-3.0); }, 1, -3},
      {"2.5", [] { return Real(2.5); }, 1, 5002},
      {"-2.5", [] { return Real(-2.5); }, 1, -5002},
      {"16384", [] { return Big(16384); }, 1, 16384},
      {"16384.5", [] { return Real(16384.5); }, 1, 16384},
      {"-16384", [] { return Big(-16384); }, 1, -16384},
      {"65541 wraps", [] { return Big(65541); }, 1, 5},
      {"2**28 has three digits", [] { return Big(1 << 28); }, 1, 1},
      {"2**28 as a real", [] { return Real(268435456.0); }, 1, 1},
      {"true", [] { return ITRUE; }, 1, 18},
      {"false", [] { return IFALSE; }, 1, 21},
      {"OM", [] { return OM; }, 1, 17},
      {"empty string", [] { return New_String(""); }, 1, 0},
      {"ab", [] { return New_String("ab"); }, 1, 195},
      {"empty list", [] { return Nil; }, 0, 1},
      {"empty tuple", [] { return New_Tuple(NilT, 1); }, 1, 17},
      {"pair as element", [hold] { return Pair(hold, 1, 2); }, 1, 1},
      {"pair as value", [hold] { return Pair(hold, 1, 2); }, 0, 5835},
      {"{1}", [hold] {
         *hold = New_List(New_Integer(1), Nil);
         return New_Set(*hold);
       }, 0, 252},
      {"empty set", [] { return New_Set(Nil); }, 0, 0},
      {"1/2", [hold] {
         IPtr r = New_Block(Rational, 0);
         *hold = r;
         B(r)->rat.numV = New_Big(1);
         B(r)->rat.denV = New_Big(2);
         return r;
       }, 0, 5000},
  };
  for (const Row& r : rows) {
    *v = r.make();
    EXPECT_EQ(mcHash(*v, r.is_element), r.hash) << r.what;
    EXPECT_EQ(mcHash(*v, r.is_element), r.hash) << r.what << " (cached)";
  }
}

TEST_F(Hash_Trees, EqualNumbersShareOneElement) {
  IPtr* l = Push_Slot();
  IPtr* s = Push_Slot();
  IPtr* x = Push_Slot();
  *x = New_Integer(3);
  *l = New_List(*x, Nil);
  *x = Real(3.0);
  *l = New_List(*x, *l);
  *s = New_Set(*l);
  EXPECT_EQ(mcLen(*s), 1);
  *x = New_Integer(-3);
  *l = New_List(*x, Nil);
  *s = New_Set(*l);
  *x = Real(-3.0);
  EXPECT_EQ(mcIn_HTree(*x, B(*s)->set.set_value), 1);
  *l = New_List(OM, *l);
  EXPECT_EQ(New_Set(*l), OM);
  EXPECT_EQ(mcHWith(OM, NilHT), OM);
  *x = New_Integer(7);
  EXPECT_EQ(mcHLess(*x, *x), NilHT);
}

TEST_F(Hash_Trees, HundredThousandIntegers) {
  store.max_mem = 200000000;
  constexpr int N = 100000;
  IPtr* l = Push_Slot();
  IPtr* s = Push_Slot();
  IPtr* x = Push_Slot();
  IPtr* work = Push_Slot();
  *l = Nil;
  for (int i = N; i >= 1; i--) {
    *x = New_Integer(i);
    *l = New_List(*x, *l);
  }
  *s = New_Set(*l);
  *l = Nil;
  IPtr t = B(*s)->set.set_value;
  EXPECT_EQ(mcLen(*s), N);
  Shape shape = Check_HTree(t);
  EXPECT_LE(shape.height, 24);
  for (int i = -5; i <= N + 5; i++) {
    *x = New_Integer(i);
    ASSERT_EQ(mcIn_HTree(*x, t), i >= 1 && i <= N ? 1 : 0) << i;
  }
  // The ordered walk: ascending hashes, every element once.
  *work = mcStart(t);
  int count = 0;
  int16_t last = -32768;
  std::vector<bool> seen(N + 1);
  while (mcNext(x, work, 1)) {
    int16_t h = mcHash(*x, 1);
    ASSERT_LE(last, h);
    last = h;
    int64_t v = Value(*x);
    ASSERT_FALSE(seen[static_cast<size_t>(v)]);
    seen[static_cast<size_t>(v)] = true;
    count++;
  }
  EXPECT_EQ(count, N);
  *x = New_Integer(N + 1);
  *l = mcHWith(*x, t);
  EXPECT_EQ(mcHLen(*l), N + 1);
  *x = New_Integer(N / 2);
  *l = mcHLess(*x, *l);
  EXPECT_EQ(mcHLen(*l), N);
  EXPECT_EQ(mcIn_HTree(*x, *l), 0);
  Check_HTree(*l);
}

}  // namespace

// Counts the host's polls (every 302 allocations, every 4096 steps of a walk) while it lives.
struct Poll_Count {
  static inline int n = 0;
  decltype(hooks.alloc) saved = hooks.alloc;
  Poll_Count() {
    n = 0;
    hooks.alloc = [](bool poll) { n += poll; };
  }
  ~Poll_Count() { hooks.alloc = saved; }
};

// A map with many images of one value: its bin is searched through an index, so building
// it takes steps in proportion to its size (the walks' polls count the steps), and the
// answers are those of the list: equal numbers of other kinds, an element of the same
// hash that is no pair, and a collection in between (which drops the index).
TEST_F(Hash_Trees, OneValueWithManyImages) {
  store.max_mem = 200000000;
  constexpr int N = 20000;
  Poll_Count polls;
  IPtr* l = Push_Slot();
  IPtr* s = Push_Slot();
  IPtr* x = Push_Slot();
  IPtr* hold = Push_Slot();
  *l = Nil;
  for (int i = N; i >= 1; i--) {
    *x = Pair(hold, 1, i);
    *l = New_List(*x, *l);
  }
  *x = New_Integer(1);
  *l = New_List(*x, *l);
  *s = New_Set(*l);
  *l = Nil;
  EXPECT_EQ(mcLen(*s), N + 1);
  EXPECT_LT(Poll_Count::n, 2000) << "insertion into one bin is not quadratic";
  for (int pass = 0; pass < 2; pass++) {
    IPtr t = B(*s)->set.set_value;
    for (int i : {1, 2, 777, N - 1, N}) {
      *x = Pair(hold, 1, i);
      EXPECT_EQ(mcIn_HTree(*x, t), 1) << i;
      *hold = mcCat(New_Integer(1), New_Real(i));
      *x = New_Tuple(*hold, 1);
      EXPECT_EQ(mcIn_HTree(*x, t), 1) << i << ".0";
      EXPECT_EQ(mcHWith(*x, t), t) << "no second copy of " << i;
    }
    for (int i : {0, -1, N + 1}) {
      *x = Pair(hold, 1, i);
      EXPECT_EQ(mcIn_HTree(*x, t), 0) << i;
    }
    *x = New_Integer(1);
    EXPECT_EQ(mcIn_HTree(*x, t), 1);
    *x = Pair(hold, 1, N + 1);
    *l = mcHWith(*x, t);
    EXPECT_EQ(mcHLen(*l), N + 2);
    EXPECT_EQ(mcIn_HTree(*x, *l), 1);
    *x = Pair(hold, 1, 5);
    *l = mcHLess(*x, *l);
    EXPECT_EQ(mcHLen(*l), N + 1);
    EXPECT_EQ(mcIn_HTree(*x, *l), 0);
    *l = Nil;
    GC(8);
  }
}

// Bins of 200 integers that share a hash (above 65536 elements every hash is taken): each
// is searched through its index by full hash, not along its list, so the lookups take a
// few steps each (the walks' polls count them); the indexes outlast a collection, and the
// answers are those of the list, for equal reals too, after insertions and deletions.
TEST_F(Hash_Trees, LongBinsAreIndexedByFullHash) {
  store.max_mem = 400000000;
  constexpr int Keys = 1000, Per_Bin = 200;
  Poll_Count polls;
  IPtr* l = Push_Slot();
  IPtr* s = Push_Slot();
  IPtr* x = Push_Slot();
  auto number = [](int64_t v) { return Number_From_Text(std::to_string(v)); };
  *l = Nil;
  for (int j = 0; j < Per_Bin; j++)
    for (int r = 0; r < Keys; r++) {
      *x = number(static_cast<int64_t>(j) * 65536 + r * 3);
      *l = New_List(*x, *l);
    }
  *s = New_Set(*l);
  *l = Nil;
  ASSERT_EQ(mcLen(*s), Keys * Per_Bin);
  GC(8);
  EXPECT_GT(Side_Record_Count(), 0u) << "indexes outlast a collection";
  int built = Poll_Count::n;
  for (int pass = 0; pass < 2; pass++) {
    IPtr t = B(*s)->set.set_value;
    for (int j = 0; j < Per_Bin; j += 7)
      for (int r = 0; r < 3 * Keys; r += 5) {
        int64_t v = static_cast<int64_t>(j) * 65536 + r;
        *x = number(v);
        ASSERT_EQ(mcIn_HTree(*x, t), r % 3 == 0) << v;
      }
    *x = New_Real(65536.0 * 17 + 9);
    EXPECT_EQ(mcIn_HTree(*x, t), 1) << "an equal real";
    *x = New_Real(65536.0 * 17 + 9.5);
    EXPECT_EQ(mcIn_HTree(*x, t), 1) << "a real truncated as equality does";
    *x = number(65536 * 300 + 9);
    *l = mcHWith(*x, t);
    EXPECT_EQ(mcIn_HTree(*x, *l), 1);
    EXPECT_EQ(mcIn_HTree(*x, t), 0);
    *x = number(65536 * 17 + 9);
    *l = mcHLess(*x, *l);
    EXPECT_EQ(mcIn_HTree(*x, *l), 0);
    EXPECT_EQ(mcHLen(*l), Keys * Per_Bin);
    *l = Nil;
    GC(8);
  }
  EXPECT_LT(Poll_Count::n - built, 300) << "lookups in long bins do not scan them";
  const char* why = nullptr;
  EXPECT_TRUE(Verify_Store(&why)) << why;
}

// A map whose keys share one bin: the image of each key is found through the bin's table
// of keys, and a key with no pair there has none.
TEST_F(Hash_Trees, ImagesInALongBinOfManyKeys) {
  store.max_mem = 100000000;
  constexpr int N = 3000;
  IPtr* l = Push_Slot();
  IPtr* s = Push_Slot();
  IPtr* x = Push_Slot();
  IPtr* hold = Push_Slot();
  *l = Nil;
  for (int k = 0; k < N; k++) {
    *hold = Number_From_Text(std::to_string(static_cast<int64_t>(k) * 65536 + 5));
    *hold = mcCat(*hold, New_Integer(k));
    *x = New_Tuple(*hold, 1);
    *l = New_List(*x, *l);
  }
  *s = New_Set(*l);
  *l = Nil;
  for (int k : {0, 1, 1234, N - 1}) {
    *x = Number_From_Text(std::to_string(static_cast<int64_t>(k) * 65536 + 5));
    IPtr img = mcImages(B(*s)->set.set_value, *x);
    ASSERT_EQ(Kind(img), Integer) << k;
    EXPECT_EQ(Int_Val(img), k);
  }
  *x = Number_From_Text(std::to_string(static_cast<int64_t>(N) * 65536 + 5));
  EXPECT_EQ(mcImages(B(*s)->set.set_value, *x), NilHT);
  const char* why = nullptr;
  EXPECT_TRUE(Verify_Store(&why)) << why;
}

void Subsets_Of_Bins(int per_bin);

// Inclusion walks both trees side by side where the operands are of like sizes, and looks
// elements up where the left one is small: both answer as the model does, with bins.
TEST_F(Hash_Trees, SubsetByWalkingBothTrees) {
  store.max_mem = 100000000;
  // Bins of 20, long enough for an index, and of 5, searched by their full hashes.
  for (int per_bin : {20, 5}) {
    SCOPED_TRACE(per_bin);
    Subsets_Of_Bins(per_bin);
  }
}

void Subsets_Of_Bins(int per_bin) {
  std::set<int64_t> mb;
  for (int j = 0; j < per_bin; j++)
    for (int r = 0; r < 300; r++) mb.insert(static_cast<int64_t>(j) * 65536 + r * 7);
  auto less = [](std::set<int64_t> s, int64_t v) {
    s.erase(v);
    return s;
  };
  auto more = [](std::set<int64_t> s, int64_t v) {
    s.insert(v);
    return s;
  };
  const struct {
    const char* name;
    std::set<int64_t> a;
  } cases[] = {
      {"equal", mb},
      {"all but one", less(mb, 5 * 65536 + 70)},
      {"one more in a bin", more(mb, 3 * 65536 + 14 + 65536 * 20)},
      {"one more of a hash of its own", more(mb, 9 * 65536 + 1)},
      {"one more below all", more(mb, -40000)},
      {"one of a bin another", more(less(mb, 2 * 65536 + 21), (per_bin + 1) * 65536 + 21)},
      {"a few", {7, 65536 + 14, 9 * 65536 + 2093}},
      {"a few, one absent", {7, 65536 + 15, 9 * 65536 + 2093}},
      {"empty", {}},
  };
  IPtr* a = Push_Slot();
  IPtr* b = Push_Slot();
  *b = Set_Of(mb);
  for (const auto& c : cases) {
    *a = Set_Of(c.a);
    IPtr ta = B(*a)->set.set_value, tb = B(*b)->set.set_value;
    EXPECT_EQ(mcSubset(ta, tb), std::includes(mb.begin(), mb.end(), c.a.begin(), c.a.end()))
        << c.name;
    EXPECT_EQ(mcSubset(tb, ta), std::includes(c.a.begin(), c.a.end(), mb.begin(), mb.end()))
        << c.name << ", the other way";
    EXPECT_EQ(mcEq(*a, *b), c.a == mb) << c.name;
  }
}

// A walk kept in its own block visits what mcNext visits, in the same order and with the
// same random draws, for a tuple tree, a set with bins in hash order and at random, and
// allocates nothing once made.
TEST_F(Hash_Trees, WalksInABlockFollowTheWorkListWalk) {
  store.max_mem = 100000000;
  std::set<int64_t> m;
  for (int i = 0; i < 5000; i++) m.insert(static_cast<int64_t>(i % 7) * 65536 + i * 3);
  IPtr* set = Push_Slot();
  IPtr* tuple = Push_Slot();
  IPtr* work = Push_Slot();
  IPtr* walk = Push_Slot();
  IPtr* x = Push_Slot();
  *set = Set_Of(m);
  *tuple = mcList_Tree(Nil);
  for (int i = 0; i < 3000; i++) *tuple = mcCat(*tuple, New_Integer(i % 5 ? i : -i));
  const struct {
    const char* name;
    IPtr tree;
    int ordered;
  } cases[] = {
      {"tuple", *tuple, 1},
      {"set in hash order", B(*set)->set.set_value, 1},
      {"set at random", B(*set)->set.set_value, 0},
  };
  for (const auto& c : cases) {
    std::vector<IPtr> by_list, by_block;
    random_state.seed = 77;
    *work = mcStart(c.tree);
    while (mcNext(x, work, c.ordered)) by_list.push_back(*x);
    uint32_t after_list = random_state.seed;
    random_state.seed = 77;
    *walk = mcWalk_Start(c.tree, OM);
    int64_t before = store.handed_out;
    while (mcWalk_Next(*walk, x, c.ordered)) by_block.push_back(*x);
    EXPECT_EQ(store.handed_out, before) << c.name << ": a step allocates";
    EXPECT_EQ(by_block, by_list) << c.name;
    EXPECT_EQ(random_state.seed, after_list) << c.name << ": the same draws";
  }
}
