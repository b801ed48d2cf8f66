// SPDX-License-Identifier: GPL-3.0-or-later
// What the driver offers a console front end: the prompt of each wait, Ctrl-C at a prompt,
// the words to complete, "-" among the files, the end of the run at the first report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/errors.h"
#include "data/symbol.h"
#include "driver/interp.h"
#include "front/scanner.h"
#include "support.h"

namespace {

// Checks the driver's console side through the global state it shares with the scanner: prompts
// follow flags, input comes through a replaceable wait hook, and files come from the argument
// list. Feed_Typed wraps the hook so that a queued "^C" becomes an interrupt, and Run_Until_End
// executes cycles until Program_Exit delivers a status. Each test begins with Fresh_Scanner, and
// flags set by hand are cleared again.
class Console : public ::testing::Test {
 protected:
  void SetUp() override { Fresh_Scanner(); }
};

TEST_F(Console, ThePromptFollowsTheStateOfTheWait) {
  // Reading turns ">" into "?". Being inside a statement doubles either sign, except in readf, and
  // busy doubles only ">": with reading and busy both set the word stays "?".
  const struct {
    flag reading, inside, in_readf;
    int busy;
    const char* word;
  } cases[] = {
      {0, 0, 0, 0, ">"},  {0, 1, 0, 0, ">>"}, {0, 0, 0, 1, ">>"}, {1, 0, 0, 0, "?"},
      {1, 1, 0, 0, "??"}, {1, 0, 0, 1, "?"},  {1, 1, 1, 0, "?"},
  };
  for (const auto& c : cases) {
    source.reading = c.reading;
    source.inside = c.inside;
    scanner.inReadF = c.in_readf;
    EXPECT_STREQ(Prompt_Word(c.busy), c.word)
        << "reading " << c.reading << " inside " << c.inside << " readf " << c.in_readf;
  }
  source.reading = source.inside = scanner.inReadF = 0;
}

// Lines for the console; "^C" stands for Ctrl-C typed at the prompt of that wait.
void Feed_Typed(const std::vector<std::string>& lines) {
  Feed_Lines(lines);
  auto fed = host.wait_input;
  // The hook is a plain function pointer, so the lambda cannot capture; a static keeps the earlier
  // hook within its reach.
  static bool (*next)() = nullptr;
  next = fed;
  host.wait_input = [] {
    // The marker is removed before the wait goes on to the next line, so it is not scanned as
    // input.
    if (!Pending_Lines().empty() && Pending_Lines().front() == "^C") {
      Pending_Lines().pop_front();
      Interrupt_Input();
    }
    return next();
  };
}

int Run_Until_End() {
  try {
    // The bound of 20 cycles keeps an input that does not end from hanging the test; -1 then tells
    // this apart from an exit.
    for (int i = 0; i < 20; i++) Execute_TAVRO_Line();
  } catch (const Program_Exit& e) {
    return e.status;
  }
  return -1;
}

TEST_F(Console, CtrlCDropsAnUnfinishedStatementAndAbandonsARead) {
  // The first "^C" discards "w := 1 +", so 5; stands alone. The second stops the read, so "no" is
  // not printed. Neither w nor v gets a value, which is why [w, v] prints as [].
  Feed_Typed({"w := 1 +\n", "^C", "5;\n", "if true then read v; print(\"no\"); end;\n", "^C",
              "6;\n", "[w, v];\n"});
  EXPECT_FALSE(Take_Interrupted());
  EXPECT_EQ(Run_Until_End(), 0);
  EXPECT_EQ(Captured(), "5;\n\nINTERRUPT\n6;\n[];\n\n");
  // Only the abandoned read was an interrupt of a run.
  EXPECT_TRUE(Take_Interrupted());
  // Taking the interrupt has cleared it.
  EXPECT_FALSE(Take_Interrupted());
}

bool Has(const std::vector<std::string>& words, const char* w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

TEST_F(Console, CompletionOffersKeywordsBuiltinsAndBoundNames) {
  // Four statements on one line need four cycles. om_again is bound and then set to om, which
  // takes it out of the offered words.
  Feed_Lines({"bound_one := 1; never_bound; om_again := 2; om_again := om;\n"});
  for (int i = 0; i < 4; i++) Execute_TAVRO_Line();
  std::vector<std::string> words = Completions(false);
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
  // Comparing neighbours finds every duplicate only because the list is sorted.
  EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end());
  for (const char* w : {"while", "writeln", "OM", "abs", "ceil", "bound_one"})
    EXPECT_TRUE(Has(words, w)) << w;
  for (const char* w : {"never_bound", "om_again", "include", "echo"})
    EXPECT_FALSE(Has(words, w)) << w;

  std::vector<std::string> directives = Completions(true);
  for (const char* w : {"include", "quit", "memory", "echo", "step"})
    EXPECT_TRUE(Has(directives, w)) << w;
  EXPECT_FALSE(Has(directives, "while"));
}

TEST_F(Console, ADashAmongTheFilesIsTheConsoleReadOnce) {
  char name[] = "/tmp/tavro_console_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  char dash[] = "-";
  char* files[] = {name, dash, name};
  Set_Arguments("tavro", 3, files, stdin);
  FILE* f = next_file();
  EXPECT_NE(f, nullptr);
  EXPECT_NE(f, stdin);
  fclose(f);
  EXPECT_EQ(next_file(), stdin);
  EXPECT_EQ(source.silent, 0);
  f = next_file();
  EXPECT_NE(f, stdin);
  fclose(f);
  EXPECT_EQ(next_file(), nullptr);  // not the console again
  remove(name);

  Set_Arguments("tavro", 0, files, stdin);
  driver.console_named = 0;
  EXPECT_EQ(next_file(), stdin);
  EXPECT_EQ(next_file(), nullptr);
}

TEST_F(Console, TheFirstReportEndsTheRunWhenAskedTo) {
  const struct {
    const char* line;
    int status;
  } cases[] = {
      {"1; 2;\n", 0},     {"$ a comment\n", 0}, {"!echo\n", 0}, {"x := [1] + 1; 3;\n", 1},
      {"x := ; 3;\n", 1},
  };
  for (const auto& c : cases) {
    Fresh_Scanner();
    report.reported = 0;
    Set_Stop_On_Error();
    // The second line is the probe: "4;" reaches the output only if the run got past the first
    // line.
    Feed_Lines({c.line, "4;\n"});
    Captured().clear();
    EXPECT_EQ(Run_Until_End(), c.status) << c.line << Captured();
    bool went_on = Captured().find("4;") != std::string::npos;
    EXPECT_EQ(went_on, c.status == 0) << c.line << Captured();
  }
}

}  // namespace
