// SPDX-License-Identifier: GPL-3.0-or-later
// The code generator: the emitted chains for representative trees, the local-variable
// table of function bodies, and the "Syntax" reports.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/stack.h"
#include "data/symbol.h"
#include "front/ast.h"
#include "front/codegen.h"
#include "front/emitter.h"
#include "front/parse.h"
#include "support.h"
#include "vm/exec.h"
#include "vm/instr.h"
#include "vm/mc_io.h"

namespace {

// Packed block fields are read by value, never bound to a reference.
IPtr Field(IPtr v) { return v; }

// Tree builders. Lists are given in source order and built reversed, as the parser does.
IPtr Id(const char* name) { return Literal(257, reinterpret_cast<intptr_t>(name)); }
// The digits reach Literal as a pointer carried in an intptr_t, as names do in Id.
IPtr Int(const char* text) { return Literal(258, reinterpret_cast<intptr_t>(text)); }
// Children left out are Nil, so N('[') is the empty tuple and N(295) a bare leaf.
IPtr N(int k, IPtr a = Nil, IPtr b = Nil) { return New_AST(k, a, b); }
// Each Pair goes in front of the list so far, so {a, b} becomes b, a; an empty vector gives Nil.
IPtr Rev(std::vector<IPtr> v) {
  IPtr l = Nil;
  for (IPtr e : v) l = Pair(e, l);
  return l;
}
// Builds the reversed list and turns it round again, for the places where the generator expects
// source order, such as statements, parameters and iterators. Arguments and the elements of sets
// and tuples use Rev instead.
IPtr Src(std::vector<IPtr> v) { return Rev_Seq(Rev(v)); }
IPtr Stmt(IPtr s) { return N(263, Nil, s); }
// f is a tree and not just a name, so a call can itself be called, as in Call(Call(f, {1}), {2}).
IPtr Call(IPtr f, std::vector<IPtr> args) { return N(332, f, N('(', Rev(args))); }
IPtr In(IPtr target, IPtr e) { return N(272, target, e); }
// The first entry of simple becomes the outermost loop. A Nil cond emits no test.
IPtr Iterator(std::vector<IPtr> simple, IPtr cond = Nil) { return N(333, Src(simple), cond); }
// first holds one expression, or two when the range has a step: {1} with 9 is 1..9, and {a, b}
// with c is a, b..c. Three draw a "Too many expressions" report.
IPtr Range(std::vector<IPtr> first, IPtr last) { return N('[', N(294, Rev(first), last)); }

// Negative numbers are anonymous variables, so -3 is shown as A3; the others are looked up by
// name.
std::string Id_Name(int16_t i) {
  return i < 0 ? "A" + std::to_string(-i) : std::string(Id_String(i));
}

// A readable listing of a chain: code blocks as their instructions (Cont left out),
// constants as values, labels as ">@n" pointing at the n-th targeted join ("@n" where it
// stands), ">fn" for a label into another chain. Elements are separated by " ; ".
std::string Instructions(IPtr c) {
  const uint8_t* code = B(c)->code.code;
  std::string s;
  // Runs until I_Cont, so the operands must be stepped over exactly, or their bytes would be taken
  // for instructions.
  for (int i = 0; code[i] != I_Cont;) {
    int op = code[i++];
    if (!s.empty()) s += ' ';
    s += Inst_Name(op);
    // Operands are 16-bit words, low byte first, at even offsets. After an opcode at offset 0, i
    // is 1, so one byte is skipped, offsets 2 and 3 are read and i ends at 4. The cast to int16_t
    // brings back the negative numbers of anonymous variables.
    auto word = [&] {
      if (i & 1) i++;
      int16_t w = static_cast<int16_t>(code[i] | (code[i + 1] << 8));
      i += 2;
      return w;
    };
    if (op == I_PRef || op == I_Env_Extend) s += "(" + Id_Name(word()) + ")";
    // Mk_Env carries three lists, each ended by a zero word. The words x 0 y 0 z -1 0 are shown as
    // [x|y|z A1], and an empty list, a lone zero, leaves nothing between its bars.
    if (op == I_Mk_Env) {
      s += "[";
      for (int list = 0; list < 3; list++) {
        if (list) s += "|";
        bool first = true;
        for (int16_t w = word(); w != 0; w = word(), first = false)
          s += (first ? "" : " ") + Id_Name(w);
      }
      s += "]";
    }
  }
  return s;
}

// A string is quoted without escaping, so a newline constant appears as a real line break between
// the quotes. Kinds without a case show their number, which makes a surprise visible in the
// comparison.
std::string Constant(IPtr v) {
  switch (Kind(v)) {
    case Integer: return std::to_string(Int_Val(v));
    case String: return "\"" + std::string(Str_Val(v)) + "\"";
    case Real: return std::to_string(B(v)->real.real_value);
    default: return v == Nil ? "Nil" : "K" + std::to_string(Kind(v));
  }
}

// Works in three passes, since a label may point forward to a join not yet met: collect the
// targets, number those that lie in this chain, then write the elements.
std::string Listing(IPtr chain) {
  std::map<IPtr, int> targets;
  for (IPtr p = chain; p != Nil; p = B(p)->join.cnext)
    if (Kind(p) == Push_Label) targets[Field(B(p)->f.Fcdata)] = 0;
  int n = 0;
  // Numbers follow the position in the chain and not the order of the labels. A target that is
  // never met here keeps 0, which the last pass shows as ">fn".
  for (IPtr p = chain; p != Nil; p = B(p)->join.cnext)
    if (targets.count(p)) targets[p] = ++n;
  std::string s;
  auto add = [&](const std::string& part) { s += (s.empty() ? "" : " ; ") + part; };
  for (IPtr p = chain; p != Nil; p = B(p)->join.cnext) {
    switch (Kind(p)) {
      case Join:
        // A join that no label points at is left out, so the expected texts do not depend on it.
        if (targets.count(p)) add("@" + std::to_string(targets[p]));
        break;
      case Code: add(Instructions(p)); break;
      case Push_Const: add(Constant(B(p)->f.Fcdata)); break;
      case Source: add("Src"); break;
      case Push_Label: {
        IPtr t = B(p)->f.Fcdata;
        // Nil is tested first: a label that was never given a target shows as ">?" and not as a
        // function body.
        add(t == Nil ? ">?" : targets[t] ? ">@" + std::to_string(targets[t]) : ">fn");
        break;
      }
      default: add("?" + std::to_string(Kind(p)));
    }
  }
  return s;
}

// The first label into another chain: a function body.
IPtr Body_Of(IPtr chain) {
  // The whole chain is gathered before any label is judged, as a forward label would otherwise
  // look like one into another chain.
  std::vector<IPtr> in_chain;
  for (IPtr p = chain; p != Nil; p = B(p)->join.cnext) in_chain.push_back(p);
  for (IPtr p : in_chain)
    if (Kind(p) == Push_Label &&
        std::find(in_chain.begin(), in_chain.end(), Field(B(p)->f.Fcdata)) == in_chain.end())
      return B(p)->f.Fcdata;
  return Nil;
}

// Selects the generator's entry point, since the same tree can give different code: an expression
// statement pops its value, an expression keeps it.
enum Mode { Statement, Expression, Program };

// The chain stays in parser.New_Code after the return, where Body_Of and Run_Expr pick it up, so
// they must run before the next call. When the generator throws, Stop_Code is not reached.
std::string Generate(IPtr t, Mode mode) {
  Start_Code();
  if (mode == Program) w_Prog(t);
  else if (mode == Expression) w_Expr(t);
  else w_Stmt(t, 0);
  Stop_Code();
  return Listing(parser.New_Code);
}

// The "Syntax" report a tree draws, or "" when it generates.
std::string Report_Of(IPtr t, Mode mode) {
  Captured().clear();
  try {
    Generate(t, mode);
  } catch (const Recovery&) {
  }
  // Returned whether or not Recovery was thrown, so a warning that lets generation go on is seen
  // as well.
  return Captured();
}

class Codegen : public ::testing::Test {
 protected:
  void SetUp() override {
    Fresh_Interpreter();
    Init_Operations();
    Init_Symbols();
    AST_Reset();
    // Anonymous variables get their bindings at the outer end of a non-empty environment
    // (the predefined functions' bindings in a full interpreter).
    IPtr a = New_Block(Assoc, 0);
    B(a)->assoc.var_index = 0;
    B(a)->assoc.var_value = OM;
    *++stack.Top = a;
    // The new block sits on the stack while New_List allocates, so that a collection there still
    // finds it. Once the environment holds the list the slot can go.
    bindings.Environment = bindings.Base_Env = New_List(a, Nil);
    stack.Top--;
  }
};

// tree is a function and not a finished tree, because the table is filled before the loop calls
// AST_Reset; each tree has to be built after its own reset.
struct Case {
  const char* name;
  std::function<IPtr()> tree;
  Mode mode;
  const char* code;
};

// In the expected texts PRef pushes a reference and Load replaces it by its value, so an
// assignment target has no Load. A constant is an element of its own and splits the code around
// it, as in "PRef(x) ; 1 ; PRef(y) Load Plus Assign".
TEST_F(Codegen, EmittedSequences) {
  const Case cases[] = {
      {"assignment", [] { return Stmt(N(264, Id("x"), N(282, Int("1"), Id("y")))); }, Statement,
       "PRef(x) ; 1 ; PRef(y) Load Plus Assign"},
      {"prefix plus is its operand", [] { return N(282, Nil, Id("x")); }, Expression,
       "PRef(x) Load"},
      {"prefix minus, not, count",
       [] { return N(283, Nil, N(271, Nil, N('#', Id("s")))); }, Expression,
       "PRef(s) Load Count Not Negate"},
      {"and evaluates b only when a holds", [] { return N(270, Id("a"), Id("b")); }, Expression,
       "PRef(a) Load ; >@1 ; Br_False PRef(b) Load ; >@2 ; Br ; @1 ; PFalse ; @2"},
      {"or", [] { return N(269, Id("a"), Id("b")); }, Expression,
       "PRef(a) Load ; >@1 ; Br_True PRef(b) Load ; >@2 ; Br ; @1 ; PTrue ; @2"},
      {"default operator", [] { return N('?', Id("x"), Int("0")); }, Expression,
       "PRef(x) Load Dup POM Eq ; >@1 ; Br_False Pop ; 0 ; @1"},
      {"one argument is passed alone, SMap ends its block",
       [] { return N(332, Call(Id("f"), {Id("x")}), N(293)); }, Expression,
       "PRef(f) Load PRef(x) Load SMap ; PNil SMap"},
      {"argument list in source order", [] { return Call(Id("f"), {Id("x"), Id("y")}); },
       Expression, "PRef(f) Load PNil PRef(y) Load Swap Cons PRef(x) Load Swap Cons SMap"},
      {"slice without a low bound", [] { return N(332, Id("t"), N(294, Nil, Id("j"))); },
       Expression, "PRef(t) Load PNil PRef(j) Load Slice"},
      {"image set", [] { return N(332, Id("f"), N('{', Rev({Id("x")}))); }, Expression,
       "PRef(f) Load PRef(x) Load MMap"},
      {"computed name", [] { return N(334, Id("s"), Rev({Int("1")})); }, Expression,
       "PRef(s) Load PNil ; 1 ; Swap Cons Cons LookUp Load"},
      {"enumerated set", [] { return N('{', Rev({Id("a"), Id("b")})); }, Expression,
       "PNil PRef(b) Load Swap Cons PRef(a) Load Swap Cons Mk_Set"},
      {"empty tuple", [] { return N('['); }, Expression, "PNil Mk_Tuple"},
      {"range with a step", [] { return Range({Id("a"), Id("b")}, Id("c")); }, Expression,
       "PRef(a) Load PRef(b) Load PRef(c) Load Cnt3 Mk_Tuple"},
      {"former over a range counts without a tuple",
       [] {
         // A1 collects the values by Cons, latest first, so Rev must put them in order before
         // Mk_Tuple. A1 is then set to om and no longer holds the list. The bounds 1 and 9 go
         // straight to Mk_2Cnt.
         return N('[', N(266, Id("i"), Iterator({In(Id("i"), Range({Int("1")}, Int("9")))})));
       },
       Expression,
       "PRef(A1) PNil Assign PNil Env_Extend(i) PRef(i) ; 1 ; 9 ; Mk_2Cnt ; @1 ; >@2 ; "
       "Iter_Next PRef(A1) PRef(i) Load PRef(A1) Load Cons Assign ; >@1 ; Br ; @2 ; "
       "Cl_Iter PRef(A1) Load Rev PRef(A1) POM Assign Mk_Tuple"},
      {"former with condition, two iterators",
       [] {
         // The loop over y lies inside the one over x. When y runs out control goes to @1 for the
         // next x, when c fails it goes to @2 for the next y, and only the end of x reaches @3,
         // where the set is built.
         return N('{', N(266, Id("x"),
                         Iterator({In(Id("x"), Id("s")), In(Id("y"), Id("t"))}, Id("c"))));
       },
       Expression,
       "PRef(A1) PNil Assign PNil Env_Extend(x) PRef(x) PRef(s) Load Mk_Iter ; @1 ; >@3 ; "
       "Iter_Next Env_Extend(y) PRef(y) PRef(t) Load Mk_Iter ; @2 ; >@1 ; Iter_Next PRef(c) "
       "Load ; >@2 ; Br_False PRef(A1) PRef(x) Load PRef(A1) Load Cons Assign ; >@2 ; Br ; "
       "@3 ; Cl_Iter PRef(A1) Load Rev PRef(A1) POM Assign Mk_Set"},
      {"map iterator",
       [] { return N(304, Src({N(331, Id("y"), Call(Id("f"), {Id("x")}))}), Id("c")); },
       Expression,
       "PNil Env_Extend(x) PRef(x) Env_Extend(y) PRef(y) PNil Cons Cons Mk_Tuple PRef(f) Load "
       "Mk_FIter ; @1 ; >@2 ; Iter_Next PRef(c) Load ; >@1 ; Br_False Cl_Iter PTrue ; >@3 ; Br "
       "; @2 ; Cl_Iter PFalse ; @3"},
      {"choose keeps the binding's value",
       [] { return N(299, Src({In(Id("x"), Id("s"))}), Id("c")); }, Expression,
       "PNil Env_Extend(x) PRef(x) PRef(s) Load Mk_Iter ; @1 ; >@2 ; Iter_Next PRef(c) Load ; "
       ">@1 ; Br_False Dup Iter_Load Swap Cl_Iter ; >@3 ; Br ; @2 ; Cl_Iter POM ; @3"},
      {"forall", [] { return N(307, Src({In(N(295), Id("s"))}), Id("c")); }, Expression,
       "PNil POM PRef(s) Load Mk_Iter ; @1 ; >@2 ; Iter_Next PRef(c) Load ; >@1 ; Br_True "
       "Cl_Iter PFalse ; >@3 ; Br ; @2 ; Cl_Iter PTrue ; @3"},
      {"insertion with an operator and a start",
       [] { return Insertion(N(282), Int("0"), Id("s")); }, Expression,
       "PRef(A3) PRef(s) Load Assign PRef(A1) ; 0 ; Assign PRef(A1) Load PNil Env_Extend(A2) "
       "PRef(A2) PRef(A3) Load Mk_Iter ; @1 ; >@2 ; Iter_Next Swap PRef(A2) Load Plus Swap ; "
       ">@1 ; Br ; @2 ; Cl_Iter"},
      {"insertion calling a function, no start", [] { return Insertion(Id("max"), Nil, Id("s")); },
       Expression,
       "PRef(A4) PRef(max) Load Assign PRef(A3) PRef(s) Load Assign PRef(A1) PRef(A3) From "
       "PRef(A1) Load PNil Env_Extend(A2) PRef(A2) PRef(A3) Load Mk_Iter ; @1 ; >@2 ; Iter_Next "
       "Swap PRef(A2) Load PNil Cons Cons PRef(A4) Load Swap SMap ; Swap ; >@1 ; Br ; @2 ; "
       "Cl_Iter"},
      {"where binds and unbinds",
       [] { return N(265, Id("y"), Src({N(264, N('[', Rev({Id("y"), N(295)})), Id("p"))})); },
       Expression,
       "Env_Extend(y) PNil POM Swap Cons PRef(y) Swap Cons Mk_Tuple PRef(p) Load Assign PRef(y) "
       "Load Env_Pop"},
      {"selector assignment", [] { return Stmt(N(264, Call(Id("f"), {Id("x")}), Int("1"))); },
       Statement, "PRef(f) PRef(x) Load SMap ; 1 ; Assign"},
      {"expression statement is popped", [] { return Stmt(N(293, Id("x"))); }, Statement,
       "PRef(x) Load Pop"},
      {"if with elseif and no else, as an expression",
       [] {
         // Every path must leave one value, so the missing else pushes om. The second branch
         // shares the exit of the first: with a false and b true, 2 is pushed, control goes back
         // to @1 and from there to @4.
         return N(312, Pair(Id("a"), Src({Stmt(N(293, Int("1")))})),
                  Pair(N(302, Pair(Id("b"), Src({Stmt(N(293, Int("2")))}))), Nil));
       },
       Expression,
       "PRef(a) Load ; >@2 ; Br_False ; 1 ; @1 ; >@4 ; Br ; @2 ; PRef(b) Load ; >@3 ; Br_False ; "
       "2 ; >@1 ; Br ; @3 ; POM ; @4"},
      {"while", [] { return Stmt(N(328, Id("c"), Src({Stmt(N(293, Id("x")))}))); }, Statement,
       "@1 ; PRef(c) Load ; >@2 ; Br_False PRef(x) Load Pop ; >@1 ; Br ; @2"},
      {"for with a condition",
       [] {
         // A failed condition and the end of the body both go to @1, so either way the next
         // element is fetched. Cl_Iter is reached only from the exhausted iterator.
         return Stmt(N(306, Iterator({In(Id("x"), Id("s"))}, Id("c")),
                       Src({Stmt(N(293, Id("x")))})));
       },
       Statement,
       "PNil Env_Extend(x) PRef(x) PRef(s) Load Mk_Iter ; @1 ; >@2 ; Iter_Next PRef(c) Load ; "
       ">@1 ; Br_False PRef(x) Load Pop ; >@1 ; Br ; @2 ; Cl_Iter"},
      {"print, in source order", [] { return Stmt(N(318, Rev({Id("a"), Id("b")}), Nil)); },
       Statement, "PNil PRef(b) Load Swap Cons PRef(a) Load Swap Cons PNil Print"},
      {"writeln pairs each value with its format",
       [] { return Stmt(N(319, Writeln_Items(Format_Item(Id("w"), Id("a"), Nil)), Id("f"))); },
       Statement,
       "PNil POM Swap Cons ; \"\n\" ; Swap Cons PRef(w) Load Swap Cons PRef(a) Load Swap Cons "
       "PRef(f) Load PrintF"},
      {"read one target", [] { return Stmt(N(322, Rev({Id("x")}), Nil)); }, Statement,
       "PNil PRef(x) Swap Cons Mk_Tuple PNil Read"},
      {"readf: each reference followed by its format",
       [] { return Stmt(N(323, Format_Item(Nil, Id("x"), Nil), Id("f"))); }, Statement,
       "PNil POM Swap Cons PRef(x) Swap Cons Mk_Tuple PRef(f) Load ReadF"},
      {"take from", [] { return Stmt(N(309, Id("x"), Id("t"))); }, Statement,
       "PRef(x) PRef(t) Fromb"},
      {"program with local and value identifiers",
       [] {
         // b is read before Env_Extend(b) hides it, and the value is then assigned to the new
         // binding. Two extensions need two Env_Pop at the end.
         IPtr dcls = N(313, Src({Id("a")}), N(327, Src({Id("b")}), Nil));
         return N(321, dcls, Src({Stmt(N(293, Id("a")))}));
       },
       Program,
       "Env_Extend(a) PRef(b) Load Env_Extend(b) PRef(b) Swap Assign PRef(a) Load Pop Env_Pop "
       "Env_Pop"},
  };
  for (const Case& c : cases) {
    AST_Reset();
    EXPECT_EQ(Generate(c.tree(), c.mode), c.code) << c.name;
  }
}

// func(x opt y); local z; value v; return [w : w in x]; end
IPtr Function_Literal(int kind) {
  // Ordinary parameters come first in the pair and optional ones second; they become the first two
  // lists of Mk_Env.
  IPtr params = Pair(Src({Id("x")}), Src({Id("y")}));
  IPtr head = N(263, Nil, params);
  IPtr dcls = N(313, Src({Id("z")}), N(327, Src({Id("v")}), Nil));
  IPtr former = N('[', N(266, Id("w"), Iterator({In(Id("w"), Id("x"))})));
  // Only 311 returns the former. With 320 a returned expression would be refused, so the return is
  // left bare.
  IPtr body = Pair(N(263, Nil, Nil), Src({Stmt(N(324, kind == 311 ? former : Nil))}));
  return N(kind, head, Pair(dcls, body));
}

// The value identifier v is absent from the body's table: the code around the closure reads it,
// binds it in a new environment and pops that after Mk_Closure. The table's third list joins the
// declared z with A1, which the former in the return statement needs.
TEST_F(Codegen, FunctionLiteralAndItsTable) {
  std::string outer = Generate(Function_Literal(311), Expression);
  EXPECT_EQ(outer,
            ">fn ; PRef(v) Load Env_Extend(v) PRef(v) Swap Assign ; Nil ; Mk_Closure Env_Pop");
  std::string body = Listing(Body_Of(parser.New_Code));
  // The text up to the first separator is the opening code block, which holds just the table.
  EXPECT_EQ(body.substr(0, body.find(" ; ")), "Mk_Env[x|y|z A1]");
  EXPECT_NE(body.find("POM Return"), std::string::npos) << body;
  EXPECT_EQ(symbols.Anons, 0);  // the body's anonymous variables are its own

  AST_Reset();
  // The comma operator runs Generate first and drops its listing; Body_Of then reads the new
  // chain. The first return comes from the statement, the second closes the body. Without a former
  // there is no A1 in the table.
  std::string proc_body = (Generate(Function_Literal(320), Expression), Listing(Body_Of(parser.New_Code)));
  EXPECT_EQ(proc_body, "Mk_Env[x|y|z] ; PNP Return PNP Return");
}

// A body with more locals than one code block holds still gets one table, and runs.
TEST_F(Codegen, TwoHundredLocals) {
  std::vector<IPtr> locals;
  std::vector<std::string> names;
  for (int i = 0; i < 200; i++) names.push_back("l" + std::to_string(i));
  // Pointers are taken only after all 200 names exist, since a growing vector may move its strings
  // and leave earlier c_str() results dangling.
  for (auto& n : names) locals.push_back(Id(n.c_str()));
  IPtr params = Pair(Src({Id("p")}), Nil);
  // Using the last local, l199, makes the run depend on the far end of the table.
  IPtr body = Src({Stmt(N(264, Id("l199"), Id("p"))), Stmt(N(324, Id("l199")))});
  IPtr f = N(311, N(263, Nil, params), Pair(N(313, Src(locals), Nil), Pair(N(263), body)));
  IPtr call = N(332, f, N('(', Rev({Int("7")})));
  store.gc_stress = 1;  // a collection at every allocation: the chains must stay reachable
  Generate(call, Expression);
  IPtr table = B(Body_Of(parser.New_Code))->join.cnext;
  ASSERT_EQ(Kind(table), Code);
  // 200 locals at two bytes each already take 400, and p, the opcode and the list ends come on
  // top.
  EXPECT_GT(Block_Bytes(table), 400);
  // Execution starts at offset 0 of the chain just generated.
  machine.PC = {parser.New_Code, 0};
  IPtr* base = stack.Top;
  try {
    Execute();
  } catch (const Recovery&) {
    FAIL() << Captured();
  }
  // Fatal on purpose, as the next check reads the slot at stack.Top.
  ASSERT_EQ(stack.Top, base + 1);
  EXPECT_EQ(Int_Val(*stack.Top), 7);
  store.gc_stress = 0;
  const char* why = nullptr;
  EXPECT_TRUE(Verify_Store(&why)) << why;
}

// Runs the code of an expression; its value is left on the stack.
IPtr Run_Expr(IPtr t) {
  Generate(t, Expression);
  machine.PC = {parser.New_Code, 0};
  Execute();
  // Reads the top slot and then lowers the stack, so the height is as before the run. The value is
  // no longer held by the stack, so look at it before allocating again.
  return *stack.Top--;
}

// Builds a function of one ordinary parameter, with no optional ones and no declarations, whose
// body is a single return.
IPtr Func1(const char* param, IPtr result) {
  IPtr body = Pair(N(263), Src({Stmt(N(324, result))}));
  return N(311, N(263, Nil, Pair(Src({Id(param)}), Nil)), Pair(Nil, body));
}

TEST_F(Codegen, GeneratedCodeRuns) {
  struct Run_Case {
    const char* name;
    std::function<IPtr()> tree;
    int value;
  };
  // The insertion row adds the start value to the range: 0 + 1 + 2 + 3 + 4 = 10.
  const Run_Case cases[] = {
      {"nested function literals keep both bodies",
       [] {
         // The inner function reads x from the call around it: x = 1 and y = 2 give 3. Its body is
         // generated in the middle of the outer one, so the outer chain must be resumed intact.
         IPtr inner = Func1("y", N(282, Id("x"), Id("y")));
         return Call(Call(Func1("x", inner), {Int("1")}), {Int("2")});
       },
       3},
      {"insertion over a range former",
       [] { return Insertion(N(282), Int("0"), Range({Int("1")}, Int("4"))); },
       10},
      {"where-definitions see each other",
       [] {
         // b is worked out from a: a = 2, b = 2 * 5 = 10, and b - a = 8.
         IPtr defs = Src({N(264, Id("a"), Int("2")), N(264, Id("b"), N(286, Id("a"), Int("5")))});
         return N(265, N(283, Id("b"), Id("a")), defs);
       },
       8},
      {"and yields its right operand",
       [] { return N(270, N(326), N(282, Int("4"), Int("1"))); }, 5},
      {"if expression without else yields om",
       [] {
         // The condition is false and there is no else, so the if gives om, the default operator
         // replaces it by 6, and 6 + 1 = 7.
         IPtr if_false = N(312, Pair(N(305), Src({Stmt(N(293, Int("1")))})), Pair(Nil, Nil));
         return N(282, N('?', if_false, Int("6")), Int("1"));
       },
       7},
  };
  for (const Run_Case& c : cases) {
    AST_Reset();
    try {
      IPtr v = Run_Expr(c.tree());
      // Int_Val is meaningful only for an Integer, so a wrong kind ends the test before it is
      // called.
      ASSERT_EQ(Kind(v), Integer) << c.name;
      EXPECT_EQ(Int_Val(v), c.value) << c.name;
    } catch (const Recovery&) {
      // Records the failure without leaving the function, so the remaining rows still run.
      ADD_FAILURE() << c.name << Captured();
    }
  }
}

struct Bad {
  const char* message;
  std::function<IPtr()> tree;
  Mode mode;
};

TEST_F(Codegen, SyntaxReports) {
  // Adds the frame that the generator prints around a message. The comparison is exact, so a
  // second report or stray output fails the row too.
  auto report = [](const char* m) { return std::string("\n!Syntax: ") + m + "\n"; };
  const Bad cases[] = {
      {"~ not permitted", [] { return N(295); }, Expression},
      {"Too many expressions before ..",
       [] { return Range({Int("1"), Int("2"), Int("3")}, Int("9")); }, Expression},
      {"Bad RHS for Iterator",
       [] { return N(304, Src({N(331, Id("y"), N(332, Id("f"), N(293)))}), Id("c")); },
       Expression},
      {"Bad Selector for Iterator",
       [] {
         IPtr slice = N(332, Id("f"), N(294, Id("i"), Nil));
         return N(304, Src({N(331, Id("y"), slice)}), Id("c"));
       },
       Expression},
      {"Only identifiers may be bounded",
       [] { return N(265, Id("x"), Src({N(264, Call(Id("f"), {Id("x")}), Int("1"))})); },
       Expression},
      {"Only identifiers can be bound", [] { return Stmt(N(264, Int("1"), Int("2"))); }, Statement},
      {"Cannot bind `@(expr)'",
       [] { return N(265, Id("x"), Src({N(264, N(334, Id("s"), Nil), Int("1"))})); }, Expression},
      {"Error -- id modified before bound in where",
       [] {
         // This is a definition of f(2) in a where that does not bind f itself, which is what the
         // report is about.
         IPtr def = Where_Sel_Def(Id("f"), N('(', Rev({Int("2")})), Int("3"));
         return N(265, Id("x"), Src({def}));
       },
       Expression},
      {"Statement list found where expression expected.",
       [] {
         // A branch used as an expression may hold just one expression statement. Two statements
         // draw the list message, and the single assignment of the next row draws the other one.
         IPtr two = Src({Stmt(N(264, Id("y"), Int("1"))), Stmt(N(293, Int("2")))});
         return N(312, Pair(Id("c"), two),
                  Pair(Nil, Nil));
       },
       Expression},
      {"Statement found where expression expected.",
       [] { return N(312, Pair(Id("c"), Src({Stmt(N(264, Id("y"), Int("1")))})), Pair(Nil, Nil)); },
       Expression},
      {"`return' not in func or proc", [] { return Stmt(N(324)); }, Statement},
      {"`return expr' not permitted in proc",
       [] {
         IPtr body = Pair(N(263), Src({Stmt(N(324, Int("1")))}));
         return N(320, N(263, Nil, Pair(Nil, Nil)), Pair(Nil, body));
       },
       Expression},
  };
  for (const Bad& c : cases) {
    AST_Reset();
    EXPECT_EQ(Report_Of(c.tree(), c.mode), report(c.message)) << c.message;
  }
}

TEST_F(Codegen, WarningsAndLockedTargets) {
  // {x : x in s, x in t} warns and still generates
  IPtr twice = N('{', N(266, Id("x"), Iterator({In(Id("x"), Id("s")), In(Id("x"), Id("t"))})));
  // Both iterators bind x in one former. This is only a warning, so the text is the whole output
  // and no Recovery is needed.
  EXPECT_EQ(Report_Of(twice, Expression), "\n!Syntax: warning -- id bound twice in same scope\n");
  // The count of bound identifiers must be back at zero, or names from this tree would still count
  // as bound in the next one.
  EXPECT_EQ(parser.bounded, 0);

  // a map bound by an enclosing iterator may be modified in a where-clause
  AST_Reset();
  // The same definition as in the failing row of SyntaxReports; here the iterator over s has
  // already bound f, so nothing is reported.
  IPtr def = Where_Sel_Def(Id("f"), N('(', Rev({Int("2")})), Int("3"));
  IPtr where = N(265, Id("f"), Src({def}));
  EXPECT_EQ(Report_Of(N(304, Src({In(Id("f"), Id("s"))}), where), Expression), "");

  AST_Reset();
  // Must come before generation, which is where the assignment is refused. The report names the
  // identifier on a second line.
  Lock("abs");
  EXPECT_EQ(Report_Of(Stmt(N(264, Id("abs"), Int("1"))), Statement),
            "\n!Syntax: Cannot assign to locked id.\nID = abs\n");
}

TEST_F(Codegen, DeepNestingIsAnErrorNotACrash) {
  IPtr e = Int("1");
  // Each turn makes the old tree the left child of a new node, so the depth grows by one per turn.
  // Report_Of swallows the Recovery, so getting its text back shows that the nesting ended in an
  // ordinary report.
  for (int i = 0; i < 5000; i++) e = N(282, e, Int("1"));
  EXPECT_NE(Report_Of(N(293, e), Statement).find("Stack Overflow"), std::string::npos);
}

TEST_F(Codegen, NestingIsCountedApartFromThePrinter) {
  // A half-printed line keeps its indentation through a generation that fails deep down.
  printer.depth = 7;
  IPtr e = Int("1");
  for (int i = 0; i < 5000; i++) e = N(282, e, Int("1"));
  EXPECT_NE(Report_Of(N(293, e), Statement).find("Stack Overflow"), std::string::npos);
  // The generator must neither use nor reset the printer's depth, even when it gives up half-way.
  EXPECT_EQ(printer.depth, 7);
  // The Recovery leaves thousands of nested calls at once, so the counter has to be cleared on
  // that way out too, or the next generation would start with part of its depth used up.
  EXPECT_EQ(parser.gen_depth, 0);
  // The printer is global, so the indentation set above must not reach later output.
  printer.depth = 0;
}

}  // namespace
