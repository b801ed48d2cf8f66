// SPDX-License-Identifier: GPL-3.0-or-later
// The manual's entries that !help prints: every directive and switch has one, the
// reserved words that start a statement find its row, an unknown name finds nothing.
#include <gtest/gtest.h>

#include <string>

#include "driver/interp.h"
#include "support.h"

namespace {

class Help : public ::testing::Test {
 protected:
  void SetUp() override { Fresh_Scanner(); }
};

TEST_F(Help, EveryDirectiveHasAnEntry) {
  for (const std::string& w : Completions(true)) EXPECT_NE(Manual_Entry(w), "") << w;
}

TEST_F(Help, AStatementIsFoundByItsWords) {
  EXPECT_TRUE(Manual_Entry("while").starts_with("while c do ss end;\n"));
  EXPECT_NE(Manual_Entry("then").find("if c then"), std::string::npos);
  EXPECT_NE(Manual_Entry("where").find("local definitions"), std::string::npos);
  EXPECT_EQ(Manual_Entry("e"), "");
  EXPECT_EQ(Manual_Entry("no_such_name"), "");
}

TEST_F(Help, LinesFitTheWidth) {
  for (const std::string& text : {Manual_Entry("include", 75), Manual_Topics(75)})
    for (size_t from = 0, nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
      EXPECT_LE(nl - from, 75u) << text.substr(from, nl - from);
}

}  // namespace
