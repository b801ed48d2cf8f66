// SPDX-License-Identifier: GPL-3.0-or-later
// The operand stack and what routines give back on every exit: checked pushes, slot
// frames, the signals held during a collection, and the interrupt seen by long walks.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "common/errors.h"
#include "common/interrupt.h"
#include "common/stack.h"
#include "data/micro.h"
#include "data/sort.h"
#include "support.h"
#include "vm/mc_io.h"
#include "vm/signals.h"

namespace {

class Stack : public ::testing::Test {
 protected:
  void SetUp() override { Fresh_Scanner(); }
  void TearDown() override { interrupt_state.BreakOutOfProcessing = Break_None; }
};

// A tuple of the integers 1..n.
IPtr Numbers(int n) {
  Slot_Frame frame;
  IPtr* l = Push_Slot();
  *l = Nil;
  for (int i = n; i >= 1; i--) *l = New_List(New_Integer(i), *l);
  return New_Tuple(*l, 1);
}

TEST_F(Stack, PushingPastTheEndIsStackOverflow) {
  IPtr* last = stack.AStack + AStack_Size - 1;
  bool jumped = false;
  try {
    for (;;) Push_Slot();
  } catch (const Recovery&) {
    jumped = true;
  }
  ASSERT_TRUE(jumped);
  EXPECT_EQ(stack.Top, last);
  EXPECT_EQ(Captured(), "\n!Error: Stack Overflow\n");
  // Temporaries of a data routine take the same check.
  stack.Top = last - 1;
  Captured().clear();
  EXPECT_THROW(New_List(OM, Nil), Recovery);
  EXPECT_EQ(Captured(), "\n!Error: Stack Overflow\n");
  mcMkEmpty();
}

TEST_F(Stack, SlotFrameGivesTopBackOnEveryExit) {
  IPtr* before = stack.Top;
  {
    Slot_Frame frame;
    Push_Slot();
    Push_Slot();
  }
  EXPECT_EQ(stack.Top, before);
  IPtr* at_report = nullptr;
  try {
    Slot_Frame frame;
    Push(ITRUE);
    Push(IFALSE);
    at_report = stack.Top;
    Report("Error", "x");
  } catch (const Recovery&) {
  }
  EXPECT_EQ(stack.Top, before);
  // The traceback still sees the stack as the report found it.
  EXPECT_EQ(stack.Jump_Top, at_report);
  EXPECT_EQ(at_report[0], IFALSE);
  EXPECT_EQ(at_report[-1], ITRUE);
}

TEST_F(Stack, ExhaustionInACollectionLeavesTheSignalsArmed) {
  Slot_Frame frame;
  IPtr* keep = Push_Slot();
  *keep = Nil;
  bool jumped = false;
  try {
    for (;;) *keep = New_List(New_String(std::string(200, 'y').c_str()), *keep);
  } catch (const Recovery&) {
    jumped = true;
  }
  ASSERT_TRUE(jumped);
  struct sigaction now = {};
  ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
  EXPECT_NE(now.sa_handler, SIG_IGN);
  // Not held: the signal asks for the interrupt at once.
  raise(SIGINT);
  EXPECT_EQ(interrupt_state.BreakOutOfProcessing, 1);
}

// Walks that allocate nothing never reach the allocator's poll; they poll themselves.
TEST_F(Stack, LongWalksSeeTheInterrupt) {
  store.max_mem = 20000000;
  Slot_Frame frame;
  IPtr* a = Push_Slot();
  IPtr* b = Push_Slot();
  IPtr* arr = Push_Slot();
  *a = Numbers(20000);
  *b = Numbers(20000);
  *arr = New_Block(Tuple_Array, 20000);
  for (int i = 0; i < 20000; i++) B(*arr)->array.data[i] = mcAccess(B(*a)->tuple.tuple_value, i);
  struct Row {
    const char* walk;
    void (*run)(IPtr a, IPtr b, IPtr arr);
  } rows[] = {
      {"equality", [](IPtr a, IPtr b, IPtr) { mcEq(a, b); }},
      {"hashing", [](IPtr a, IPtr, IPtr) { mcHash(a, 0); }},
      {"membership", [](IPtr a, IPtr, IPtr) { mcIn_Tree(OM, B(a)->tuple.tuple_value); }},
      {"sorting", [](IPtr, IPtr, IPtr arr) { Sort_Array(arr); }},
  };
  for (const Row& r : rows) {
    // Equality compares cached hashes first: only the hashing row starts without them.
    B(*a)->tuple.tuple_hash = B(*b)->tuple.tuple_hash = 0;
    if (std::string(r.walk) != "hashing") {
      mcHash(*a, 0);
      mcHash(*b, 0);
    }
    Captured().clear();
    interrupt_state.BreakOutOfProcessing = Break_Interrupt;
    EXPECT_THROW(r.run(*a, *b, *arr), Recovery) << r.walk;
    EXPECT_EQ(Captured(), "\nINTERRUPT\n") << r.walk;
    EXPECT_EQ(interrupt_state.BreakOutOfProcessing, 0) << r.walk;
  }
}

// Equality meets each pair of shared parts once; the answers stay those of the plain
// walk: a difference at the deepest leaf is found, and comparisons nested inside a set's
// comparison keep their own pairs apart. (robust/shared_equal checks the time it takes.)
TEST_F(Stack, SharedPartsCompareAsTheyEqual) {
  store.max_mem = 20000000;
  Slot_Frame frame;
  IPtr* t = Push_Slot();
  IPtr* u = Push_Slot();
  IPtr* v = Push_Slot();
  IPtr* pair = Push_Slot();
  struct Leaf {
    IPtr* slot;
    int32_t value;
  } leaves[] = {{t, 1}, {u, 1}, {v, 65537}};  // 65537 hashes as 1 does
  for (const Leaf& l : leaves) {
    *l.slot = New_Tuple(New_List(New_Integer(l.value), Nil), 1);
    for (int i = 0; i < 18; i++) {
      *pair = New_List(*l.slot, New_List(*l.slot, Nil));
      *l.slot = New_Tuple(*pair, 1);
    }
  }
  EXPECT_EQ(mcHash(*t, 0), mcHash(*v, 0));
  EXPECT_TRUE(mcEq(*t, *u));
  EXPECT_FALSE(mcEq(*t, *v));
  EXPECT_FALSE(mcEq(*v, *u));
  // Sets holding the shared tuples and pairs of them: [t, t] against [u, u] inside the
  // comparison of the sets.
  IPtr* sets[3] = {t, u, v};
  for (IPtr* s : sets) {
    *pair = New_List(*s, New_List(*s, Nil));
    *pair = New_List(*s, New_List(New_Tuple(*pair, 1), Nil));
    *s = New_Set(*pair);
  }
  EXPECT_TRUE(mcEq(*t, *u));
  EXPECT_FALSE(mcEq(*t, *v));
}

}  // namespace
