// SPDX-License-Identifier: GPL-3.0-or-later
// The stack machine: hand-built code chains run by Execute, calls and returns, scopes,
// iterators, traces, watches, the overflow check and the single-step debugger.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/hooks.h"
#include "common/stack.h"
#include "common/switches.h"
#include "data/symbol.h"
#include "driver/debug.h"
#include "front/emitter.h"
#include "front/parse.h"
#include "front/scanner.h"
#include "support.h"
#include "vm/exec.h"
#include "vm/instr.h"

namespace {

// Runs code chains put together by hand, without the parser, and checks the globals, the output
// and the resting state afterwards. A test calls Start_Code, emits through helpers such as Set,
// Call and Function, and hands the chain to Run_Chain, which closes and executes it. Operands and
// results travel on the interpreter's stack, names are bound in the environment list, and the
// emitter's position is kept in parser. After a run that failed, stack and environment stay as the
// error left them, so a test that goes on must reset both.
struct Machine : ::testing::Test {
  void SetUp() override {
    Fresh_Interpreter();
    Init_Operations();
    Init_Symbols();
    IPtr a = New_Block(Assoc, 0);
    B(a)->assoc.var_index = find_id("pd_sample");
    // Environment and Base_Env start as the same list; Resting later compares the two to see
    // whether a scope was left open.
    bindings.Environment = bindings.Base_Env = New_List(a, Nil);
    switches.trace_debug = switches.single_step = 0;
    // Closures are numbered from this counter, and ClosuresGetSerialNumbers expects the first to
    // be 1.
    machine.func_cnt = 0;
    Captured().clear();
  }
  void TearDown() override {
    switches.trace_debug = switches.single_step = 0;
    Init_Symbols();  // its bindings belong to this test's store
    // SingleStepCommands replaces a host callback, so the defaults are put back first and the
    // capture of output is set up again after them.
    Host_Defaults();
    Capture_Output();
  }
};

// Runs the chain built since Start_Code; false when an error ended it.
bool Run_Chain() {
  // Stop_Code must come first, since it completes the chain that starts at parser.New_Code. Only
  // Recovery is caught, and nothing is cleaned up here, which lets a test look at the stack as the
  // error left it.
  Stop_Code();
  machine.PC = {parser.New_Code, 0};
  try {
    Execute();
    return true;
  } catch (const Recovery&) {
    return false;
  }
}

void Int(int v) { Out_Const(New_Integer(v)); }
void Ref(const char* n) { Out_Ref(find_id(n)); }
void Load(const char* n) {
  Ref(n);
  Emit(I_Load);
}
IPtr Global(const char* n) { return B(Global_Val(find_id(n)))->assoc.var_value; }
// A value that isn't an integer gives -99999, which no test expects, so the comparison fails
// instead of reading another kind of block as a number.
int Global_Int(const char* n) { return Kind(Global(n)) == Integer ? Int_Val(Global(n)) : -99999; }

// n := the value that code leaves.
void Set(const char* n, const std::function<void()>& code) {
  // Assign wants the target below the value, so the reference is pushed before the code that makes
  // the value.
  Ref(n);
  code();
  Emit(I_Assign);
}

// f(args...) with each argument pushed by its code; Nil for f().
void Call(const char* f, const std::vector<std::function<void()>>& args) {
  Load(f);
  // A single argument is passed bare; any other number goes as a list, which is Nil for none.
  if (args.size() == 1) {
    args[0]();
  } else {
    Emit(I_PNil);
    // Cons puts a value in front of the list, so the arguments are taken from last to first. For
    // f(1, 2) the list grows from Nil to (2) and then to (1 2). This also means the last
    // argument's code runs first.
    for (auto a = args.rbegin(); a != args.rend(); ++a) {
      (*a)();
      Emit(I_Swap);
      Emit(I_Cons);
    }
  }
  Emit(I_SMap);
  // Closes the code block right at the call, so what follows the call begins in another one.
  Flush_Code();
}

std::function<void()> Lit(int v) {
  return [v] { Int(v); };
}

// A function literal: the closure in the current chain, the body in a chain of its own.
// Each value name gets its own binding when the value is made.
void Function(const std::vector<const char*>& params, const std::vector<const char*>& opts,
              const std::vector<const char*>& locals, const std::function<void()>& body,
              const std::vector<const char*>& values = {}) {
  // The body has no place yet, so the label gets Nil and is fixed once the body's chain has been
  // started.
  IPtr label = Out_Label(Nil);
  for (const char* v : values) {
    // The outer value must be loaded before Out_Env adds the new binding of the same name;
    // afterwards the name would find the new one. Swap then brings the target below the value for
    // Assign.
    Load(v);
    Out_Env(find_id(v));
    Ref(v);
    Emit(I_Swap);
    Emit(I_Assign);
  }
  Out_Const(Nil);
  Emit(I_Mk_Closure);
  // The closure has kept the environment with the value bindings, so they can be taken off again
  // here, one pop for each name.
  for (size_t i = 0; i < values.size(); i++) Emit(I_Env_Pop);
  Flush_Code();
  *++stack.Top = parser.New_Code;
  *++stack.Top = parser.Tail_Code;
  // Start_Code begins another chain in the same parser fields, so the outer chain's head and tail
  // have just been parked on the stack. They come back in reverse order after the body's
  // Stop_Code, and stack use in between must balance.
  Start_Code();
  Fix_Label(label, parser.New_Code);
  Emit(I_Mk_Env);
  // Three name lists follow Mk_Env, each closed by a 0 even when it is empty. Parameter x,
  // optional y and local z give x 0 y 0 z 0.
  for (const auto* list : {&params, &opts, &locals}) {
    for (const char* n : *list) Out_Word(find_id(n));
    Out_Word(0);
  }
  Flush_Code();
  body();
  // Reached only by a body that runs off its end; such a call gives OM.
  Emit(I_POM);
  Emit(I_Return);
  Stop_Code();
  parser.Tail_Code = *stack.Top--;
  parser.New_Code = *stack.Top--;
  machine.PC = {parser.Working_Code, 0};
}

bool Resting() { return mcIsEmpty() && bindings.Environment == bindings.Base_Env; }

TEST_F(Machine, EmptyChainDoesNothing) {
  Start_Code();
  EXPECT_TRUE(Run_Chain());
  EXPECT_TRUE(mcIsEmpty());
  EXPECT_EQ(machine.Executing, 0);
}

// The constant is a chain element of its own, so the reference before it is flushed with a Cont.
// That is why the trace shows Cont between PRef and the constant.
TEST_F(Machine, TraceOfAnAssignment) {
  Start_Code();
  Set("x", Lit(1));
  switches.trace_debug = 1;
  ASSERT_TRUE(Run_Chain());
  switches.trace_debug = 0;
  EXPECT_EQ(Global_Int("x"), 1);
  const std::string& t = Captured();
  std::string x = std::to_string(find_id("x"));
  EXPECT_EQ(t.find("* PRef\nPush -- Var(" + x + ") 'x'\n* Cont\n* Push Const = 1;\n* Assign\n"),
            0u)
      << t;
}

TEST_F(Machine, CallsBindParameters) {
  struct Case {
    std::vector<int> args;
    bool ok;
    const char* text;
  } cases[] = {
      {{1, 2}, true, ""},
      {{1}, false, "\n!Error: Too few arguments\n"},
      {{1, 2, 3}, false, "\n!Error: Too many arguments\n"},
  };
  for (const Case& c : cases) {
    Captured().clear();
    // The calls with one and three arguments fail halfway through the assignment to r, so each
    // case starts by clearing the stack and going back to the base environment.
    mcMkEmpty();
    bindings.Environment = bindings.Base_Env;
    Start_Code();
    Set("f", [] {
      Function({"x", "y"}, {}, {}, [] {
        Load("x");
        Load("y");
        Emit(I_Plus);
        Emit(I_Return);
      });
    });
    std::vector<std::function<void()>> args;
    for (int a : c.args) args.push_back(Lit(a));
    Set("r", [&] { Call("f", args); });
    EXPECT_EQ(Run_Chain(), c.ok);
    EXPECT_EQ(Captured(), c.text);
    if (c.ok) {
      EXPECT_EQ(Global_Int("r"), 3);
      EXPECT_TRUE(Resting());
    }
  }
}

TEST_F(Machine, OptionalParametersLocalsAndFallingOffTheEnd) {
  Start_Code();
  Set("g", [] {
    Function({"x"}, {"y"}, {"z"}, [] {
      Emit(I_PNil);
      Load("z");
      Emit(I_Swap);
      Emit(I_Cons);
      Load("y");
      Emit(I_Swap);
      Emit(I_Cons);
      Emit(I_Mk_Tuple);
      Emit(I_Return);
    });
  });
  Set("h", [] { Function({}, {}, {}, [] {}); });
  Set("r1", [] { Call("g", {Lit(1)}); });
  Set("r2", [] { Call("h", {}); });
  ASSERT_TRUE(Run_Chain()) << Captured();
  EXPECT_EQ(Kind(Global("r1")), Tuple);
  // Neither the optional y nor the local z was given a value, and a tuple made of nothing but OM
  // has NilT as its value.
  EXPECT_EQ(static_cast<IPtr>(B(Global("r1"))->tuple.tuple_value), NilT);  // [OM, OM]
  EXPECT_EQ(Global("r2"), OM);
  EXPECT_TRUE(Resting());
}

// The closure takes c = 10 when it is made and keeps a binding of its own between calls. The first
// call returns 11 and the second 12, while the global c stays 10.
TEST_F(Machine, ValueBindingsPersistPerFunctionValue) {
  Start_Code();
  Set("c", Lit(10));
  Set("f", [] {
    Function({}, {}, {}, [] {
      Set("c", [] {
        Load("c");
        Int(1);
        Emit(I_Plus);
      });
      Load("c");
      Emit(I_Return);
    }, {"c"});
  });
  Set("a", [] { Call("f", {}); });
  Set("b", [] { Call("f", {}); });
  ASSERT_TRUE(Run_Chain()) << Captured();
  EXPECT_EQ(Global_Int("a"), 11);
  EXPECT_EQ(Global_Int("b"), 12);
  EXPECT_EQ(Global_Int("c"), 10);
  EXPECT_TRUE(Resting());
}

TEST_F(Machine, ClosuresGetSerialNumbers) {
  Start_Code();
  for (const char* n : {"f1", "f2"}) Set(n, [] { Function({}, {}, {}, [] {}); });
  ASSERT_TRUE(Run_Chain());
  EXPECT_EQ(static_cast<int>(B(Global("f1"))->close.cl_cnt), 1);
  EXPECT_EQ(static_cast<int>(B(Global("f2"))->close.cl_cnt), 2);
  // Made at top level and without value names, the closure has the base environment itself.
  EXPECT_EQ(static_cast<IPtr>(B(Global("f1"))->close.cl_env), bindings.Base_Env);
}

// for i in [lo..hi] do <body> end, with the loop variable bound for the loop.
void For_Range(const char* var, int lo, int hi, const std::function<void()>& body) {
  // Leaves an iterator on the stack while the loop runs. The join is the place the closing branch
  // returns to; from there the exit label is pushed afresh each turn for Iter_Next, which goes to
  // it when the values run out. Cl_Iter stands behind the exit and closes the iterator, so the
  // body must leave the stack as it found it.
  Emit(I_PNil);
  Out_Env(find_id(var));
  Ref(var);
  Int(lo);
  Int(hi);
  Emit(I_Mk_2Cnt);
  IPtr next = Make_Join();
  IPtr exit = Out_Label(Nil);
  Emit(I_Iter_Next);
  body();
  Out_Label(next);
  Emit(I_Br);
  Fix_Label(exit, Make_Join());
  Emit(I_Cl_Iter);
}

// The return skips Cl_Iter, so returning itself has to drop the open iterator and the binding of
// i. The result 4 shows that it happened in the first turn.
TEST_F(Machine, ReturnFromInsideALoopLeavesNoIteratorBehind) {
  Start_Code();
  Set("f", [] {
    Function({}, {}, {}, [] {
      For_Range("i", 4, 9, [] {
        Load("i");
        Emit(I_Return);
      });
    });
  });
  Set("r", [] { Call("f", {}); });
  ASSERT_TRUE(Run_Chain()) << Captured();
  EXPECT_EQ(Global_Int("r"), 4);
  EXPECT_TRUE(Resting());
}

TEST_F(Machine, ReturnAtTopLevel) {
  Start_Code();
  Int(1);
  Emit(I_Return);
  EXPECT_FALSE(Run_Chain());
  EXPECT_EQ(Captured(), "\n!Error: Return at top level\n");
}

TEST_F(Machine, ComputedNames) {
  Start_Code();
  Out_String("x");
  Emit(I_PNil);
  Int(1);
  Emit(I_Swap);
  Emit(I_Cons);
  // The first Cons made the list (1), and this one puts "x" in front. LookUp joins the parts of
  // ("x" 1) into the name x1 and leaves a target that Assign can use.
  Emit(I_Cons);
  Emit(I_LookUp);
  Int(5);
  Emit(I_Assign);
  ASSERT_TRUE(Run_Chain()) << Captured();
  EXPECT_EQ(Global_Int("x1"), 5);

  Start_Code();
  Out_String("x");
  Emit(I_PNil);
  // A real number is refused as part of a name, even though its text could be appended.
  Out_Real(1.5);
  Emit(I_Swap);
  Emit(I_Cons);
  Emit(I_Cons);
  Emit(I_LookUp);
  EXPECT_FALSE(Run_Chain());
  EXPECT_EQ(Captured(), "\n!Error: @ requires strings and small integers\n");
}

TEST_F(Machine, Loops) {
  struct Case {
    std::function<void()> source;  // pushes the target and source, makes the iterator
    int sum;
  } cases[] = {
      {[] {
         Emit(I_PNil);
         Out_Env(find_id("x"));
         Ref("x");
         Int(1);
         Int(5);
         Emit(I_Mk_2Cnt);
       },
       15},
      {[] {
         Emit(I_PNil);
         Out_Env(find_id("x"));
         Ref("x");
         Int(1);
         // First and second value are equal, so the step is 0 and the loop makes no turn instead
         // of running forever.
         Int(1);
         Int(5);
         Emit(I_Mk_3Cnt);
       },
       0},
      {[] {
         Emit(I_PNil);
         Out_Env(find_id("x"));
         Ref("x");
         // The step is 20000: the turns are -10000 and 10000, which add up to 0, and the next
         // value, 30000, lies beyond 16000.
         Int(-10000);
         Int(10000);
         Int(16000);
         Emit(I_Mk_3Cnt);
       },
       0},
      {[] {
         Emit(I_PNil);
         Out_Env(find_id("x"));
         Ref("x");
         Int(1);
         // Counts 1, 3, 5, 7, 9 and stops before 11, which gives 25; the limit 10 itself isn't
         // hit.
         Int(3);
         Int(10);
         Emit(I_Mk_3Cnt);
       },
       25},
      {[] {
         Emit(I_PNil);
         Out_Env(find_id("x"));
         Ref("x");
         Int(5);
         // The upper bound lies below the lower one, so there is no turn.
         Int(1);
         Emit(I_Mk_2Cnt);
       },
       0},
      {[] {
         Emit(I_PNil);
         Out_Env(find_id("x"));
         Ref("x");
         Emit(I_PNil);
         // Consed from the back, the elements end up as 10, 20, 30.
         for (int v : {30, 20, 10}) {
           Int(v);
           Emit(I_Swap);
           Emit(I_Cons);
         }
         Emit(I_Mk_Tuple);
         Emit(I_Mk_Iter);
       },
       60},
  };
  for (size_t i = 0; i < std::size(cases); i++) {
    mcMkEmpty();
    bindings.Environment = bindings.Base_Env;
    Start_Code();
    Set("s", Lit(0));
    cases[i].source();
    IPtr next = Make_Join();
    IPtr exit = Out_Label(Nil);
    Emit(I_Iter_Next);
    Set("s", [] {
      Load("s");
      Load("x");
      Emit(I_Plus);
    });
    Out_Label(next);
    Emit(I_Br);
    Fix_Label(exit, Make_Join());
    Emit(I_Cl_Iter);
    ASSERT_TRUE(Run_Chain()) << Captured();
    EXPECT_EQ(Global_Int("s"), cases[i].sum) << i;
    EXPECT_TRUE(Resting()) << i;
  }
}

TEST_F(Machine, StringLoopTakesOneCharacterAtATime) {
  Start_Code();
  Set("s", [] { Out_String(""); });
  Emit(I_PNil);
  Out_Env(find_id("x"));
  Ref("x");
  Out_String("abc");
  Emit(I_Mk_Iter);
  IPtr next = Make_Join();
  IPtr exit = Out_Label(Nil);
  Emit(I_Iter_Next);
  Set("s", [] {
    // The character is loaded before s and so goes in front of it: "a", "ba", "cba". The result
    // therefore shows the order of the turns as well as their number.
    Load("x");
    Load("s");
    Emit(I_Plus);
  });
  Out_Label(next);
  Emit(I_Br);
  Fix_Label(exit, Make_Join());
  Emit(I_Cl_Iter);
  ASSERT_TRUE(Run_Chain()) << Captured();
  EXPECT_STREQ(Str_Val(Global("s")), "cba");
  EXPECT_TRUE(Resting());
}

TEST_F(Machine, WatchedFunctionAndParameter) {
  Start_Code();
  Set("f", [] {
    Function({"x"}, {}, {}, [] {
      Load("x");
      Emit(I_Return);
    });
  });
  ASSERT_TRUE(Run_Chain());
  // Watching starts after the definition has run, and the output is cleared, so the texts looked
  // for can come only from the call.
  Watch("f");
  Watch("x");
  Captured().clear();
  Start_Code();
  Set("r", [] { Call("f", {Lit(7)}); });
  ASSERT_TRUE(Run_Chain()) << Captured();
  const std::string& t = Captured();
  EXPECT_NE(t.find("! Evaluate: f(7);\n! parameter x := 7;\n"), std::string::npos) << t;
  EXPECT_NE(t.find("! f returns: 7;\n"), std::string::npos) << t;
}

TEST_F(Machine, RunawayRecursionOverflowsAndTheMachineRecovers) {
  Start_Code();
  Set("f", [] {
    Function({"n"}, {}, {}, [] {
      Call("f", {[] { Load("n"); }});
      Emit(I_Return);
    });
  });
  Call("f", {Lit(1)});
  EXPECT_FALSE(Run_Chain());
  EXPECT_EQ(Captured(), "\n!Error: Stack Overflow\n");
  // The error leaves the stack filled exactly to the limit. The test then empties it, goes back to
  // the base environment and collects before running new code.
  EXPECT_EQ(stack.Top, stack.AStack + Stack_Limit);
  mcMkEmpty();
  bindings.Environment = bindings.Base_Env;
  GC(0);
  Start_Code();
  Set("y", Lit(2));
  ASSERT_TRUE(Run_Chain());
  EXPECT_EQ(Global_Int("y"), 2);
  EXPECT_TRUE(Resting());
}

// Br_False finds its label on top of the stack and the condition below it; the integer 1 isn't
// taken as true.
TEST_F(Machine, BranchesNeedBooleans) {
  Start_Code();
  Int(1);
  IPtr l = Out_Label(Nil);
  Emit(I_Br_False);
  Fix_Label(l, Make_Join());
  EXPECT_FALSE(Run_Chain());
  EXPECT_EQ(Captured().find("\n!Error: Boolean expected\n"), 0u);
}

TEST_F(Machine, ForeignElementStopsTheProgram) {
  Start_Code();
  Stop_Code();
  // An integer is linked where the next chain element belongs. The test starts Execute itself
  // because Run_Chain would call Stop_Code a second time.
  B(parser.New_Code)->join.cnext = New_Integer(5);
  machine.PC = {parser.New_Code, 0};
  EXPECT_DEATH(Execute(), "code chain element of a known kind");
  EXPECT_EQ(Captured(), "");  // the parent saw nothing; the child wrote the kind
}

// Straight-line code of every length around the decoded runs' size, and code blocks too
// long for any run, run to the same end.
TEST_F(Machine, LongStraightCodeRunsInOrder) {
  // The lengths crowd around 12, 24, 48 and 96, one below and one above each, where a mistake at
  // the edge of a run would show.
  for (int k : {1, 5, 11, 12, 13, 23, 24, 25, 47, 48, 49, 95, 96, 97, 150}) {
    mcMkEmpty();
    bindings.Environment = bindings.Base_Env;
    Start_Code();
    Set("s", Lit(0));
    for (int i = 0; i < k; i++) {
      Set("s", [] {
        Load("s");
        Int(1);
        Emit(I_Plus);
      });
      // Now and then a block of many instructions that leave the stack as it was.
      if (i % 40 == 7)
        for (int j = 0; j < i; j++) {
          Emit(I_PTrue);
          Emit(I_Pop);
        }
    }
    Set("t", Lit(3));
    ASSERT_TRUE(Run_Chain()) << k << Captured();
    EXPECT_EQ(Global_Int("s"), k);
    // s counts each of the k steps, and t shows that the run also got past the last of them.
    EXPECT_EQ(Global_Int("t"), 3);
    EXPECT_TRUE(Resting()) << k;
  }
}

// A call that switches the trace on: what follows it is traced from the next instruction
// on, as a run traced from its start traces it.
TEST_F(Machine, TraceSwitchedOnByACallStartsAtTheNextInstruction) {
  // A built-in function is made by hand and stored in p; calling it goes through the hook, which
  // switches the trace on in the middle of the run.
  IPtr pd = New_Block(Predef, 0);
  B(pd)->pd.pd_code = B(pd)->pd.pd_name = 0;
  B(pd)->pd.arg_count = 1;
  B(Global_Val(find_id("p")))->assoc.var_value = pd;
  hooks.call_predefined = [](IPtr, IPtr) {
    switches.trace_debug = 1;
    return OM;
  };
  std::string traced[2];
  for (int from_start : {0, 1}) {
    Captured().clear();
    Start_Code();
    Call("p", {Lit(1)});
    Emit(I_Pop);
    Set("y", Lit(2));
    For_Range("i", 1, 2, [] {});
    // Set only when the chain is complete. The first pass starts untraced and the second traced,
    // and the chain is the same in both, so the first text must equal what the second shows after
    // SMap.
    switches.trace_debug = static_cast<int16_t>(from_start);
    ASSERT_TRUE(Run_Chain());
    switches.trace_debug = 0;
    traced[from_start] = Captured();
  }
  const std::string& whole = traced[1];
  const std::string call = "* SMap\n";
  ASSERT_NE(whole.find(call), std::string::npos) << whole;
  EXPECT_EQ(traced[0], whole.substr(whole.find(call) + call.size()));
  // The first thing traced is the Cont that closes the call's own block, not the Pop in the next
  // one.
  EXPECT_EQ(traced[0].find("* Cont\n* Pop\n* PRef\n"), 0u) << traced[0];
  // TearDown doesn't reset this hook, so one that leaves the trace switch alone takes its place.
  hooks.call_predefined = [](IPtr, IPtr) { return OM; };
}

// The test before a step is also made at the chain's last join, traced or not.
TEST_F(Machine, AChainEndingAtTheStackLimitOverflows) {
  const std::string report = "\n!Error: Stack Overflow\n";
  for (int16_t trace : {0, 1})
    for (int pushes : {Stack_Limit - 1, Stack_Limit}) {
      Captured().clear();
      mcMkEmpty();
      Start_Code();
      for (int i = 0; i < pushes; i++) Out_Const(ITRUE);
      switches.trace_debug = trace;
      bool ok = Run_Chain();
      switches.trace_debug = 0;
      EXPECT_EQ(ok, pushes < Stack_Limit) << pushes << " " << trace;
      const std::string& t = Captured();
      // A traced run writes its steps first, so the report is looked for at the end of the output.
      bool reported = t.size() >= report.size() && t.substr(t.size() - report.size()) == report;
      EXPECT_EQ(reported, pushes == Stack_Limit) << pushes << " " << trace;
    }
  mcMkEmpty();
}

// Code made anew where earlier code lay, after a collection or in a fresh store, runs as
// itself, not as what the machine remembers of the old.
TEST_F(Machine, NewCodeInTheOldCodesPlace) {
  // Both passes need the new chain to begin at the very place the old one had. After a collection,
  // joins are allocated until one lands there; in a fresh store, the same order of allocations is
  // expected to give it. The assertions stop the test if the place isn't met, since it would then
  // prove nothing.
  for (bool fresh_store : {false, true}) {
    SetUp();
    Start_Code();
    Set("x", Lit(1));
    ASSERT_TRUE(Run_Chain());
    const IPtr old_code = parser.New_Code;
    IPtr lead = Nil;  // a join at the old chain's first place, which leads into the new
    if (fresh_store) {
      SetUp();
    } else {
      // Lets go of the old chain, so that the collection can free its place.
      parser.New_Code = Nil;
      GC(0);
      // Joins linked to each other in a slot, so that none is taken back meanwhile.
      IPtr* held = Push_Slot();
      *held = Nil;
      for (int i = 0; i < 20000 && lead != old_code; i++) {
        lead = New_Block(Join, 0);
        B(lead)->join.cnext = *held;
        *held = lead;
      }
      ASSERT_EQ(lead, old_code) << "the test needs the old place";
    }
    Start_Code();
    Set("x", [] {
      Int(2);
      // 2 + 2 gives 4, while the old code would store 1, so a leftover of it would show in x.
      Emit(I_Dup);
      Emit(I_Plus);
    });
    Stop_Code();
    if (fresh_store) {
      lead = parser.New_Code;
      ASSERT_EQ(lead, old_code) << "the test needs the old place";
    } else {
      B(lead)->join.cnext = parser.New_Code;
    }
    mcMkEmpty();
    machine.PC = {lead, 0};
    Execute();
    EXPECT_EQ(Global_Int("x"), 4) << fresh_store;
  }
}

// Held in a static because the host's callback captures nothing and must still reach the remaining
// lines.
std::deque<std::string>& Input() {
  static std::deque<std::string> lines;
  return lines;
}

TEST_F(Machine, SingleStepCommands) {
  // At a;, "q" is refused and asked again, and the empty line steps on. At b;, "l" and "c" only
  // bring another prompt, and "f" ends stepping, so c; runs without a stop.
  Input() = {"q\n", "\n", "l\n", "c\n", "f\n"};
  host.wait_input = [] {
    if (Input().empty()) return false;
    snprintf(source.StringToBeExecuted, Input_Size, "%s", Input().front().c_str());
    Input().pop_front();
    // Tells the reader of the input that a line now waits in the buffer.
    source.new_data = 1;
    return true;
  };
  Start_Code();
  for (const char* line : {"a;", "b;", "c;"}) {
    Out_SRC(New_String(line));
    Int(1);
    Emit(I_Pop);
  }
  switches.single_step = 1;
  ASSERT_TRUE(Run_Chain());
  EXPECT_EQ(switches.single_step, 0);
  EXPECT_EQ(Captured(),
            "\n*** a;\n?>'q' not recognized\n?>"
            "\n*** b;\n?>?>?>");
}

}  // namespace
