// SPDX-License-Identifier: GPL-3.0-or-later
// Collection instructions seen from inside: watch traces of selections and iterator
// assignments, the iterator chain's bindings, and reports that scripts cannot reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "common/stack.h"
#include "common/switches.h"
#include "data/symbol.h"
#include "support.h"
#include "vm/exec.h"
#include "vm/instr.h"
#include "vm/mc_io.h"

namespace {

// Runs TAVRO statements through the interpreter and compares the console text exactly, so the
// order and line breaks of watch lines count. Each test starts from a fresh interpreter with an
// empty input queue; Run queues text, executes cycles and returns what was captured. Where the
// console shows too little, tests read the bindings or call an operation directly. The switches
// are global, so TearDown puts them back.
struct Collections : ::testing::Test {
  void SetUp() override {
    Fresh_Interpreter();
    Feed_Lines({});
    switches.setrandom = 0;
  }
  void TearDown() override {
    switches.setrandom = 1;
    switches.trace_debug = 0;
  }
  // Runs each line as one input cycle and returns what the console received.
  std::string Run(const std::vector<std::string>& input, int cycles) {
    // Cycles are counted apart from lines because one line may hold several statements: three
    // assignments on one line need three cycles.
    for (const auto& l : input) Pending_Lines().push_back(l + "\n");
    for (int i = 0; i < cycles; i++) Execute_TAVRO_Line();
    std::string out = Captured();
    Captured().clear();
    return out;
  }
};

TEST_F(Collections, WatchedSelectionsShowArgumentAndResult) {
  Run({"f := {[1, 2], [[1, 2], 3]}; s := \"abc\"; t := [4, 5];"}, 3);
  Watch("f");
  Watch("s");
  Watch("t");
  // The whole argument list is the lookup key: f(1, 2) finds the pair [[1, 2], 3] and yields 3,
  // while f(1) yields 2. A tuple result shows as [!Tuple!] in the watch line though the console
  // prints [4].
  struct Case {
    const char* input;
    const char* output;
  } cases[] = {
      {"f(1);", "! Evaluate: f(1);\n! Yields: 2;\n2;\n"},
      {"f(1, 2);", "! Evaluate: f(1, 2);\n! Yields: 3;\n3;\n"},
      {"f{1};", "! Evaluate: f{1};\n! Yields: {2};\n{2};\n"},
      {"s(2);", "! Evaluate: s(2);\n! Yields: \"b\";\n\"b\";\n"},
      {"s(2..);", "! Evaluate: s(2..);\n! Yields: \"bc\";\n\"bc\";\n"},
      {"t(..1);", "! Evaluate: t(..1);\n! Yields: [!Tuple!];\n[4];\n"},
      {"t{9};", "! Evaluate: t{9};\n! Yields: {};\n{};\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run({c.input}, 1), c.output) << c.input;
}

TEST_F(Collections, UnwatchedAndReferenceSelectionsAreSilent) {
  Run({"f := {[1, 2]}; g := f;"}, 2);
  Watch("g");
  // Watching goes by name: f holds the same set as g, yet selecting from f prints no watch line.
  EXPECT_EQ(Run({"f(1);"}, 1), "2;\n");
  // g(1) := 5 selects on the reference: only the assignment's own watch line appears.
  EXPECT_EQ(Run({"g(1) := 5;"}, 1), "! g(1) := 5;\n");
  EXPECT_EQ(Run({"f;"}, 1), "{[1, 2]};\n");
}

TEST_F(Collections, IteratorAssignmentsAreWatchedAndTraced) {
  Watch("x");
  EXPECT_EQ(Run({"for x in [1..2] do n := 0; end;"}, 1), "! x := 1;\n! x := 2;\n");
  UnWatch("x");
  Watch("c");
  // Only c is watched, so the index i produces no line.
  EXPECT_EQ(Run({"s := \"ab\"; for c = s(i) do n := 0; end;"}, 2),
            "! c := \"a\";\n! c := \"b\";\n");
  switches.trace_debug = 1;
  std::string trace = Run({"for x in [\"z\"] do n := 0; end;"}, 1);
  switches.trace_debug = 0;
  // x is no longer watched, so its line comes from tracing and lacks the "! " prefix.
  EXPECT_NE(trace.find("* Iter_Next\nx := \"z\";\n"), std::string::npos) << trace;
}

TEST_F(Collections, LoopsRestoreTheEnvironment) {
  const char* loops[] = {
      "for x in {1, 2} do n := 0; end;",
      "for [a, ~] = m(k) do n := 0; end;",
      "y := exists x in [1..5], z in \"ab\" : x = 2;",
      "y := choose x in [1..5], z in \"ab\" : z = \"b\";",
      "y := {[k, v] : v = m{k}};",
      "for x in [1..5] do if x = 3 then y := 1; end; end;",
  };
  Run({"m := {[1, [2, 3]], [1, [4, 5]]};"}, 1);
  for (const char* l : loops) {
    Run({l}, 1);
    EXPECT_EQ(bindings.Environment, bindings.Base_Env) << l;
    EXPECT_TRUE(mcIsEmpty()) << l;
  }
}

TEST_F(Collections, IterNextWithoutIteratorIsReported) {
  Init_Operations();
  *++stack.Top = New_Integer(1);
  *++stack.Top = OM;
  bool jumped = false;
  try {
    // Called with OM on top of the stack; the report leaves by throwing Recovery, so control must
    // not return normally.
    opIter_Next();
  } catch (const Recovery&) {
    jumped = true;
  }
  EXPECT_TRUE(jumped);
  EXPECT_NE(Captured().find("!Error: Iter_Next(internal error)"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(Collections, WatchedFunctionCallsShowTheArgumentsAndOverrides) {
  // The assignment stores 0 as an override for argument 4, so inc(4) yields it without a return
  // line, while inc(1) runs the body.
  Run({"inc := func(x); return x + 1; end;", "inc(4) := 0;"}, 2);
  Watch("inc");
  EXPECT_EQ(Run({"inc(1);"}, 1), "! Evaluate: inc(1);\n! inc returns: 2;\n2;\n");
  EXPECT_EQ(Run({"inc(4);"}, 1), "! Evaluate: inc(4);\n! Yields: 0;\n0;\n");
}

}  // namespace
