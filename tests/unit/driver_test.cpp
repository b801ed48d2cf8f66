// SPDX-License-Identifier: GPL-3.0-or-later
// The driver's cycle: results, resting state, recovery, interrupts and timing texts.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "common/errors.h"
#include "common/interrupt.h"
#include "data/symbol.h"
#include "driver/interp.h"
#include "driver/interpreter.h"
#include "front/parse.h"
#include "front/scanner.h"
#include "support.h"
#include "vm/exec.h"

namespace {

class Driver : public ::testing::Test {
 protected:
  void SetUp() override { Fresh_Scanner(); }
};

TEST_F(Driver, EachStatementIsItsOwnCycle) {
  Feed_Lines({"1; 2;\n", "3;\n"});
  for (int i = 0; i < 3; i++) Execute_TAVRO_Line();
  EXPECT_EQ(Captured(), "1;\n2;\n3;\n");
  EXPECT_TRUE(mcIsEmpty());
  EXPECT_EQ(bindings.Environment, bindings.Base_Env);
}

// After an error deep in calls, in the middle of a line, every record the interpreter's
// record reaches is at rest again.
TEST_F(Driver, AnErrorDeepInCallsLeavesEveryRecordAtRest) {
  Feed_Lines({"f := func(n); return if n = 0 then 1 / 0 else [f(n - 1)] end; end; f(30); 7;\n",
              "8;\n"});
  for (int i = 0; i < 4; i++) Execute_TAVRO_Line();
  EXPECT_NE(Captured().find("\n8;\n"), std::string::npos) << Captured();
  const Interpreter& t = tavro;
  EXPECT_EQ(t.stack.Top, t.stack.AStack);
  EXPECT_EQ(t.bindings.Environment, t.bindings.Base_Env);
  EXPECT_EQ(t.machine.call_level, 0);
  EXPECT_EQ(t.machine.Executing, 0);
  EXPECT_EQ(t.parser.func_level, 0);
  EXPECT_EQ(t.parser.gen_depth, 0);
  EXPECT_EQ(t.source.inside, 0);
  EXPECT_EQ(t.source.reading, 0);
  EXPECT_EQ(t.interrupt.BreakOutOfProcessing, Break_None);
}

TEST_F(Driver, AnInterruptEndsTheComputationAtTheNextAllocation) {
  Init_TAVRO();
  raise(SIGINT);
  EXPECT_EQ(interrupt_state.BreakOutOfProcessing, 1);
  bool jumped = false;
  try {
    New_Block(List, 0);
  } catch (const Recovery&) {
    jumped = true;
  }
  EXPECT_TRUE(jumped);
  EXPECT_EQ(Captured(), "\nINTERRUPT\n");
  EXPECT_EQ(interrupt_state.BreakOutOfProcessing, 0);
  EXPECT_EQ(machine.Executing, 0);
}

// A run that collects raises the still-running box once, updates it at each collection
// and takes it down when the cycle ends; input read directly shows no box.
TEST_F(Driver, TheStillRunningBoxFollowsTheCollectionsOfARun) {
  static int ups, updates, downs;
  for (int direct = 0; direct < 2; direct++) {
    ups = updates = downs = 0;
    host.still_running_popup = [] { ups++; };
    host.still_running_update = [](long bytes) {
      EXPECT_GT(bytes, 0);
      updates++;
    };
    host.still_running_unpopup = [] { downs++; };
    driver.direct_input = static_cast<flag>(direct);
    Feed_Lines({"x := [[i, i] : i in [1 .. 8000]]; #x;\n"});
    Execute_TAVRO_Line();
    Execute_TAVRO_Line();
    EXPECT_EQ(Captured().substr(Captured().size() - 6), "8000;\n");
    EXPECT_EQ(ups, direct ? 0 : 1);
    EXPECT_EQ(downs, ups);
    if (direct) EXPECT_EQ(updates, 0);
    else EXPECT_GT(updates, 1);
    EXPECT_EQ(driver.still_running, 0);
  }
}

// Memory that runs out while a line's first statement is read abandons the unit: the rest
// of its line goes with it, not to the parser as a fragment, and the next line runs.
TEST_F(Driver, ExhaustionWhileReadingDropsTheRestOfTheLine) {
  for (int n = 1; n <= 5; n++) {
    Fresh_Interpreter();
    Feed_Lines({"abc := [1, 2]; print(\"same\");\n", "print(\"next\");\n"});
    store.fail_alloc = n;
    Execute_TAVRO_Line();
    Execute_TAVRO_Line();
    const std::string& out = Captured();
    EXPECT_NE(out.find("!Error: Allocated data memory exhausted"), std::string::npos) << n;
    EXPECT_EQ(out.find("Syntax"), std::string::npos) << n << out;
    EXPECT_EQ(out.find("\"same\";"), std::string::npos) << n << out;
    EXPECT_EQ(out.substr(out.size() - 8), "\"next\";\n") << n << out;
  }
}

#ifdef TAVRO_VERIFY_STORE
// A verifying build checks the store after each statement and stops at a broken one.
TEST_F(Driver, AVerifyingBuildStopsAtABrokenStoreAfterTheStatement) {
  EXPECT_DEATH(
      {
        Feed_Lines({"x := 1;\n", "y := 2;\n"});
        Execute_TAVRO_Line();
        IPtr a = Global_Val(find_id("x"));
        B(a)->assoc.var_value = a;
        Execute_TAVRO_Line();
      },
      "Assertion failed: Assoc at [0-9]+: var_value refers to Assoc");
}
#endif

// A front end that answers errors itself tells an error, which drops the statement, from a
// warning, after which it runs, and from input dropped without an error.
TEST_F(Driver, ACycleFailsAtAnErrorNotAtAWarningOrADirective) {
  struct Case {
    const char* line;
    bool reported, failed;
  };
  for (const Case& c : {Case{"x := 1;\n", false, false}, Case{"x := 2.0e;\n", true, false},
                        Case{"x := 1 + \"a\";\n", true, true}, Case{"x := ;\n", true, true},
                        Case{"abs(1, 2);\n", true, true}, Case{"abs := 1;\n", true, true},
                        Case{"!ids\n", false, false}}) {
    Fresh_Interpreter();
    Feed_Lines({c.line});
    Take_Reported();
    Take_Failed();
    Execute_TAVRO_Line();
    EXPECT_EQ(Take_Reported(), c.reported) << c.line;
    EXPECT_EQ(Take_Failed(), c.failed) << c.line;
  }
}

TEST_F(Driver, ElapsedTimeHasThreeDigitsOfMilliseconds) {
  EXPECT_EQ(Elapsed_Text(1050), "Elapsed time:\n1.050  seconds");
  EXPECT_EQ(Elapsed_Text(7), "Elapsed time:\n0.007  seconds");
  EXPECT_EQ(Elapsed_Text(61234), "Elapsed time:\n61.234  seconds");
}

}  // namespace
