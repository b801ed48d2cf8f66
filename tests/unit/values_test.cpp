// SPDX-License-Identifier: GPL-3.0-or-later
// Constructors and the initial contents of fresh blocks.
#include <gtest/gtest.h>

#include "common/stack.h"
#include "data/micro.h"
#include "front/parse.h"
#include "support.h"

namespace {

// Checks what the block constructors return and what a newly made block contains. Each test starts
// from a fresh interpreter, so state such as the atom counter does not carry over between them.
// The list-based tests build their input in a pushed stack slot and put the stack top back at the
// end.
class Values : public ::testing::Test {
 protected:
  void SetUp() override { Fresh_Interpreter(); }
};

TEST_F(Values, SmallIntegerRangeEndsAt16383) {
  struct Row {
    int32_t v;
    int kind;
  } rows[] = {{0, Integer},          {16383, Integer},       {-16383, Integer},
              {16384, Bignum},       {-16384, Bignum},       {65535, Bignum},
              {-65536, Bignum},      {2147483647, Bignum},   {-2147483647 - 1, Bignum},
              {-1, Integer},         {49152 - 65536, Bignum}};
  for (const Row& r : rows) {
    IPtr p = New_Integer(r.v);
    EXPECT_EQ(Kind(p), r.kind) << r.v;
    // For a Bignum only the sign is compared, not the magnitude.
    if (r.kind == Integer) EXPECT_EQ(Int_Val(p), r.v);
    else EXPECT_EQ(Val(B(p)->bn.sign), r.v < 0 ? -1 : 1);
  }
}

TEST_F(Values, BooleansAreTheTwoConstants) {
  EXPECT_EQ(New_Boolean(1), ITRUE);
  // Any nonzero argument must give the same block as 1, so results can be compared by pointer.
  EXPECT_EQ(New_Boolean(7), ITRUE);
  EXPECT_EQ(New_Boolean(0), IFALSE);
  EXPECT_EQ(Val(B(ITRUE)->boolean.boolean_value), 1);
}

TEST_F(Values, AtomsAreNumberedFromOne) {
  IPtr a = New_Block(Atom, 0), b = New_Block(Atom, 0);
  EXPECT_EQ(Val(B(a)->atom.atom_value), 1);
  EXPECT_EQ(Val(B(b)->atom.atom_value), 2);
}

TEST_F(Values, FreshBlocksHoldTheirInitialContents) {
  EXPECT_EQ(Val(B(New_Block(Assoc, 0))->assoc.var_value), OM);
  IPtr l = New_Block(List, 0);
  EXPECT_EQ(Val(B(l)->list.info), Nil);
  EXPECT_EQ(Val(B(l)->list.next), Nil);
  IPtr a = New_Block(AST, 0);
  // Allocating an AST block also makes it the parser's Live_AST.
  EXPECT_EQ(parser.Live_AST, a);
  EXPECT_EQ(Val(B(a)->ast.AST_Kind), -1);
  IPtr arr = New_Block(Tuple_Array, 4);
  for (int i = 0; i < 4; i++) EXPECT_EQ(Val(B(arr)->array.data[i]), OM);
  EXPECT_EQ(Val(B(New_Block(Set, 0))->set.set_value), Nil);
  EXPECT_EQ(Val(B(New_Block(Iter, 0))->iter.i_Rest), Nil);
}

TEST_F(Values, TuplesDropTrailingOM) {
  // Saved so that the slot pushed next can be dropped at the end.
  IPtr* old_top = stack.Top;
  IPtr* l = Push_Slot();
  *l = New_List(OM, Nil);
  *l = New_List(OM, *l);
  *l = New_List(New_Integer(2), *l);
  *l = New_List(New_Integer(1), *l);
  // The list was built back to front and reads 1, 2, OM, OM, so the length is 2 and index 1 holds
  // the 2.
  IPtr t = New_Tuple(*l, store.def_orig);
  EXPECT_EQ(mcTLen(B(t)->tuple.tuple_value), 2);
  EXPECT_EQ(Int_Val(mcAccess(B(t)->tuple.tuple_value, 1)), 2);
  *l = New_List(OM, New_List(OM, Nil));
  // With nothing but OM, trimming leaves the same NilT as an empty list.
  EXPECT_EQ(Val(B(New_Tuple(*l, store.def_orig))->tuple.tuple_value), NilT);
  EXPECT_EQ(Val(B(New_Tuple(Nil, store.def_orig))->tuple.tuple_value), NilT);
  stack.Top = old_top;
}

TEST_F(Values, SetsFromLists) {
  EXPECT_EQ(Val(B(New_Set(Nil))->set.set_value), NilHT);
  IPtr* old_top = stack.Top;
  IPtr* l = Push_Slot();
  *l = New_List(OM, Nil);
  // Unlike a tuple, a set given an OM element becomes OM itself.
  EXPECT_EQ(New_Set(*l), OM);
  stack.Top = old_top;
}

TEST_F(Values, StringsAreCopied) {
  char text[] = "hello";
  IPtr s = New_String(text);
  // If the block shared this buffer, it would now read "jello".
  text[0] = 'j';
  EXPECT_STREQ(Str_Val(s), "hello");
  EXPECT_STREQ(Str_Val(New_String("")), "");
}

}  // namespace
