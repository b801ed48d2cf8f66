// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic operators: kinds of results, promotions, powers, the operand-stack
// handlers and the errors of each operator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/errors.h"
#include "common/stack.h"
#include "common/switches.h"
#include "data/micro.h"
#include "data/mp.h"
#include "number_text.h"
#include "support.h"
#include "vm/arith.h"
#include "vm/mc_io.h"

namespace {

// Drives the arithmetic operators from tables whose operands are plain text and checks the kind
// and printed form of each result, or the report of each failure. Make turns the text into a
// value, Run_Op pushes the operands and calls the stack handler, and Shown reads the result back
// through the captured output. The tables share the global switches, operand stack and capture
// buffer, so their loops set do_rational for each row and put stack.Top back after it. A few tests
// call the Arith_ functions directly on values held in stack slots.
class Arith : public ::testing::Test {
 protected:
  void SetUp() override {
    Fresh_Interpreter();
    switches.do_rational = 0;
  }
};

// Operands written as text: integers, p/q rationals, reals with a point, "s:" strings.
IPtr Make(const std::string& s) {
  // rfind from position 0 can match only at the start, so this is a prefix test. It comes before
  // the search for a point so that a string containing one stays a string.
  if (s.rfind("s:", 0) == 0) return New_String(s.c_str() + 2);
  if (s.find('.') != std::string::npos) return New_Real(std::stod(s));
  return Number_From_Text(s);
}

// The printed form without the trailing ";\n".
std::string Shown(IPtr v) {
  // Emptied first so that earlier output cannot mix with this value, and flushed before the copy
  // so that nothing still buffered is missed.
  Captured().clear();
  mcPrint(v, stdout, 1);
  mcFlush(stdout);
  std::string t = Captured();
  Captured().clear();
  // Drops two characters: "3/2;\n" has five and gives "3/2".
  return t.substr(0, t.size() - 2);
}

const char* Kind_Name(int k) {
  switch (k) {
    case Integer: return "int";
    case Bignum: return "big";
    case Rational: return "rat";
    case Real: return "real";
    case Undef: return "om";
    case String: return "str";
    case Tuple: return "tuple";
    default: return "other";
  }
}

// Runs one operator through its stack handler; the result replaces the left operand.
IPtr Run_Op(const std::string& op, const std::string& a, const std::string& b) {
  // Kept for the height check and to release the operands afterwards.
  IPtr* base = stack.Top;
  *Push_Slot() = Make(a);
  // Negation takes one operand, so b is not even converted; its rows leave it empty.
  if (op != "neg") *Push_Slot() = Make(b);
  // The final else takes every other name, so a new operator needs its own branch here.
  if (op == "+") opPlus();
  else if (op == "-") opMinus();
  else if (op == "*") opTimes();
  else if (op == "/") opSlash();
  else if (op == "div") opDiv();
  else if (op == "mod") opMod();
  else if (op == "**") opExp();
  else opNegate();
  // A binary handler turns two slots into one and negation reuses its single slot, so both must
  // end one above base.
  EXPECT_EQ(stack.Top, base + 1) << op;
  // Read before the slot is given up. After that the stack no longer holds the value, so a caller
  // that allocates again must store it in a slot first.
  IPtr r = *stack.Top;
  stack.Top = base;
  return r;
}

// rational goes into do_rational: with 0, 1 / 2 gives the real 0.500, with 1 the rational 1/2. a
// and b use Make's notation, kind is a word from Kind_Name and text is compared with Shown.
struct Case {
  int rational;
  const char *op, *a, *b, *kind, *text;
};

// Many rows sit on the edge between the integer kinds: 16383 + 1 becomes a bignum, 16384 - 1
// shrinks back to an int, and -16383 - 1 is already a bignum. Rationals shrink too: 2/3 * 3/2 is
// the int 1.
TEST_F(Arith, ResultsAndTheirKinds) {
  // div and mod keep the remainder non-negative whatever the signs: -7 = 2 * -4 + 1, 7 = -2 * -3 +
  // 1 and -7 = -2 * 4 + 1, so each of these mod rows gives 1.
  const Case cases[] = {
      {0, "+", "16383", "1", "big", "16384"},
      {0, "-", "16384", "1", "int", "16383"},
      {0, "-", "-16383", "1", "big", "-16384"},
      {0, "*", "16383", "16383", "big", "268402689"},
      {0, "+", "1", "1/2", "rat", "3/2"},
      {0, "-", "1/2", "1/2", "int", "0"},
      {0, "*", "2/3", "3/2", "int", "1"},
      {0, "+", "1", "0.5", "real", "1.500"},
      {0, "+", "1/4", "0.5", "real", "0.750"},
      {0, "*", "100000000000000000000", "0.5", "real", "5.000e+19"},
      {0, "/", "1", "2", "real", "0.500"},
      {0, "/", "4", "2", "real", "2.000"},
      {1, "/", "1", "2", "rat", "1/2"},
      {1, "/", "4", "2", "int", "2"},
      {1, "/", "100000000000000000000", "-30", "rat", "-10000000000000000000/3"},
      {0, "/", "100000000000000000000", "16384", "real", "6.104e+15"},
      {0, "/", "3", "3/4", "int", "4"},
      {0, "/", "1/2", "1/4", "int", "2"},
      {0, "div", "7", "2", "int", "3"},
      {0, "div", "-7", "2", "int", "-4"},
      {0, "div", "7", "-2", "int", "-3"},
      {0, "div", "-7", "-2", "int", "4"},
      {0, "mod", "7", "2", "int", "1"},
      {0, "mod", "-7", "2", "int", "1"},
      {0, "mod", "7", "-2", "int", "1"},
      {0, "mod", "-7", "-2", "int", "1"},
      {0, "div", "-16383", "-1", "int", "16383"},
      {0, "mod", "-1", "100000000000000000000", "big", "99999999999999999999"},
      {0, "**", "2", "10", "int", "1024"},
      {0, "**", "2", "100", "big", "1267650600228229401496703205376"},
      {0, "**", "-2", "3", "int", "-8"},
      {0, "**", "-2", "2", "int", "4"},
      {0, "**", "-16384", "3", "big", "-4398046511104"},
      {0, "**", "2", "-1", "real", "0.500"},
      {1, "**", "2", "-1", "rat", "1/2"},
      {1, "**", "-2", "-3", "rat", "-1/8"},
      {0, "**", "0", "0", "om", "OM"},
      {0, "**", "0", "-1", "om", "OM"},
      {0, "**", "0", "5", "int", "0"},
      {0, "**", "7", "0", "int", "1"},
      {0, "**", "-1", "100000000000000000001", "int", "-1"},
      {0, "**", "-8.0", "1/3", "om", "OM"},
      {0, "**", "-8.0", "0.5", "om", "OM"},
      {0, "**", "-2.0", "3", "real", "-8.000"},
      {0, "**", "0.0", "0", "om", "OM"},
      {0, "**", "4", "0.5", "real", "2.000"},
      {0, "**", "4", "1/2", "real", "2.000"},
      {0, "**", "1/4", "0.5", "real", "0.500"},
      {0, "**", "2/3", "2", "rat", "4/9"},
      {0, "**", "2/3", "-2", "rat", "9/4"},
      {0, "**", "2/3", "0", "int", "1"},
      {0, "**", "-2/3", "3", "rat", "-8/27"},
      {0, "neg", "-16383", "", "int", "16383"},
      {0, "neg", "16384", "", "big", "-16384"},
      {0, "neg", "-16384", "", "big", "16384"},
      {0, "neg", "-3/2", "", "rat", "3/2"},
      {0, "neg", "2.5", "", "real", "-2.500"},
      {0, "+", "s:ab", "s:cd", "str", "\"abcd\""},
      {0, "*", "3", "s:ab", "str", "\"ababab\""},
      {0, "*", "s:ab", "0", "str", "\"\""},
  };
  for (const Case& c : cases) {
    switches.do_rational = static_cast<int16_t>(c.rational);
    IPtr* old_top = stack.Top;
    // This slot lies below the base that Run_Op records, so its restore leaves the slot in place
    // to hold the result while it is printed.
    IPtr* r = Push_Slot();
    *r = Run_Op(c.op, c.a, c.b);
    // Kind and text are checked apart, because a small value left as a bignum could print the same
    // digits as an int.
    EXPECT_STREQ(Kind_Name(Kind(*r)), c.kind) << c.a << " " << c.op << " " << c.b;
    EXPECT_EQ(Shown(*r), c.text) << c.a << " " << c.op << " " << c.b;
    stack.Top = old_top;
  }
}

// A negative bignum and a rational are used because an operator working in place would show up as
// a changed sign or changed digits when they are printed again.
TEST_F(Arith, OperandsAreNeverModified) {
  IPtr* a = Push_Slot();
  IPtr* b = Push_Slot();
  *a = Make("-100000000000000000000");
  *b = Make("7/3");
  IPtr r1 = Arith_Negate(*a);
  (void)r1;
  IPtr r2 = Arith_Negate(*b);
  (void)r2;
  Arith_Exp(*a, New_Integer(3));
  Arith_Div(*a, New_Integer(-7));
  EXPECT_EQ(Shown(*a), "-100000000000000000000");
  EXPECT_EQ(Shown(*b), "7/3");
}

TEST_F(Arith, TuplesRepeatAndConcatenate) {
  IPtr* t = Push_Slot();
  *t = New_Tuple(New_List(New_Integer(1), New_List(New_Integer(2), Nil)), store.def_orig);
  // Both tuples stay in slots, so each is still held while Arith_Plus builds the joined one; r is
  // overwritten only once that is done.
  IPtr* r = Push_Slot();
  *r = Arith_Times(*t, New_Integer(2));
  EXPECT_EQ(Shown(*r), "[1, 2, 1, 2]");
  *r = Arith_Plus(*t, *r);
  EXPECT_EQ(Shown(*r), "[1, 2, 1, 2, 1, 2]");
}

// message is searched for inside the output, so a row may give just the start of a report.
struct Error_Case {
  int rational;
  const char *op, *a, *b, *message;
};

TEST_F(Arith, ErrorsReportAndAbandon) {
  const Error_Case cases[] = {
      {0, "div", "7", "0", "!Error: Divide by zero"},
      {0, "mod", "7", "0", "!Error: Bad arguments in:\n7 mod 0;"},
      {1, "/", "1", "0", "!Error: Divide by zero"},
      {0, "/", "1", "0", "!Error: Divide by zero"},
      {0, "/", "100000000000000000000", "0", "!Error: Divide by zero"},
      {1, "/", "100000000000000000000", "0", "!Error: Divide by zero"},
      {0, "/", "1/2", "0", "!Error: Divide by zero"},
      {0, "/", "1.5", "0.0", "!Error: Divide by zero"},
      {0, "div", "100000000000000000000", "0", "!Error: Divide by zero"},
      {0, "mod", "100000000000000000000", "0", "!Error: Bad arguments in:"},
      {0, "**", "2/3", "100000000000000000000", "!Error: rat ** bignum not yet available"},
      {0, "**", "2/3", "1/2", "!Error: Bad arguments in:\n2/3 ** 1/2;"},
      {0, "-", "s:ab", "s:b", "!Error: Bad arguments in:\n\"ab\" - \"b\";"},
      {0, "div", "1.0", "2", "!Error: Bad arguments in:"},
      {0, "*", "100000000000000000000", "s:a", "!Error: Bad arguments in:"},
      {0, "neg", "s:a", "", "!Error: Bad arguments in:\n- \"a\";"},
      {0, "*", "1.0e300", "1.0e300", "!Error: Floating point error"},
      {0, "/", "1.0e300", "1.0e-300", "!Error: Floating point error"},
      {0, "**", "2.0", "10000.0", "!Error: Arithmetic error"},
  };
  for (const Error_Case& c : cases) {
    switches.do_rational = static_cast<int16_t>(c.rational);
    IPtr* old_top = stack.Top;
    // Without this a message left by an earlier row could satisfy the search.
    Captured().clear();
    EXPECT_THROW(Run_Op(c.op, c.a, c.b), Recovery) << c.a << " " << c.op;
    EXPECT_NE(Captured().find(c.message), std::string::npos)
        << c.a << " " << c.op << " " << c.b << ": " << Captured();
    // The throw leaves Run_Op before its own restore, so the operands are still on the stack here.
    stack.Top = old_top;
  }
  // A bignum beyond the range of reals.
  Captured().clear();
  // A one and 400 zeros is 10^400, beyond the largest double of about 1.8e308, so it cannot be
  // converted to be added to 1.5.
  EXPECT_THROW(Run_Op("+", "1.5", "1" + std::string(400, '0')), Recovery);
  EXPECT_NE(Captured().find("!Error: Floating point error"), std::string::npos);
}

TEST_F(Arith, KindTests) {
  IPtr* old_top = stack.Top;
  struct Row {
    const char* v;
    int num, big, rat;
  } rows[] = {{"3", 1, 1, 1},     {"100000000000000000000", 1, 1, 1},
              {"1/3", 1, 0, 1},   {"1.5", 1, 0, 0},
              {"s:x", 0, 0, 0}};
  for (const Row& r : rows) {
    IPtr v = Make(r.v);
    // Compared by equality, so the predicates must return exactly 1 or 0. The classes nest: 3
    // passes all three, 1/3 fails is_big, and 1.5 passes only is_num.
    EXPECT_EQ(is_num(v), r.num) << r.v;
    EXPECT_EQ(is_big(v), r.big) << r.v;
    EXPECT_EQ(is_rat(v), r.rat) << r.v;
  }
  stack.Top = old_top;
}

}  // namespace
