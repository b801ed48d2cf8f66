// SPDX-License-Identifier: GPL-3.0-or-later
// The kind test of files, which the language cannot reach before files can be opened:
// a file value is a file while its stream is open, and no longer after it is closed.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/errors.h"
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

// What a close could not write is reported once the file is closed: a stream with its
// buffer still to write, on a device that is full.
TEST(PdSets, CloseReportsWhatItCouldNotWrite) {
  FILE* full = fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  Fresh_Interpreter();
  IPtr* f = Push_Slot();
  *f = New_File(nullptr, 'w');
  B(*f)->file.file_value = File_Slot(full, "/dev/full");
  fputs("lost", full);
  EXPECT_THROW(pdClose(*f), Recovery);
  EXPECT_NE(Captured().find("!Error: Cannot write to '/dev/full': No space left on device"),
            std::string::npos)
      << Captured();
  EXPECT_EQ(pdFile(*f), IFALSE);
  EXPECT_EQ(pdClose(*f), NonPrint);  // closed: nothing more to say
  stack.Top--;
}

}  // namespace
