// SPDX-License-Identifier: GPL-3.0-or-later
// The value printer: string escapes, reals, line breaking, formatted fields and the limits
// of the line length.
#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "common/stack.h"
#include "data/micro.h"
#include "data/mp.h"
#include "support.h"
#include "vm/arith.h"
#include "vm/mc_io.h"

namespace {

// Prints small values and compares the text with what is expected, restoring a line length of 75
// and a precision of 3 before each test because both are global and some tests change them.
// Printed goes through mcPrint and a flush, Printed_F through mcPrintF with a format, and both
// empty the captured output before and after so that a result holds one call's text. Values that
// must outlive later allocations are kept in stack slots. Failing calls are made directly, and
// their message is then read from the captured output.
class Print : public ::testing::Test {
 protected:
  void SetUp() override {
    Fresh_Interpreter();
    printer.Max_Out_Line = 75;
    printer.r_prec = 3;
  }
};

std::string Printed(IPtr v, int verbose = 1) {
  Captured().clear();
  mcPrint(v, stdout, verbose);
  mcFlush(stdout);
  std::string t = Captured();
  Captured().clear();
  return t;
}

std::string Printed_F(IPtr v, IPtr format) {
  Captured().clear();
  mcPrintF(v, format, stdout);
  std::string t = Captured();
  Captured().clear();
  return t;
}

// A tuple of the given values, held in a slot by the caller.
IPtr Tuple_Of(const std::vector<IPtr>& items) {
  IPtr* old_top = stack.Top;
  IPtr* l = Push_Slot();
  *l = Nil;
  // New_List puts its item in front, so the loop runs from the last item to the first: 1, 2, 3
  // grows as [3], [2, 3], [1, 2, 3]. The slot keeps the partial list alive during each allocation,
  // and no items leave it Nil.
  for (size_t i = items.size(); i-- > 0;) *l = New_List(items[i], *l);
  IPtr t = New_Tuple(*l, store.def_orig);
  stack.Top = old_top;
  return t;
}

// A quote is written as \q, and bytes without a letter of their own as three octal digits: 0x7f is
// 127, or \177, and 0xc3 is 195, or \303.
TEST_F(Print, StringsAreQuotedAndEscaped) {
  struct Row {
    std::string value, text;
  } rows[] = {
      {"a\"\\\n", "\"a\\q\\\\\\n\";\n"},
      {"\b\t\f\r", "\"\\b\\t\\f\\r\";\n"},
      {std::string("\x01\x7f\xc3", 3), "\"\\001\\177\\303\";\n"},
      {"", "\"\";\n"},
      {"it's ok", "\"it's ok\";\n"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Printed(New_String_N(r.value.data(), static_cast<int32_t>(r.value.size()))), r.text);
}

// The precision counts decimals. Very large and very small values switch to an exponent, though
// 999999.5 and 0.001 do not yet, and zero stays plain. A negative precision forces the exponent
// form: -2 prints 5.0 as 5.00e+00.
TEST_F(Print, RealsFollowThePrecision) {
  struct Row {
    int prec;
    double x;
    const char* text;
  } rows[] = {{3, 2.0, "2.000"},         {3, 1234567.0, "1.235e+06"}, {3, 0.0001, "1.000e-04"},
              {3, 0.0, "0.000"},         {3, -0.001, "-0.001"},       {3, 999999.5, "999999.500"},
              {-2, 5.0, "5.00e+00"},     {0, 2.5, "2"},               {6, 1.0 / 3, "0.333333"}};
  for (const Row& r : rows) {
    printer.r_prec = static_cast<int16_t>(r.prec);
    EXPECT_EQ(Printed(New_Real(r.x)), std::string(r.text) + ";\n") << r.x;
  }
}

TEST_F(Print, ScalarsAndBriefForms) {
  IPtr* t = Push_Slot();
  *t = Tuple_Of({New_Integer(1), New_Integer(2), New_Integer(3)});
  EXPECT_EQ(Printed(*t), "[1, 2, 3];\n");
  EXPECT_EQ(Printed(*t, 0), "[!Tuple!];\n");
  *t = New_Tuple(B(*t)->tuple.tuple_value, 0);
  // An origin other than the default is printed in front of the tuple, here 0.
  EXPECT_EQ(Printed(*t), "0@[1, 2, 3];\n");
  *t = Tuple_Of({OM, New_Integer(2)});
  EXPECT_EQ(Printed(*t), "[OM, 2];\n");
  EXPECT_EQ(Printed(ITRUE), "true;\n");
  EXPECT_EQ(Printed(OM), "OM;\n");
  EXPECT_EQ(Printed(NilT), "@;\n");
  EXPECT_EQ(Printed(New_Block(Atom, 0)), "!1!;\n");
  *t = New_Rational(New_Integer(-2), mpStrToInt("100000000000000000000"));
  EXPECT_EQ(Printed(*t), "-1/50000000000000000000;\n");
  IPtr fn = New_Block(Func, 0);
  B(fn)->close.cl_cnt = 7;
  EXPECT_EQ(Printed(fn), "!func(7)!;\n");
  B(fn)->close.cl_override = NilT;  // any non-empty override marks a modified function
  EXPECT_EQ(Printed(fn, 0), "{Modified:!func(7)!};\n");
  IPtr closed = New_File(nullptr, 'r');
  EXPECT_EQ(Printed(closed), "!Closed File!;\n");
}

TEST_F(Print, LongTuplesBreakAtTheLastCommaThatFits) {
  std::vector<IPtr> items;
  // This list is what keeps the forty numbers alive while more are allocated; the vector holds
  // plain copies of their pointers.
  IPtr* hold = Push_Slot();
  *hold = Nil;
  for (int i = 0; i < 40; i++) {
    *hold = New_List(New_Integer(10 + i), *hold);
    items.push_back(B(*hold)->list.info);
  }
  IPtr* t = Push_Slot();
  *t = Tuple_Of(items);
  std::string want = "[";
  for (int i = 0; i < 40; i++) want += std::to_string(10 + i) + (i < 39 ? ", " : "]");
  std::string got = Printed(*t);
  // The first line holds 18 elements (73 characters with the comma), then one space of indent.
  size_t nl = got.find('\n');
  ASSERT_NE(nl, std::string::npos);
  EXPECT_LE(nl, 75u);
  EXPECT_EQ(got.substr(0, nl), want.substr(0, nl));
  EXPECT_EQ(got[nl - 1], ',');
  EXPECT_EQ(got.substr(nl + 1, 1), " ");
  std::string joined;
  for (size_t at = 0; at < got.size();) {
    size_t e = got.find('\n', at);
    std::string line = got.substr(at, e - at);
    EXPECT_LE(line.size(), 76u) << line;
    if (at > 0) line = line.substr(1);  // the indent
    // Undoes the breaks: the indent is dropped and the space lost after the comma is put back, so
    // the joined lines must equal the unbroken text.
    joined += (at > 0 ? " " : "") + line;
    at = e + 1;
  }
  EXPECT_EQ(joined, want + ";");
}

TEST_F(Print, LongStringsInsideTuplesContinueByConcatenation) {
  IPtr* t = Push_Slot();
  *t = Tuple_Of({New_String(std::string(100, 'x').c_str())});
  std::string got = Printed(*t);
  size_t nl = got.find('\n');
  ASSERT_NE(nl, std::string::npos);
  EXPECT_EQ(got.substr(nl - 1, 1), "\"");
  // At a break the string is closed and reopened after a "+", so the pieces still read as one
  // concatenated string.
  EXPECT_EQ(got.substr(nl + 1, 3), " +\"");
  EXPECT_EQ(got.substr(0, 2), "[\"");
  EXPECT_EQ(got.substr(got.size() - 5), "x\"];\n");
}

TEST_F(Print, LongNumbersBreakWithABackslash) {
  IPtr* x = Push_Slot();
  std::string digits(200, '7');
  *x = mpStrToInt(digits.c_str());
  std::string got = Printed(*x);
  // The 77 characters are 75 digits, the backslash and the newline, so the backslash stands
  // outside the line length.
  EXPECT_EQ(got.substr(0, 77), std::string(75, '7') + "\\\n");
  std::string joined;
  for (char c : got)
    if (c == '7') joined += c;
  EXPECT_EQ(joined, digits);
}

TEST_F(Print, DeepNestingStopsThePrinter) {
  IPtr* t = Push_Slot();
  *t = Tuple_Of({New_Integer(1)});
  for (int i = 0; i < 300; i++) *t = Tuple_Of({*t});
  Captured().clear();
  EXPECT_THROW(mcPrint(*t, stdout, 1), Recovery);
  EXPECT_NE(Captured().find("Nesting too deep for pretty printer."), std::string::npos);
  // The abandoned output must not leave a column behind, or the next print would start as if in
  // mid-line.
  EXPECT_EQ(printer.out_col, 0);
}

// The call returns the previous limit. Both 10 and 200 are accepted, and a refused value leaves
// the limit as it was.
TEST_F(Print, MaxLineLimits) {
  EXPECT_EQ(mcSetMaxLine(200), 75);
  EXPECT_EQ(mcSetMaxLine(10), 200);
  for (int bad : {201, 9, -1}) {
    Captured().clear();
    EXPECT_THROW(mcSetMaxLine(bad), Recovery);
    EXPECT_NE(Captured().find(bad > 200 ? "Max line too long" : "Max line too short"),
              std::string::npos);
  }
  EXPECT_EQ(printer.Max_Out_Line, 10);
}

TEST_F(Print, FormattedFields) {
  IPtr* x = Push_Slot();
  IPtr* f = Push_Slot();
  struct Row {
    // Functions rather than values, so that each value is allocated when its row runs and goes
    // straight into its slot.
    IPtr (*value)();
    IPtr (*format)();
    const char* text;
  } rows[] = {
      {[] { return New_Integer(42); }, [] { return New_Integer(5); }, "   42"},
      {[] { return New_Integer(42); }, [] { return New_Integer(-5); }, "   42"},
      {[] { return New_Integer(42); }, [] { return OM; }, "        42"},
      {[] { return New_Real(3.14159); }, [] { return New_Real(8.02); }, "    3.14"},
      {[] { return New_Real(3.14159); }, [] { return New_Real(10.3); },
       "3.141589999999999882618340052431"},
      {[] { return New_Real(31415.9); }, [] { return New_Real(-12.02); }, "    3.14e+04"},
      {[] { return New_Real(2.5); }, [] { return OM; }, "             2.50000"},
      {[] { return New_String("abc"); }, [] { return New_Integer(6); }, "   abc"},
      {[] { return New_String("abcdefgh"); }, [] { return New_Real(4.03); },
       "abc\\\ndef\\\n  gh"},
      {[] { return New_String("abc"); }, [] { return New_Real(4.0); }, " abc"},
      {[] { return ITRUE; }, [] { return New_Integer(6); }, "  true"},
      {[] { return OM; }, [] { return New_Integer(3); }, " OM"},
      {[] { return mpStrToInt("123456789012345678901234567890"); },
       [] { return New_Integer(32); }, "  123456789012345678901234567890"},
      {[] { return mpStrToInt("123456789012345678901234567890"); },
       [] { return New_Real(4.11); }, "1234567890\\\n1234567890\\\n1234567890"},
  };
  // A whole format is the width, with its sign ignored. In a real, two fraction digits give the
  // decimals: 8.02 is width 8 with 2, 10.3 is width 10 with 30, and a negative one asks for an
  // exponent. For strings the fraction is the piece length, so 4.03 cuts eight letters into 3, 3
  // and 2.
  for (const Row& r : rows) {
    *x = r.value();
    *f = r.format();
    EXPECT_EQ(Printed_F(*x, *f), r.text);
  }
}

// A tuple format is repeated over the elements and stops after the last value, so no separator or
// ">" follows the 3. A format holding just text could never use up an element and is refused.
TEST_F(Print, FormattedCollections) {
  IPtr* t = Push_Slot();
  IPtr* f = Push_Slot();
  *t = Tuple_Of({New_Integer(1), New_Integer(2), New_Integer(3)});
  *f = Tuple_Of({New_Integer(3), New_String(",")});
  EXPECT_EQ(Printed_F(*t, *f), "  1,  2,  3");
  *f = Tuple_Of({New_String("<"), New_Integer(2), New_String(">")});
  EXPECT_EQ(Printed_F(*t, *f), "< 1>< 2>< 3");
  *f = New_Integer(2);
  EXPECT_EQ(Printed_F(*t, *f), " 1 2 3");
  *f = Tuple_Of({New_String("x")});
  Captured().clear();
  EXPECT_THROW(mcPrintF(*t, *f, stdout), Recovery);
  EXPECT_NE(Captured().find("Bad format:"), std::string::npos);
  *f = New_String("x");
  Captured().clear();
  EXPECT_THROW(mcPrintF(New_Integer(1), *f, stdout), Recovery);
  EXPECT_NE(Captured().find("Bad format:"), std::string::npos);
}

}  // namespace
