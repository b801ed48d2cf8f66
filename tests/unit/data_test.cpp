// SPDX-License-Identifier: GPL-3.0-or-later
// Equality and order across kinds, the printing order, lengths and strings, assignment,
// selector assignment and reading of places, and deeply nested values.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "common/errors.h"
#include "common/stack.h"
#include "data/micro.h"
#include "data/mp.h"
#include "data/sort.h"
#include "support.h"

namespace {

// Tests operations on values directly, without running programs. Operands and expected results are
// written as short text: Read and its wrappers build values, Sels builds selector chains, and Show
// turns a printed copy back into text. Try maps a thrown report to Err, so success and failure fit
// in one table. Values that must outlive further allocation sit in slots from Push_Slot; the
// building helpers put stack.Top back before returning, so the caller must store a result it wants
// to keep.
class Data : public ::testing::Test {
 protected:
  void SetUp() override { Fresh_Interpreter(); }
};

// A small reader of literal values: integers, reals, n/d rationals, "strings", OM, true,
// false, [tuples] with an optional origin prefix o@, and {sets}.
IPtr Read(const char*& p);

// Items go on the front of the list and mcRev puts them back in source order. Spaces and commas
// both separate, so "5 3 1)" and "5, 3, 1)" read alike. The text must contain the closing
// character, since nothing else ends the loop.
IPtr Read_Items(const char*& p, char close) {
  IPtr* old_top = stack.Top;
  IPtr* l = Push_Slot();
  IPtr* x = Push_Slot();
  *l = Nil;
  while (*p == ' ') p++;
  while (*p != close) {
    *x = Read(p);
    *l = New_List(*x, *l);
    while (*p == ' ' || *p == ',') p++;
  }
  p++;
  IPtr r = mcRev(*l);
  stack.Top = old_top;
  return r;
}

// Leaves p just past the value, which lets nested items be read by recursion. The first characters
// select the kind, and whatever matches nothing else is read as a number.
IPtr Read(const char*& p) {
  while (*p == ' ') p++;
  if (*p == '[' || *p == '{') {
    char open = *p++;
    IPtr* old_top = stack.Top;
    IPtr* l = Push_Slot();
    *l = Read_Items(p, open == '[' ? ']' : '}');
    IPtr r = open == '[' ? New_Tuple(*l, 1) : New_Set(*l);
    stack.Top = old_top;
    return r;
  }
  if (*p == '"') {
    const char* end = strchr(p + 1, '"');
    // There are no escapes: the next quote ends the string. For "abc" end is p + 4, giving a
    // length of 3.
    IPtr s = New_String_N(p + 1, static_cast<int32_t>(end - p - 1));
    p = end + 1;
    return s;
  }
  for (const char* word : {"OM", "true", "false"}) {
    if (strncmp(p, word, strlen(word)) == 0) {
      p += strlen(word);
      return word[0] == 'O' ? OM : New_Boolean(word[0] == 't');
    }
  }
  char* end;
  int32_t v = static_cast<int32_t>(strtol(p, &end, 10));
  // A digit must follow the point, so in the slice text 2..3 the integer 2 ends before the dots. A
  // real is read again from p to include its sign and whole part.
  if (end[0] == '.' && isdigit(static_cast<unsigned char>(end[1]))) {
    double d = strtod(p, &end);
    p = end;
    return New_Real(d);
  }
  p = end;
  if (*p == '@') {
    p++;
    IPtr t = Read(p);
    // In 0@[1, 2] the number read so far is the origin; it replaces the 1 that New_Tuple was
    // given. Only a tuple may follow the @.
    B(t)->tuple.tuple_origin = v;
    return t;
  }
  if (*p == '/') {
    p++;
    int32_t den = static_cast<int32_t>(strtol(p, &end, 10));
    p = end;
    IPtr* old_top = stack.Top;
    IPtr* r = Push_Slot();
    *r = New_Block(Rational, 0);
    B(*r)->rat.numV = New_Big(v);
    B(*r)->rat.denV = New_Big(den);
    stack.Top = old_top;
    return *r;
  }
  return New_Integer(v);
}

IPtr V(const char* text) { return Read(text); }

// A list of the values in text, which ends in ")".
IPtr L(const char* text) { return Read_Items(text, ')'); }

// x equals the value written in want (a list when want ends in ")").
bool Same(IPtr x, const char* want) {
  IPtr* old_top = stack.Top;
  IPtr* held = Push_Slot();
  *held = x;
  size_t n = strlen(want);
  // The last character decides: "1 5)" is read as a list, "[1, 2]" as a value. x is already held
  // because reading allocates.
  IPtr w = n && want[n - 1] == ')' ? L(want) : V(want);
  bool r = mcEq(*held, w);
  stack.Top = old_top;
  return r;
}

// A chain of selectors: (i), (i..j), (..j), (i..), {x}, in source order.
IPtr Sels(const char* p) {
  IPtr* old_top = stack.Top;
  IPtr* chain = Push_Slot();
  IPtr* s = Push_Slot();
  *chain = Nil;
  IPtr last = Nil;
  while (*p) {
    *s = New_Block(Sel, 0);
    B(*s)->sel.at_index = B(*s)->sel.to_index = Nil;
    char open = *p++;
    // sel_is is 2 for {x} and 1 for (i), and becomes 3 once ".." is seen. For (2..3) both indexes
    // are filled; (..3) leaves at_index Nil and (2..) leaves to_index Nil.
    B(*s)->sel.sel_is = open == '{' ? 2 : 1;
    if (strncmp(p, "..", 2) != 0) {
      IPtr x = Read(p);
      B(*s)->sel.at_index = x;
    }
    if (strncmp(p, "..", 2) == 0) {
      p += 2;
      B(*s)->sel.sel_is = 3;
      if (*p != ')') {
        IPtr x = Read(p);
        B(*s)->sel.to_index = x;
      }
    }
    p++;
    // Only the head needs a lasting slot: later selectors are reachable through the chain once
    // linked.
    if (last == Nil) *chain = *s;
    else B(last)->sel.sel_next = *s;
    last = *s;
  }
  IPtr r = *chain;
  stack.Top = old_top;
  return r;
}

// The text of a printed copy: numbers, strings, booleans, OM, arrays.
std::string Show(IPtr x) {
  char tmp[64];
  switch (Kind(x)) {
    case Integer: return std::to_string(Int_Val(x));
    case Bignum: {
      int64_t v = 0;
      // Digits are base 16384 with the lowest first, so the loop runs from the top: digits 0, 1
      // give 1, then 1 * 16384 + 0 = 16384. The value must fit in 64 bits.
      for (int i = BN_Len(x) - 1; i >= 0; i--) v = v * 16384 + BN_Digits(x)[i];
      return std::to_string(v * B(x)->bn.sign);
    }
    case Rational: return Show(B(x)->rat.numV) + "/" + Show(B(x)->rat.denV);
    case Real: snprintf(tmp, sizeof tmp, "%g", B(x)->real.real_value); return tmp;
    case String: return std::string("\"") + Str_Val(x) + "\"";
    case Boolean: return x == ITRUE ? "true" : "false";
    case Undef: return "OM";
    case Set_Array: case Tuple_Array: {
      std::string s = Kind(x) == Set_Array ? "{" : "[";
      for (int i = 0; i < B(x)->array.len; i++) {
        if (i) s += ", ";
        s += Show(B(x)->array.data[i]);
      }
      return s + (Kind(x) == Set_Array ? "}" : "]");
    }
    default: return "?";
  }
}

// No relation or length tested here can be -1, so Err cannot be mistaken for a result.
constexpr int Err = -1;

// Runs f; returns its result, or Err when it reports.
template <class F>
int Try(F f) {
  try {
    return f();
  } catch (Recovery&) {
    return Err;
  }
}

TEST_F(Data, EqualityAndOrderAcrossKinds) {
  IPtr* a = Push_Slot();
  IPtr* b = Push_Slot();
  // {1, 2} equals {2, 1}, since order does not count in a set, while 0@[1, 2] differs from [1, 2]
  // because the origin is part of the tuple. Two numbers or two strings can be ordered; the other
  // pairs in the table report.
  struct Row {
    const char *a, *b;
    int eq, a_lt_b, b_lt_a;  // Err: "<relation>" reported
  } rows[] = {
      {"1", "1.0", 1, 0, 0},          {"1/2", "0.5", 1, 0, 0},
      {"16384", "16384.5", 1, 1, 0},  {"3", "3.5", 0, 1, 0},
      {"-3", "-3.0", 1, 0, 0},        {"3", "1/2", 0, 0, 1},
      {"3", "16384", 0, 1, 0},        {"70000", "16384", 0, 0, 1},
      {"-70000", "16384", 0, 1, 0},   {"1/3", "1/2", 0, 1, 0},
      {"1/3", "0.25", 0, 0, 1},       {"16384", "1/2", 0, 0, 1},
      {"\"abc\"", "\"abd\"", 0, 1, 0}, {"\"abc\"", "\"abc\"", 1, 0, 0},
      {"1", "\"a\"", 0, Err, Err},    {"{1}", "{1}", 1, Err, Err},
      {"{1, 2}", "{2, 1}", 1, Err, Err}, {"{[1, 2]}", "{[1, 3]}", 0, Err, Err},
      {"[1, 2]", "[1, 2]", 1, Err, Err}, {"0@[1, 2]", "[1, 2]", 0, Err, Err},
      {"[1, [2, [3]]]", "[1, [2, [3]]]", 1, Err, Err},
      {"[1, [2, [3]]]", "[1, [2, [4]]]", 0, Err, Err},
      {"[1, OM, 2]", "[1, OM, 2]", 1, Err, Err},
      {"OM", "OM", 1, Err, Err},      {"true", "false", 0, Err, Err},
      {"3", "[3]", 0, Err, Err},      {"{}", "[]", 0, Err, Err},
  };
  for (const Row& r : rows) {
    *a = V(r.a);
    *b = V(r.b);
    EXPECT_EQ(mcEq(*a, *b), r.eq) << r.a << " = " << r.b;
    EXPECT_EQ(mcEq(*b, *a), r.eq) << r.b << " = " << r.a;
    EXPECT_EQ(Try([&] { return mcLt(*a, *b); }), r.a_lt_b) << r.a << " < " << r.b;
    EXPECT_EQ(Try([&] { return mcLt(*b, *a); }), r.b_lt_a) << r.b << " < " << r.a;
    // Equal values need equal hashes even across kinds, or a hashed lookup of 1.0 would miss a
    // stored 1.
    if (r.eq) {
      EXPECT_EQ(mcHash(*a, 1), mcHash(*b, 1)) << r.a << " hash";
    }
  }
  EXPECT_NE(Captured().find("<relation>"), std::string::npos);
}

TEST_F(Data, PrintCopySortsSetsAtEveryLevel) {
  store.gc_stress = 5;
  IPtr* v = Push_Slot();
  // The rows expect numbers first, by value whatever their kind, then booleans, then strings. A
  // set with fewer members precedes a larger one, so {9} comes before {1, 2}; tuples compare item
  // by item and a prefix comes first, as [1, 2] before [1, 2, 0].
  struct Row {
    const char *value, *shown;
  } rows[] = {
      {"{\"b\", \"a\", 2, 1.5, true}", "{1.5, 2, true, \"a\", \"b\"}"},
      {"{{1, 2}, {9}}", "{{9}, {1, 2}}"},
      {"{[2], [1, 2, 0], [1, 2]}", "{[1, 2], [1, 2, 0], [2]}"},
      {"[{3, 1, 2}, OM, [{5, 4}]]", "[{1, 2, 3}, OM, [{4, 5}]]"},
      {"{[OM, 1], [OM, 0], false}", "{false, [OM, 0], [OM, 1]}"},
      {"{1/2, 0.25, 16384, -1}", "{-1, 0.25, 1/2, 16384}"},
      {"7", "7"},
  };
  for (const Row& r : rows) {
    *v = V(r.value);
    *v = PrintCopy(*v);
    std::string s = Show(*v);
    EXPECT_EQ(s, r.shown) << r.value;
  }
}

TEST_F(Data, LengthsAndStrings) {
  IPtr* a = Push_Slot();
  IPtr* b = Push_Slot();
  // OM between items counts towards the length, so [1, OM, 3] has 3; a plain number has no length
  // and reports.
  struct Row {
    const char* v;
    int32_t len;
  } rows[] = {{"\"abc\"", 3}, {"[]", 0}, {"[1]", 1}, {"[1, OM, 3]", 3},
              {"{}", 0},      {"{5}", 1}, {"{1, 65537, 2}", 3}, {"5", Err}};
  for (const Row& r : rows) {
    *a = V(r.v);
    EXPECT_EQ(Try([&] { return mcLen(*a); }), r.len) << r.v;
  }
  EXPECT_NE(Captured().find("#"), std::string::npos);
  struct Sub {
    const char *s, *t;
    int in;
  } subs[] = {{"", "abc", 1}, {"", "", 1}, {"bc", "abc", 1}, {"abcd", "abc", 0}, {"ca", "abc", 0}};
  for (const Sub& s : subs) EXPECT_EQ(mcSubstr(s.s, s.t), s.in) << s.s << " in " << s.t;
  *a = V("\"ab\"");
  *b = V("\"cd\"");
  EXPECT_STREQ(Str_Val(mcStr_Concat(*a, *b)), "abcd");
  EXPECT_STREQ(Str_Val(mcStr_Rep(3, *a)), "ababab");
  EXPECT_STREQ(Str_Val(mcStr_Rep(-2, *a)), "");
  *b = mcRep(3, B(V("[1, 2]"))->tuple.tuple_value);
  EXPECT_TRUE(Same(New_Tuple(*b, 1), "[1, 2, 1, 2, 1, 2]"));
  *b = mcCnt(5, 1, -2);
  EXPECT_TRUE(Same(*b, "5 3 1)"));
  // A zero step gives an empty list rather than an endless one, and so does a step leading away
  // from the end.
  EXPECT_EQ(mcCnt(1, 5, 0), Nil);
  EXPECT_EQ(mcCnt(3, 1, 1), Nil);
  EXPECT_TRUE(Same(mcRev(*b), "1 3 5)"));
  EXPECT_EQ(mcIn_List(V("3.0"), *b), 1);
  *a = V("3");
  // b holds 5 3 1; dropping 3 returns the rest in reverse order, hence 1 5.
  EXPECT_TRUE(Same(mcLLess(*a, *b), "1 5)"));
}

// A string's length comes from its block: every maker and every size, small blocks split
// off free stretches and large blocks of their own, and text cut at a NUL.
TEST_F(Data, StringLengthsFromTheirBlocks) {
  IPtr* s = Push_Slot();
  IPtr* t = Push_Slot();
  std::string text(70000, 'x');
  for (int32_t n :
       {0, 1, 2, 3, 5, 12, 13, 47, 48, 49, 50, 100, 255, 4000, 31990, 32000, 32010, 65536, 69999}) {
    for (int k = 0; k < 3; k++) {
      *s = New_String_N(text.data(), n);
      ASSERT_EQ(mcStr_Len(*s), n);
      ASSERT_EQ(strlen(Str_Val(*s)), static_cast<size_t>(n));
    }
    *t = New_String_N(text.data(), n / 2);
    *s = New_String_N(text.data(), n - n / 2);
    EXPECT_EQ(mcLen(mcStr_Concat(*t, *s)), n) << n;
    // The slice drops the last character of s. With n = 1 that is slice 1..0, which is empty; n =
    // 0 would ask for an upper bound of -1 and is left out.
    if (n > 0) {
      EXPECT_EQ(mcLen(mcSSlice(*s, 1, n - n / 2 - 1)), n - n / 2 - 1) << n;
    }
    *t = New_String_N(text.data(), 7);
    // Division drops the remainder: n = 100 makes 14 copies and 98 characters. The largest count,
    // 69999 / 7 = 9999, fits in int16_t.
    EXPECT_EQ(mcLen(mcStr_Rep(static_cast<int16_t>(n / 7), *t)), n / 7 * 7) << n;
  }
  const char nul[] = "ab\0cd";
  *s = New_String_N(nul, 5);
  EXPECT_EQ(mcLen(*s), 2);
  EXPECT_STREQ(Str_Val(*s), "ab");
}

// A variable holding v and a place denoting it with the selectors sels.
IPtr Place(IPtr* slot, IPtr v, IPtr sels) {
  IPtr* old_top = stack.Top;
  // This slot keeps the variable reachable while the Ref block is allocated. The caller's slot is
  // overwritten only after both allocations, so sels may come from that same slot.
  IPtr* a = Push_Slot();
  *a = New_Block(Assoc, 0);
  B(*a)->assoc.var_index = 1;
  B(*a)->assoc.var_value = v;
  *slot = New_Block(Ref, 0);
  B(*slot)->ref.var_assoc = *a;
  B(*slot)->ref.sel_list = sels;
  stack.Top = old_top;
  return *slot;
}

IPtr Value_Of(IPtr ref) { return B(B(ref)->ref.var_assoc)->assoc.var_value; }

TEST_F(Data, MultipleAssignment) {
  IPtr* places = Push_Slot();
  IPtr* a = Push_Slot();
  IPtr* b = Push_Slot();
  IPtr* l = Push_Slot();
  // A short right side leaves later targets OM, extra items are ignored, and OM on the right makes
  // both variables OM.
  struct Row {
    const char *rhs, *want_a, *want_b;
  } rows[] = {{"[1]", "1", "OM"}, {"OM", "OM", "OM"}, {"[1, 2, 3]", "1", "3"},
               {"[1, 2, 3, 4]", "1", "3"}};
  for (const Row& r : rows) {
    // Starting from true makes an OM result prove that an assignment took place.
    Place(a, ITRUE, Nil);
    Place(b, ITRUE, Nil);
    *l = New_List(*b, Nil);
    *l = New_List(OM, *l);
    *l = New_List(*a, *l);
    *places = New_Tuple(*l, 1);  // [a, OM, b]: the OM target discards its value
    *l = V(r.rhs);
    mcAssign(*places, *l);
    EXPECT_TRUE(mcEq(Value_Of(*a), V(r.want_a))) << r.rhs;
    EXPECT_TRUE(mcEq(Value_Of(*b), V(r.want_b))) << r.rhs;
  }
  EXPECT_EQ(Try([&] {
              mcAssign(*places, V("5"));
              return 0;
            }),
            Err);
  EXPECT_NE(Captured().find(":="), std::string::npos);
}

struct Modify_Row {
  const char *value, *sels, *new_value;
  const char* want;  // a value, or "!" followed by the text of the report
};

TEST_F(Data, SelectorAssignment) {
  store.gc_stress = 7;
  IPtr* val = Push_Slot();
  IPtr* sels = Push_Slot();
  IPtr* nv = Push_Slot();
  IPtr* place = Push_Slot();
  // Removing the 3 from [1, OM, 3] also drops the OM left at the end, giving [1]. Slice (2..1) is
  // empty and inserts before item 2, but (3..1) reports. Slice (5..6) past the end appends without
  // filling the gap. Indexes count from the origin, so (3..) on 2@[1, 2, 3] cuts at the second
  // item. For {[1, {2}]} with {1}(2) := 5, the images of 1 are {{2}}; adding [2, 5] gives {{2},
  // [2, 5]}, and each member is paired with 1 again.
  const Modify_Row rows[] = {
      {"[1]", "(3)", "7", "[1, OM, 7]"},
      {"[1, OM, 3]", "(3)", "OM", "[1]"},
      {"0@[1, 2]", "(0)", "5", "0@[5, 2]"},
      {"[1, 2, 3]", "(0)", "9", "!Bad mapping"},
      {"[1, 2, 3]", "(\"a\")", "9", "!Bad mapping"},
      {"[1, 2, 3, 4]", "(2..3)", "[]", "[1, 4]"},
      {"[1, 2, 3]", "(2..1)", "[9]", "[1, 9, 2, 3]"},
      {"[1, 2, 3]", "(5..6)", "[9]", "[1, 2, 3, 9]"},
      {"[1, 2, 3]", "(2..)", "[]", "[1]"},
      {"2@[1, 2, 3]", "(3..)", "[]", "2@[1]"},
      {"[1, 2, 3]", "(..2)", "[7]", "[7, 3]"},
      {"[1, 2]", "(1..2)", "5", "!RHS in tuple slice assignment must be tuple"},
      {"[1, 2]", "(3..1)", "[]", "!Bad mapping"},
      {"[[1, 2], [3]]", "(1)(2)", "9", "[[1, 9], [3]]"},
      {"[[1, 2], \"ab\"]", "(2)(1..1)", "\"XY\"", "[[1, 2], \"XYb\"]"},
      {"\"abcd\"", "(1)", "\"\"", "\"bcd\""},
      {"\"abcd\"", "(5)", "\"x\"", "!Bad mapping"},
      {"\"abcd\"", "(0)", "\"x\"", "!Bad mapping"},
      {"\"abcd\"", "(5..4)", "\"xy\"", "\"abcdxy\""},
      {"\"abcd\"", "(2..3)", "\"XYZ\"", "\"aXYZd\""},
      {"\"abcd\"", "(..)", "\"\"", "\"\""},
      {"\"abcd\"", "(2)", "5", "!RHS in string slice assignment must be string"},
      {"{[1, 1], [1, 2], [2, 5]}", "(1)", "9", "{[1, 9], [2, 5]}"},
      {"{[1, 2], [2, 5]}", "(1)", "OM", "{[2, 5]}"},
      {"{1, [1, 2]}", "(1)", "5", "{1, [1, 5]}"},
      {"{}", "(1)", "5", "{[1, 5]}"},
      {"{[1, [1, 2]], [1, [3]]}", "(1)(1)", "0", "!Multiple images"},
      {"{[2, [1, 2]]}", "(1)(1)", "0", "!Multiple images"},
      {"{[1, [1, 2]]}", "(1)(2)", "0", "{[1, [1, 0]]}"},
      {"{[1, 2]}", "{1}", "3", "!RHS in mmap assignment must be set"},
      {"{[1, 2], [1, 3], [2, 2]}", "{1}", "{}", "{[2, 2]}"},
      {"{[2, 2]}", "{1}", "{4, 5}", "{[2, 2], [1, 4], [1, 5]}"},
      {"{[1, 2], [1, 3]}", "{1}", "OM", "{}"},
      {"{[1, {2}]}", "{1}(2)", "5", "{[1, {2}], [1, [2, 5]]}"},
      {"5", "(1)", "0", "!in LHS of assignment"},
      {"\"abc\"", "{1}", "\"x\"", "!in LHS of assignment"},
      {"[1]", "{1}", "2", "!in LHS of assignment"},
  };
  for (const Modify_Row& r : rows) {
    *val = V(r.value);
    *sels = Sels(r.sels);
    *nv = V(r.new_value);
    // Cleared so that a report from an earlier row cannot satisfy this row's search.
    Captured().clear();
    IPtr got = OM;
    int status = Try([&] {
      got = mcModify(*val, *sels, *nv);
      return 0;
    });
    std::string what = std::string(r.value) + r.sels + " := " + r.new_value;
    if (r.want[0] == '!') {
      EXPECT_EQ(status, Err) << what;
      EXPECT_NE(Captured().find(r.want + 1), std::string::npos) << what << ": " << Captured();
    } else {
      ASSERT_EQ(status, 0) << what << ": " << Captured();
      *nv = got;
      EXPECT_TRUE(mcEq(*nv, V(r.want))) << what;
    }
    // Through a place: the variable changes only when the assignment succeeds.
    Place(place, *val, *sels);
    *nv = V(r.new_value);
    status = Try([&] {
      mcAssign(*place, *nv);
      return 0;
    });
    // After a report the variable must hold the very same value, not just an equal one, so the
    // handles themselves are compared.
    if (r.want[0] == '!') EXPECT_EQ(Value_Of(*place), *val) << what;
    else EXPECT_TRUE(mcEq(Value_Of(*place), V(r.want))) << what;
  }
}

TEST_F(Data, FunctionOverride) {
  IPtr* f = Push_Slot();
  IPtr* g = Push_Slot();
  IPtr* sels = Push_Slot();
  IPtr* x = Push_Slot();
  *f = New_Block(Func, 0);
  // The count is a marker: finding 4 in g shows that this field was carried into the changed copy.
  B(*f)->close.cl_cnt = 4;
  *sels = Sels("(1)");
  *x = V("2");
  *g = mcModify(*f, *sels, *x);
  EXPECT_EQ(static_cast<IPtr>(B(*f)->close.cl_override), Nil);
  EXPECT_EQ(static_cast<int>(B(*g)->close.cl_cnt), 4);
  *x = V("3");
  *g = mcModify(*g, *sels, *x);
  IPtr ov = B(*g)->close.cl_override;
  // The second assignment for argument 1 replaces the first pair, so one entry remains and its
  // image is 3.
  EXPECT_EQ(mcHLen(ov), 1);
  *x = V("1");
  EXPECT_TRUE(Same(mcImages(ov, *x), "3"));
  *sels = Sels("(1)(2)");
  EXPECT_EQ(Try([&] { return static_cast<int>(mcModify(*g, *sels, *x)); }), Err);
  EXPECT_NE(Captured().find("Only one level of selection allowed"), std::string::npos);
}

TEST_F(Data, ReadingPlaces) {
  IPtr* place = Push_Slot();
  IPtr* v = Push_Slot();
  // Past the end a tuple reads as OM, but a string reports. Selecting (x) from a set reports the
  // same text for no image as for two, while {1} collects both.
  struct Row {
    const char *value, *sels, *want;
  } rows[] = {
      {"[1, 2, 3]", "(20000)", "OM"},
      {"[1, 2, 3]", "(2..)", "[2, 3]"},
      {"[1, 2, 3]", "(0)", "!Bad mapping"},
      {"\"abc\"", "(2..3)", "\"bc\""},
      {"\"abc\"", "(4)", "!Bad mapping"},
      {"{[1, 2], [1, 3]}", "(1)", "!multiple images"},
      {"{[1, 2]}", "(2)", "!multiple images"},
      {"{[1, 2], [1, 3]}", "{1}", "{2, 3}"},
      {"{[1, [5, 6]]}", "(1)(2)", "6"},
      {"5", "(1)", "!Bad mapping"},
      {"[1, 2]", "", "[1, 2]"},
  };
  for (const Row& r : rows) {
    *v = V(r.value);
    *place = Sels(r.sels);
    Place(place, *v, *place);
    Captured().clear();
    IPtr got = OM;
    int status = Try([&] {
      got = mcVal(*place);
      return 0;
    });
    if (r.want[0] == '!') {
      EXPECT_EQ(status, Err) << r.value << r.sels;
      EXPECT_NE(Captured().find(r.want + 1), std::string::npos) << r.value << r.sels;
    } else {
      ASSERT_EQ(status, 0) << r.value << r.sels << Captured();
      *v = got;
      EXPECT_TRUE(mcEq(*v, V(r.want))) << r.value << r.sels;
    }
  }
  *v = V("\"abc\"");
  // For "abc" an upper bound of 4 exceeds the length and 3..1 starts too late, but 4..3 is
  // accepted as the empty slice after the last character.
  EXPECT_EQ(Try([&] { return static_cast<int>(mcSSlice(*v, 2, 4)); }), Err);
  EXPECT_NE(Captured().find("Slice upper bound too big"), std::string::npos);
  EXPECT_EQ(Try([&] { return static_cast<int>(mcSSlice(*v, 3, 1)); }), Err);
  EXPECT_NE(Captured().find("Slice lower bound too big"), std::string::npos);
  EXPECT_STREQ(Str_Val(mcSSlice(*v, 4, 3)), "");
}

TEST_F(Data, DeeplyNestedValues) {
  // Raised to make room for two chains of 100000 tuples.
  store.max_mem = 100000000;
  constexpr int Deep = 100000;
  IPtr* a = Push_Slot();
  IPtr* b = Push_Slot();
  *a = V("1");
  *b = V("1");
  for (int i = 0; i < Deep; i++) {
    *a = New_Tuple(*a, 1);
    *b = New_Tuple(*b, 1);
  }
  // The chains were built apart, so equality cannot be settled by finding one shared value.
  EXPECT_EQ(mcEq(*a, *b), 1);
  EXPECT_EQ(mcHash(*a, 0), mcHash(*b, 0));
  *b = PrintCopy(*b);
  EXPECT_EQ(Kind(*b), Tuple_Array);
  // Sets nested beyond the bound report instead of exhausting the machine stack.
  *a = V("1");
  *b = V("1");
  // Twice the bound makes the sets deeper than the limit whatever its setting.
  for (int i = 0; i < 2 * nesting_limits.data; i++) {
    *a = New_Set(New_List(*a, Nil));
    *b = New_Set(New_List(*b, Nil));
  }
  EXPECT_EQ(Try([&] { return mcEq(*a, *b); }), Err);
  EXPECT_NE(Captured().find("Stack Overflow"), std::string::npos);
  EXPECT_EQ(mcEq(V("{{1}}"), V("{{1}}")), 1);  // the bound is released after the report
}

}  // namespace
