// SPDX-License-Identifier: GPL-3.0-or-later
// The editors' word lists (editors/tokens.json, written into editors/tavro_words.h) against
// the interpreter's own tables: the reserved words of the scanner and the built-in
// functions, each word once, nothing more and nothing missing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../../editors/tavro_words.h"
#include "front/keywords.h"
#include "predef/predef.h"

namespace {

template <size_t N>
void Add_Once(std::set<std::string>& words, const char* const (&list)[N]) {
  for (const char* w : list) EXPECT_TRUE(words.insert(w).second) << w << " is listed twice";
}

TEST(EditorWords, ReservedWordsAreTheScannersTable) {
  Init_Key();
  std::set<std::string> table;
  for (const Binding& b : keywords.Table)
    if (b.key) table.insert(b.key);
  std::set<std::string> listed;
  Add_Once(listed, tavro_words::keywords);
  Add_Once(listed, tavro_words::operator_words);
  Add_Once(listed, tavro_words::constants);
  EXPECT_EQ(listed, table);
}

TEST(EditorWords, BuiltinsAreThePredefinedTable) {
  std::set<std::string> table;
  for (int i = 0; i < Pd_Count; i++) table.insert(PdList[i].name);
  std::set<std::string> listed;
  Add_Once(listed, tavro_words::builtins);
  EXPECT_EQ(listed, table);
}

}  // namespace
