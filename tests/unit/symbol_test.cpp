// SPDX-License-Identifier: GPL-3.0-or-later
// The identifier table: entering names, flags, global and anonymous bindings, listings.
#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "common/stack.h"
#include "common/switches.h"
#include "data/symbol.h"
#include "support.h"
#include "vm/exec.h"

namespace {

struct Symbols : ::testing::Test {
  void SetUp() override {
    Fresh_Interpreter();
    Init_Symbols();
    // The predefined bindings that the environment always holds at the outermost end.
    IPtr a = New_Block(Assoc, 0);
    B(a)->assoc.var_index = find_id("pd_sample");
    Lock("pd_sample");
    bindings.Environment = bindings.Base_Env = New_List(a, Nil);
    Captured().clear();
  }
  void TearDown() override { Init_Symbols(); }  // its bindings belong to this test's store
};

int Length(IPtr l) {
  int n = 0;
  for (; l != Nil; l = B(l)->list.next) n++;
  return n;
}

TEST_F(Symbols, NamesAreEnteredOnceAndCaseMatters) {
  int16_t x = find_id("x");
  EXPECT_EQ(find_id("x"), x);
  EXPECT_NE(find_id("X"), x);
  EXPECT_STREQ(Id_String(x), "x");
  EXPECT_STREQ(Id_String(-3), "Anonymous");
  EXPECT_STREQ(Id_String(0), "Bad-id (internal error)");
  EXPECT_STREQ(Id_String(symbols.known + 1), "Bad-id (internal error)");
}

TEST_F(Symbols, ManyIdentifiersSurviveCollections) {
  for (int i = 0; i < 5000; i++) {
    int16_t id = find_id(("v" + std::to_string(i)).c_str());
    B(Global_Val(id))->assoc.var_value = New_Integer(i);
  }
  GC(0);
  for (int i = 0; i < 5000; i += 7) {
    int16_t id = find_id(("v" + std::to_string(i)).c_str());
    IPtr a = Global_Val(id);
    EXPECT_EQ(static_cast<int>(B(a)->assoc.var_index), id);
    EXPECT_EQ(static_cast<int>(Int_Val(B(a)->assoc.var_value)), i);
  }
  const char* why = nullptr;
  EXPECT_TRUE(Verify_Store(&why)) << why;
}

// The table is full at 32767 names, the reach of a code operand: the next new name is
// an error, and the full table is still marked and listed.
TEST_F(Symbols, AFullTableIsRefusedRecoverablyAndStillWalked) {
  store.max_mem = 4000000;
  while (symbols.known < INT16_MAX) find_id(("n" + std::to_string(symbols.known)).c_str());
  Captured().clear();
  EXPECT_THROW(find_id("one_more"), Recovery);
  EXPECT_EQ(Captured(), "\n!Error: Too many variables\n");
  int16_t last = find_id(("n" + std::to_string(INT16_MAX - 1)).c_str());
  EXPECT_EQ(last, INT16_MAX);
  B(Global_Val(last))->assoc.var_value = New_Integer(7);
  GC(8);
  EXPECT_EQ(Int_Val(B(Global_Val(last))->assoc.var_value), 7);
  const char* why = nullptr;
  EXPECT_TRUE(Verify_Store(&why)) << why;
  Captured().clear();
  Id_Dump(1, 0);
  EXPECT_EQ(Captured(), "n32766\t\n!dump complete\n");
}

TEST_F(Symbols, FlagsOfNamedAndAnonymousIndices) {
  Watch("w");
  Lock("k");
  int16_t w = find_id("w"), k = find_id("k");
  EXPECT_EQ(Watched(w), 1);
  EXPECT_EQ(Locked(w), 0);
  EXPECT_EQ(Locked(k), 1);
  UnWatch("w");
  UnLock("k");
  EXPECT_EQ(Watched(w), 0);
  EXPECT_EQ(Locked(k), 0);
  EXPECT_EQ(Watched(-1), 0);
  EXPECT_EQ(Locked(-1), 0);
  EXPECT_EQ(Watched(symbols.known + 5), 0);
}

TEST_F(Symbols, AnonymousBindingIsAppendedOnce) {
  int16_t t = Mk_Var();
  EXPECT_EQ(t, -1);
  EXPECT_EQ(Mk_Var(), -2);
  Free_Var();
  EXPECT_EQ(symbols.Anons, -2);
  IPtr a = Get_Assoc(t);
  EXPECT_EQ(Length(bindings.Environment), 2);
  EXPECT_EQ(static_cast<IPtr>(B(B(bindings.Environment)->list.next)->list.info), a);  // at the end
  EXPECT_EQ(Get_Assoc(t), a);
  EXPECT_EQ(Length(bindings.Environment), 2);
}

TEST_F(Symbols, LookupPrefersTheInnermostBinding) {
  int16_t x = find_id("x");
  IPtr inner = New_Block(Assoc, 0);
  B(inner)->assoc.var_index = x;
  bindings.Environment = New_List(inner, bindings.Environment);
  EXPECT_EQ(Get_Assoc(x), inner);
  bindings.Environment = bindings.Base_Env;
  EXPECT_EQ(Get_Assoc(x), Global_Val(x));
}

// A remembered lookup names a binding of the chain it was found in. When that chain dies,
// a collection frees it, and a new chain begins in the same place, the lookup must walk
// the new chain rather than answer with the binding of the old one.
TEST_F(Symbols, RememberedLookupsEndWhenTheStoreIsSwept) {
  int16_t x = find_id("x");
  IPtr outer = bindings.Base_Env;
  IPtr* old_top = stack.Top;
  IPtr* a = Push_Slot();
  IPtr* kept = Push_Slot();
  *a = New_Block(Assoc, 0);
  B(*a)->assoc.var_index = x;
  // The chain's cell between two kept ones leaves a hole of its own size when it dies.
  *kept = New_List(Nil, Nil);
  IPtr place = New_List(*a, outer);
  *kept = New_List(*kept, Nil);
  bindings.Environment = bindings.Base_Env = place;
  EXPECT_EQ(Get_Assoc(x), *a);
  bindings.Environment = bindings.Base_Env = outer;
  GC(8);
  // Next fit reaches the hole within one round of the free list.
  IPtr found = Nil;
  for (int i = 0; i < 100000 && found == Nil; i++) {
    IPtr c = New_List(B(outer)->list.info, outer);
    if (c == place) found = c;
  }
  ASSERT_EQ(found, place);
  bindings.Environment = bindings.Base_Env = found;
  EXPECT_EQ(Get_Assoc(x), Global_Val(x));
  bindings.Environment = bindings.Base_Env = outer;
  stack.Top = old_top;
}

TEST_F(Symbols, PrintIdAndTrace) {
  int16_t x = find_id("x");
  Print_Id(x);
  Print_Id(-4);
  EXPECT_EQ(Captured(), "Var(" + std::to_string(x) + ") 'x'Anon(4)");
  Captured().clear();
  switches.trace_debug = 1;
  Get_Assoc(x);
  switches.trace_debug = 0;
  EXPECT_EQ(Captured(), "Push -- Var(" + std::to_string(x) + ") 'x'\n");
}

TEST_F(Symbols, DumpSelectsByValueAndLock) {
  const char* names[] = {"a", "b", "c", "d", "e", "f"};
  for (const char* n : names) find_id(n);
  B(Global_Val(find_id("b")))->assoc.var_value = NonPrint;
  B(Global_Val(find_id("f")))->assoc.var_value = New_Integer(1);
  Captured().clear();
  Id_Dump(0, 0);
  EXPECT_EQ(Captured(), "a\tb\tc\td\te\n\n!dump complete\n");
  Captured().clear();
  Id_Dump(1, 0);
  EXPECT_EQ(Captured(), "f\t\n!dump complete\n");
  Captured().clear();
  Id_Dump(0, 1);  // the locked predefined binding, found in the environment and globally
  EXPECT_EQ(Captured(), "pd_sample\tpd_sample\t\n!dump complete\n");
}

}  // namespace
