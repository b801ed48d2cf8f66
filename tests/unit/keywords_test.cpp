// SPDX-License-Identifier: GPL-3.0-or-later
// The reserved-word table: every word, case-sensitivity, and colliding words.
#include <gtest/gtest.h>

#include <set>

#include "front/keywords.h"
#include "front/tokens.h"
#include "support.h"

namespace {

// Checks the reserved-word lookup from three sides: direct calls to Key, the scanner fed the same
// word on a line of its own, and the slots that hashing gives to colliding words. The fixture runs
// Init_Key before each test, so no test depends on another having filled the table. A result of 0
// from Key means that the word is not reserved.
class Keywords : public ::testing::Test {
 protected:
  void SetUp() override { Init_Key(); }
};

TEST_F(Keywords, EveryWordGivesItsToken) {
  struct Row {
    const char* word;
    int token;
  } rows[] = {
      {"and", 270},    {"choose", 299}, {"div", 289},     {"do", 300},     {"else", 301},
      {"elseif", 302}, {"end", 303},    {"exists", 304},  {"false", 305},  {"for", 306},
      {"forall", 307}, {"from", 308},   {"fromb", 309},   {"frome", 310},  {"func", 311},
      {"if", 312},     {"iff", 267},    {"impl", 268},    {"in", 272},     {"inter", 286},
      {"less", 285},   {"local", 313},  {"mod", 288},     {"newat", 314},  {"not", 271},
      {"notin", 273},  {"of", 315},     {"om", 316},      {"OM", 316},     {"opt", 317},
      {"or", 269},     {"print", 318},  {"printf", 319},  {"proc", 320},   {"program", 321},
      {"read", 322},   {"readf", 323},  {"return", 324},  {"subset", 274}, {"take", 297},
      {"then", 325},   {"to", 298},     {"true", 326},    {"union", 282},  {"value", 327},
      {"where", 265},  {"while", 328},  {"with", 284},    {"write", 329},  {"writeln", 330},
  };
  // The count ties the table to the fifty rows above: a word added to the table without a row here
  // fails. Both om and OM count, though they share token 316.
  int filled = 0;
  for (const Binding& b : keywords.Table) filled += b.key != nullptr;
  EXPECT_EQ(filled, 50);
  for (const Row& r : rows) {
    EXPECT_EQ(Key(r.word), r.token) << r.word;
    // The scanner gives the same token, with the token as its value.
    Fresh_Scanner();
    Feed_Lines({std::string(r.word) + "\n"});
    EXPECT_EQ(yylex(), r.token) << r.word;
    EXPECT_EQ(scanner.yylval, r.token) << r.word;
  }
}

TEST_F(Keywords, OtherWordsAreIdentifiers) {
  for (const char* w : {"printx", "Om", "If", "IF", "And", "pri", "", "whilex", "ends"})
    EXPECT_EQ(Key(w), 0) << w;
}

TEST_F(Keywords, CollidingWordsKeepTheirTokens) {
  struct Group {
    std::vector<const char*> words;
  } groups[] = {{{"print", "printf"}}, {{"from", "func", "newat"}}, {{"do", "union"}}};
  for (const Group& g : groups) {
    std::set<int> slots;
    for (const char* w : g.words) {
      EXPECT_EQ(Key_Hash(w), Key_Hash(g.words[0])) << w;
      slots.insert(Key_Locate(w));
    }
    // As many distinct slots as words shows that a collision moves a word on instead of
    // overwriting its neighbour.
    EXPECT_EQ(slots.size(), g.words.size()) << g.words[0];
  }
  // A colliding word goes to the next slot, and the modulo wraps the last slot round to 0.
  EXPECT_EQ(Key_Locate("printf"), (Key_Locate("print") + 1) % Key_Slots);
  EXPECT_EQ(Key("print"), TK_PRINT);
  EXPECT_EQ(Key("printf"), TK_PRINTF);
}

}  // namespace
