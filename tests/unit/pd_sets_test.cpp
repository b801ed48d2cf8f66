// SPDX-License-Identifier: GPL-3.0-or-later
// The kind test of files, which the language cannot reach before files can be opened:
// a file value is a file while its stream is open, and no longer after it is closed.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/stack.h"
#include "data/filetab.h"
#include "predef/pd.h"
#include "support.h"

namespace {

TEST(PdSets, IsFileHoldsWhileTheFileIsOpen) {
  Fresh_Interpreter();
  IPtr* f = Push_Slot();
  *f = New_File(tmpfile(), 'w');
  EXPECT_EQ(pdFile(*f), ITRUE);
  EXPECT_EQ(pdDefined(*f), ITRUE);
  File_Close_Slot(Val(B(*f)->file.file_value));
  EXPECT_EQ(pdFile(*f), IFALSE);
  EXPECT_EQ(pdDefined(*f), ITRUE);
  EXPECT_EQ(pdFile(OM), IFALSE);
  EXPECT_EQ(pdFile(New_Integer(1)), IFALSE);
  stack.Top--;
}

}  // namespace
