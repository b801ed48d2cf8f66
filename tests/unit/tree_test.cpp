// SPDX-License-Identifier: GPL-3.0-or-later
// Tuple trees: balance and lengths after random operations checked against a vector,
// slicing and trimming edges, traversal, and the fromb/frome statements.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/stack.h"
#include "data/micro.h"
#include "support.h"

namespace {

class Trees : public ::testing::Test {
 protected:
  void SetUp() override { Fresh_Interpreter(); }
};

constexpr int Hole = -1;  // an OM component in the model

// Balance, lengths and heights at every node; returns the height.
int Check_Tree(IPtr t) {
  if (t == NilT) return 0;
  if (Kind(t) != Tree) return 1;
  IPtr l = B(t)->tree.tleft, r = B(t)->tree.tright;
  EXPECT_NE(l, NilT);
  EXPECT_NE(r, NilT);
  int hl = Check_Tree(l), hr = Check_Tree(r);
  EXPECT_LE(std::abs(hl - hr), 1);
  EXPECT_EQ(static_cast<int>(B(t)->tree.hgt), std::max(hl, hr) + 1);
  EXPECT_EQ(static_cast<int32_t>(B(t)->tree.len), mcTLen(l) + mcTLen(r));
  return std::max(hl, hr) + 1;
}

std::vector<int> Contents(IPtr t) {
  std::vector<int> v;
  int32_t n = t == NilT ? 0 : mcTLen(t);
  for (int32_t i = 0; i < n; i++) {
    IPtr x = mcAccess(t, i);
    v.push_back(x == OM ? Hole : Int_Val(x));
  }
  EXPECT_EQ(mcAccess(t, n), OM);
  return v;
}

// A tree of the given components, built from a list.
IPtr Tree_Of(const std::vector<int>& v) {
  IPtr* old_top = stack.Top;
  IPtr* l = Push_Slot();
  IPtr* x = Push_Slot();
  *l = Nil;
  for (size_t i = v.size(); i-- > 0;) {
    *x = v[i] == Hole ? OM : New_Integer(v[i]);
    *l = New_List(*x, *l);
  }
  IPtr t = mcList_Tree(*l);
  stack.Top = old_top;
  return t;
}

TEST_F(Trees, RandomOperationsKeepBalanceAndMatchAVector) {
  store.gc_stress = 13;  // collections in the middle of every kind of operation
  std::mt19937 rng(7);
  std::vector<int> model;
  IPtr* t = Push_Slot();
  IPtr* part = Push_Slot();
  *t = NilT;
  for (int step = 0; step < 1500; step++) {
    int op = static_cast<int>(rng() % 5);
    int32_t len = static_cast<int32_t>(model.size());
    if (op == 0) {  // update, sometimes beyond the end
      int32_t i = static_cast<int32_t>(rng() % (len + 4));
      int v = static_cast<int>(rng() % 1000);
      *part = New_Integer(v);
      *t = mcUpdate(*t, i, *part);
      if (i >= len) model.resize(static_cast<size_t>(i) + 1, Hole);
      model[static_cast<size_t>(i)] = v;
    } else if (op == 1) {  // append a block built from a list
      std::vector<int> add(rng() % 9);
      for (int& a : add) a = rng() % 4 == 0 ? Hole : static_cast<int>(rng() % 1000);
      *part = Tree_Of(add);
      *t = mcCat(*t, *part);
      model.insert(model.end(), add.begin(), add.end());
    } else if (op == 2 && len > 0) {  // slice
      int32_t at = static_cast<int32_t>(rng() % len);
      int32_t to = at + static_cast<int32_t>(rng() % (len + 3)) - 2;
      *t = mcTSlice(*t, at, to);
      std::vector<int> s;
      for (int32_t i = at; i <= to && i < len; i++) s.push_back(model[static_cast<size_t>(i)]);
      model = s;
    } else if (op == 3) {  // trim
      *t = mcTTrim(*t);
      while (!model.empty() && model.back() == Hole) model.pop_back();
    } else {  // concatenate with itself
      *t = mcCat(*t, *t);
      std::vector<int> twice = model;
      twice.insert(twice.end(), model.begin(), model.end());
      model = twice;
      if (model.size() > 3000) {
        *t = mcTSlice(*t, 0, 999);
        model.resize(1000);
      }
    }
    Check_Tree(*t);
    ASSERT_EQ(Contents(*t), model) << "step " << step;
  }
  const char* why = nullptr;
  EXPECT_TRUE(Verify_Store(&why)) << why;
}

// Two trees alike node for node: the same lengths and heights, the same leaves.
bool Same_Shape(IPtr a, IPtr b) {
  if (Kind(a) != Tree || Kind(b) != Tree || a == NilT || b == NilT) {
    if (Kind(a) == Tree && a != NilT) return false;
    if (Kind(b) == Tree && b != NilT) return false;
    return a == b || (Kind(a) == Integer && Kind(b) == Integer && Int_Val(a) == Int_Val(b));
  }
  return B(a)->tree.len == B(b)->tree.len && B(a)->tree.hgt == B(b)->tree.hgt &&
         Same_Shape(B(a)->tree.tleft, B(b)->tree.tleft) &&
         Same_Shape(B(a)->tree.tright, B(b)->tree.tright);
}

// A component selector for index i (origin 1).
IPtr Component(int32_t i) {
  Slot_Frame frame;
  IPtr* at = Push_Slot();
  *at = New_Integer(i);
  IPtr s = New_Block(Sel, 0);
  B(s)->sel.sel_is = 1;
  B(s)->sel.at_index = *at;
  B(s)->sel.to_index = OM;
  B(s)->sel.sel_next = Nil;
  return s;
}

// Assignments to the components of a tuple a variable alone holds change it in place.
// Each must build the tree that copying builds, node for node, and leave every value that
// shares a part of it as it was: tuples read out of the variable, slices, subtrees.
TEST_F(Trees, AssignmentInPlaceBuildsWhatCopyingBuilds) {
  store.gc_stress = 11;
  std::mt19937 rng(3);
  IPtr* var = Push_Slot();   // the variable's value
  IPtr* copy = Push_Slot();  // the same assignments, by copying
  IPtr* sel = Push_Slot();
  IPtr* x = Push_Slot();
  IPtr* kept = Push_Slot();  // a list of values that share parts of the variable's
  std::vector<std::vector<int>> kept_model;
  std::vector<int> model;
  *var = New_Tuple(NilT, 1);
  *copy = NilT;
  *kept = Nil;
  int in_place = 0, steps = 4000;
  for (int step = 0; step < steps; step++) {
    int32_t len = static_cast<int32_t>(model.size());
    int op = static_cast<int>(rng() % 10);
    int32_t i = op < 6 || len == 0 ? len : op < 9 ? static_cast<int32_t>(rng() % len)
                                              : len + static_cast<int32_t>(rng() % 40);
    int v = static_cast<int>(rng() % 1000);
    *x = New_Integer(v);
    *sel = Component(i + 1);
    IPtr before = *var;
    *var = mcModify_Var(*var, *sel, *x);
    if (*var == before) in_place++;
    *copy = mcUpdate(*copy, i, *x);
    if (i >= len) model.resize(static_cast<size_t>(i) + 1, Hole);
    model[static_cast<size_t>(i)] = v;
    ASSERT_TRUE(Same_Shape(B(*var)->tuple.tuple_value, *copy)) << "step " << step;
    if (rng() % 50 == 0) {  // read out of the variable, as a load does, and kept
      Hold(*var);
      *kept = New_List(*var, *kept);
      kept_model.push_back(model);
    } else if (rng() % 50 == 0 && len > 2) {  // a slice of it kept
      int32_t at = static_cast<int32_t>(rng() % len), to = len - 1 - static_cast<int32_t>(rng() % 2);
      IPtr part = mcTSlice(B(*var)->tuple.tuple_value, at, std::max(at, to));
      *x = New_Tuple(part, 1);
      *kept = New_List(*x, *kept);
      kept_model.emplace_back(model.begin() + at, model.begin() + std::max(at, to) + 1);
      while (!kept_model.back().empty() && kept_model.back().back() == Hole) kept_model.back().pop_back();
    }
    if (model.size() > 3000) {  // start again, the old value kept
      Hold(*var);
      *kept = New_List(*var, *kept);
      kept_model.push_back(model);
      *var = New_Tuple(NilT, 1);
      *copy = NilT;
      model.clear();
    }
  }
  Check_Tree(B(*var)->tuple.tuple_value);
  EXPECT_EQ(Contents(B(*var)->tuple.tuple_value), model);
  size_t k = kept_model.size();
  for (IPtr l = *kept; l != Nil; l = B(l)->list.next) {
    IPtr t = B(B(l)->list.info)->tuple.tuple_value;
    Check_Tree(t);
    ASSERT_EQ(Contents(t), kept_model[--k]) << "kept value " << k;
  }
  EXPECT_EQ(k, 0u);
  EXPECT_GT(in_place, steps * 3 / 4);
  const char* why = nullptr;
  EXPECT_TRUE(Verify_Store(&why)) << why;
}

TEST_F(Trees, EdgesOfAccessUpdateSliceAndTrim) {
  IPtr* t = Push_Slot();
  IPtr* x = Push_Slot();
  EXPECT_EQ(mcAccess(NilT, 0), OM);
  *x = New_Integer(9);
  EXPECT_EQ(mcAccess(*x, 0), *x);
  EXPECT_EQ(mcAccess(*x, 1), OM);
  *t = mcUpdate(NilT, 3, *x);
  EXPECT_EQ(Contents(*t), (std::vector<int>{Hole, Hole, Hole, 9}));
  *t = Tree_Of({1, 2, 3, 4, 5});
  EXPECT_EQ(mcTSlice(*t, 2, 1), NilT);
  EXPECT_EQ(mcTSlice(*t, 5, 9), NilT);
  EXPECT_EQ(mcTSlice(*t, 0, 1000), *t);
  EXPECT_EQ(Contents(mcTSlice(*t, 1, 3)), (std::vector<int>{2, 3, 4}));
  *t = Tree_Of({1, Hole, 2, Hole, Hole, Hole});
  EXPECT_EQ(Contents(mcTTrim(*t)), (std::vector<int>{1, Hole, 2}));
  EXPECT_EQ(mcTTrim(Tree_Of({Hole, Hole})), NilT);
  *t = Tree_Of({1, 2, 3, 4, 5, 6, 7});
  Check_Tree(*t);
  EXPECT_EQ(Contents(*t), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Trees, LongRunOfHolesIsShared) {
  IPtr* t = Push_Slot();
  *t = mcUpdate(NilT, 100000000, ITRUE);
  EXPECT_EQ(mcTLen(*t), 100000001);
  EXPECT_EQ(mcAccess(*t, 99999999), OM);
  EXPECT_EQ(mcAccess(*t, 100000000), ITRUE);
  EXPECT_LT(store.current_mem, 6 * Seg_Charge);
  EXPECT_LE(static_cast<int>(B(*t)->tree.hgt), 40);
}

TEST_F(Trees, ListTrimCutsInPlace) {
  IPtr* l = Push_Slot();
  *l = New_List(OM, Nil);
  EXPECT_EQ(mcLTrim(*l), Nil);
  *l = New_List(OM, *l);
  *l = New_List(ITRUE, *l);
  *l = New_List(OM, *l);
  EXPECT_EQ(mcLTrim(*l), *l);
  EXPECT_EQ(mcLen(*l), 2);
}

TEST_F(Trees, TraversalVisitsListsTreesAndBinsInOrder) {
  store.gc_stress = 3;
  IPtr* t = Push_Slot();
  IPtr* work = Push_Slot();
  IPtr* x = Push_Slot();
  *t = Tree_Of({4, Hole, 6, 7, 8});
  for (IPtr c : {*t, NilT}) {
    std::vector<int> seen;
    *work = mcStart(c);
    while (mcNext(x, work, 1)) seen.push_back(*x == OM ? Hole : Int_Val(*x));
    EXPECT_EQ(seen, c == NilT ? std::vector<int>{} : (std::vector<int>{4, Hole, 6, 7, 8}));
    EXPECT_EQ(*x, OM);
  }
  // A list whose elements are a bin and a single value.
  *x = New_Integer(2);
  *t = New_List(*x, Nil);
  *x = New_Integer(1);
  *t = New_List(*x, *t);
  *x = New_Integer(3);
  *t = New_List(*t, New_List(*x, Nil));
  std::vector<int> seen;
  *work = mcStart(*t);
  while (mcNext(x, work, 0)) seen.push_back(Int_Val(*x));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// A variable and a place denoting it.
IPtr Place(IPtr* slot, IPtr value) {
  IPtr a = New_Block(Assoc, 0);
  B(a)->assoc.var_index = 1;
  B(a)->assoc.var_value = value;
  *slot = a;
  IPtr r = New_Block(Ref, 0);
  B(r)->ref.var_assoc = *slot;
  B(r)->ref.sel_list = Nil;
  *slot = r;
  return r;
}

IPtr Value_Of(IPtr ref) { return B(B(ref)->ref.var_assoc)->assoc.var_value; }

TEST_F(Trees, FrombAndFromeTakeTheEnds) {
  IPtr* lhs = Push_Slot();
  IPtr* rhs = Push_Slot();
  IPtr* v = Push_Slot();
  struct Row {
    std::string op, rhs_text;
    std::string want_lhs, want_rhs;  // strings; "OM" for OM
  } rows[] = {{"fromb", "abc", "a", "bc"},
              {"frome", "abc", "c", "ab"},
              {"fromb", "", "OM", ""},
              {"frome", "x", "x", ""}};
  for (const Row& r : rows) {
    *v = New_String(r.rhs_text.c_str());
    Place(lhs, ITRUE);
    Place(rhs, *v);
    if (r.op == "fromb") mcFromb(*lhs, *rhs);
    else mcFrome(*lhs, *rhs);
    IPtr got = Value_Of(*lhs);
    EXPECT_EQ(got == OM ? std::string("OM") : std::string(Str_Val(got)), r.want_lhs) << r.op;
    EXPECT_STREQ(Str_Val(Value_Of(*rhs)), r.want_rhs.c_str()) << r.op;
  }
  // Tuples keep their origin; frome on the empty tuple leaves the right side alone.
  *v = New_Tuple(NilT, 0);
  Place(lhs, ITRUE);
  Place(rhs, *v);
  mcFromb(*lhs, *rhs);
  EXPECT_EQ(Value_Of(*lhs), OM);
  EXPECT_NE(Value_Of(*rhs), *v);
  EXPECT_EQ(static_cast<int32_t>(B(Value_Of(*rhs))->tuple.tuple_origin), 0);
  Place(rhs, *v);
  mcFrome(*lhs, *rhs);
  EXPECT_EQ(Value_Of(*rhs), *v);
  *v = New_Tuple(Tree_Of({1, 2, 3}), 1);
  Place(rhs, *v);
  mcFrome(*lhs, *rhs);
  EXPECT_EQ(Int_Val(Value_Of(*lhs)), 3);
  EXPECT_EQ(Contents(B(Value_Of(*rhs))->tuple.tuple_value), (std::vector<int>{1, 2}));
  *v = New_Integer(5);
  Place(rhs, *v);
  EXPECT_THROW(mcFromb(*lhs, *rhs), Recovery);
  EXPECT_NE(Captured().find("fromb"), std::string::npos);
}

}  // namespace
