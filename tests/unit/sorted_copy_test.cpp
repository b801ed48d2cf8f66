// SPDX-License-Identifier: GPL-3.0-or-later
// Sorted copies of sets longer than a 16-bit count, as printed with setrandom off.
#include <gtest/gtest.h>

#include "common/stack.h"
#include "data/mp.h"
#include "data/sort.h"
#include "support.h"

namespace {

// Builds a set of 40000 integers, past the 32767 of a signed 16-bit count, and checks that its
// sorted copy is complete after a collection. Stack slots keep each value reachable while later
// allocations may collect.
TEST(SortedCopy, SetsBeyondThe16BitCountAreCopiedWholeAndSurviveCollection) {
  Fresh_Interpreter();
  store.max_mem = 100000000;
  IPtr* old_top = stack.Top;
  IPtr* list = Push_Slot();
  IPtr* set = Push_Slot();
  IPtr* copy = Push_Slot();
  *list = Nil;
  const int32_t n = 40000;
  for (int32_t i = 1; i <= n; i++) *list = New_List(New_Integer(i), *list);
  *set = New_Set(*list);
  *list = Nil;
  *copy = PrintCopy(*set);
  // Only its slot keeps the copy alive now, so a lost element would show below.
  GC(8);
  ASSERT_EQ(Kind(*copy), Set_Array);
  ASSERT_EQ(Array_Len(*copy), n);
  for (int32_t i = 0; i < n; i++) {
    int32_t v = 0;
    ASSERT_TRUE(mpToInt(B(*copy)->array.data[i], &v));
    ASSERT_EQ(v, i + 1);
  }
  const char* why = nullptr;
  EXPECT_TRUE(Verify_Store(&why)) << why;
  stack.Top = old_top;
}

}  // namespace
