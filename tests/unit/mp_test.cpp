// SPDX-License-Identifier: GPL-3.0-or-later
// Multiple-precision integers and rationals: boundaries of the digit base, division signs,
// conversions, decimal output, ranges, and a differential run against Python's integers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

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

// Copies a packed field so no reference binds to it.
template <typename T>
T Val(T v) {
  return v;
}

// Each test gets a fresh interpreter with the store limit set to 64000000, since some results run
// to tens of thousands of digits. Operands are held in slots pushed on the interpreter stack while
// later calls build new values; loops save stack.Top and put it back, so the slots of one round do
// not pile up.
class MP : public ::testing::Test {
 protected:
  void SetUp() override {
    Fresh_Interpreter();
    store.max_mem = 64000000;
  }
};

IPtr Num(const std::string& s) { return Number_From_Text(s); }

// The exact decimal text of an integer or rational, without line breaks.
std::string Text(IPtr v) {
  // The capture buffer is shared with the tests, so calling this discards whatever they had
  // captured. A test that checks raw mpPrint output must read the buffer before it calls Text.
  Captured().clear();
  switch (Kind(v)) {
    case Integer: return std::to_string(Int_Val(v));
    case Bignum: mpPrint(v, stdout, 0, 0, 0); break;
    case Rational:
      // Both parts of a rational are stored as bignums even when small, so mpPrint handles them
      // directly; 3/4 comes out as the two numbers with a slash between.
      mpPrint(B(v)->rat.numV, stdout, 0, 0, 0);
      mcputc('/');
      mpPrint(B(v)->rat.denV, stdout, 0, 0, 0);
      break;
    case Undef: return "OM";
    // An unexpected kind becomes a text that matches no number, so the comparison fails with the
    // kind in its message.
    default: return "kind " + std::to_string(Kind(v));
  }
  std::string t = Captured();
  Captured().clear();
  return t;
}

std::vector<int> Digits(IPtr v) {
  std::vector<int> d;
  // Digits are in base 16384, lowest first, and the sign is kept apart: 268435455 is 16383 * 16384
  // + 16383 and gives {16383, 16383}.
  for (int i = 0; i < BN_Len(v); i++) d.push_back(BN_Digits(v)[i]);
  return d;
}

// An Integer holds magnitudes up to 16383; one more needs a Bignum with digits {0, 1}. The rows
// cross that border in both directions and for both signs, because a result that shrinks must
// return to the Integer form: 16384 - 16384 has to be the Integer 0, not a Bignum with zero
// digits.
TEST_F(MP, BoundariesOfTheDigitBase) {
  struct Row {
    const char *a, *op, *b;
    int kind;
    std::vector<int> digits;  // of a Bignum result, least significant first
    const char* text;
  } rows[] = {
      {"16383", "+", "1", Bignum, {0, 1}, "16384"},
      {"16384", "-", "1", Integer, {}, "16383"},
      {"-16383", "-", "1", Bignum, {0, 1}, "-16384"},
      {"-16384", "+", "1", Integer, {}, "-16383"},
      {"16384", "*", "16384", Bignum, {0, 0, 1}, "268435456"},
      {"268435456", "-", "1", Bignum, {16383, 16383}, "268435455"},
      {"268435455", "+", "1", Bignum, {0, 0, 1}, "268435456"},
      {"16384", "-", "16384", Integer, {}, "0"},
      {"-16384", "*", "-1", Bignum, {0, 1}, "16384"},
      {"4398046511104", "div", "268435456", Bignum, {0, 1}, "16384"},
      {"4398046511103", "mod", "16384", Integer, {}, "16383"},
  };
  for (const Row& r : rows) {
    IPtr* old_top = stack.Top;
    IPtr* a = Push_Slot();
    IPtr* b = Push_Slot();
    *a = Num(r.a);
    *b = Num(r.b);
    std::string op = r.op;
    // Any operator text other than the first four falls through to Arith_Mod, so a new kind of row
    // needs its own branch here.
    IPtr v = op == "+"   ? Arith_Plus(*a, *b)
             : op == "-" ? Arith_Minus(*a, *b)
             : op == "*" ? Arith_Times(*a, *b)
             : op == "div" ? Arith_Div(*a, *b)
                           : Arith_Mod(*a, *b);
    EXPECT_EQ(Kind(v), r.kind) << r.a << r.op << r.b;
    // Only a Bignum has a digit array to read, which is why Integer rows leave their digit list
    // empty.
    if (r.kind == Bignum) {
      EXPECT_EQ(Digits(v), r.digits) << r.a << r.op << r.b;
    }
    EXPECT_EQ(Text(v), r.text) << r.a << r.op << r.b;
    stack.Top = old_top;
  }
  EXPECT_EQ(Kind(Num("-16384")), Bignum);
  EXPECT_EQ(Val(B(Num("-16384"))->bn.sign), -1);
}

// Sums, differences and products of short operands, computed in 64 bits, give the
// value the general path gives, in the same form: kind, sign and digits.
TEST_F(MP, ShortArithmeticGivesTheGeneralPathsBlocks) {
  // With 14 bits to a digit, 2 ** 42 - 1 is the largest three-digit value and 2 ** 42 the first
  // with four, so the edges sit on both sides of each change in length.
  const int64_t edges[] = {0, 1, -1, 16383, -16383, 16384, -16384, 268435455, 268435456,
                           -268435456, (int64_t(1) << 42) - 1, -((int64_t(1) << 42) - 1),
                           (int64_t(1) << 42), 123456789, -98765};
  std::mt19937_64 rng(11);
  std::vector<int64_t> values(std::begin(edges), std::end(edges));
  for (int i = 0; i < 200; i++) {
    // The bit width is drawn first, from 0 to 43, so short numbers turn up as often as long ones.
    // A plain 43-bit draw would give almost nothing but four-digit values. Width 0 makes the mask
    // 0 and the value 0.
    int bits = static_cast<int>(rng() % 44);
    int64_t v = static_cast<int64_t>(rng() & ((uint64_t(1) << bits) - 1));
    values.push_back(rng() % 2 ? v : -v);
  }
  IPtr* a = Push_Slot();
  IPtr* b = Push_Slot();
  IPtr* fast = Push_Slot();
  IPtr* slow = Push_Slot();
  int shortcuts = 0;
  for (int64_t x : values)
    for (int64_t y : {int64_t(0), int64_t(1), int64_t(-16384), int64_t(99999), values[rng() % values.size()]}) {
      *a = Num(std::to_string(x));
      *b = Num(std::to_string(y));
      for (Short_Op op :
           {Short_Op::add, Short_Op::sub, Short_Op::times, Short_Op::quot, Short_Op::rem}) {
        *fast = mpShort(*a, *b, op);
        // A zero return means that mpShort declined the operands. Those cases are skipped here,
        // and the count after the loop makes sure that enough remain.
        if (!*fast) continue;
        shortcuts++;
        // The general routines work on bignums, so small Integers are converted by mpForce first.
        // Each converted operand is obtained separately, and the first is put in a slot before the
        // second is made.
        IPtr fa = mpForce(*a);
        *slow = fa;
        IPtr fb = mpForce(*b);
        IPtr q, r;
        // Division by the zero among the y values does not get this far, because mpShort takes
        // quotients and remainders only for a positive divisor.
        if (op == Short_Op::quot || op == Short_Op::rem) {
          mpDivMod(fa, fb, &q, &r);
          *slow = op == Short_Op::quot ? q : r;
        } else {
          *slow = op == Short_Op::times ? mpTimes(fa, fb) : mpAddSub(fa, fb, op == Short_Op::add);
        }
        SCOPED_TRACE(std::to_string(x) + " op" + std::to_string(static_cast<int>(op)) + " " +
                     std::to_string(y));
        // The kinds must agree before the digits are compared, since Digits may only be applied to
        // a Bignum; a mismatch therefore ends the test.
        ASSERT_EQ(Kind(*fast), Kind(*slow));
        ASSERT_EQ(Text(*fast), Text(*slow));
        if (Kind(*slow) == Bignum) {
          EXPECT_EQ(Digits(*fast), Digits(*slow));
          EXPECT_EQ(Val(B(*fast)->bn.sign), Val(B(*slow)->bn.sign));
        }
      }
    }
  // Guards against a test that passes by comparing nothing. The 215 values, five partners and five
  // operations make 5375 attempts, and more than 2000 of them must take the short path.
  EXPECT_GT(shortcuts, 2000);
  // Longer operands are left to the general path.
  *a = Num("8796093022208");  // 2 ** 43: four digits
  EXPECT_EQ(mpShort(*a, *a, Short_Op::add), 0u);
  *a = Num("268435456");  // three digits: a product of six is too long
  EXPECT_EQ(mpShort(*a, *a, Short_Op::times), 0u);
  // Quotients and remainders only of a non-negative by a positive operand, only small.
  *b = Num("7");
  EXPECT_EQ(mpShort(*a, *b, Short_Op::quot), 0u);  // 38347922: no small integer
  // The same operands do have a short remainder: 7 * 38347922 is 268435454, which leaves 2. Only
  // the size of the quotient ruled out the previous call.
  EXPECT_NE(mpShort(*a, *b, Short_Op::rem), 0u);
  *a = Num("-268435456");
  EXPECT_EQ(mpShort(*a, *b, Short_Op::rem), 0u);
  *b = Num("-7");
  EXPECT_EQ(mpShort(*b, *b, Short_Op::rem), 0u);
}

// Division keeps a = q * b + r with 0 <= r < |b|, whatever the signs. For -7 div 2 the quotient is
// -4 and the remainder 1, as -8 + 1 = -7; for 7 div -2 it is -3 and 1, as 6 + 1 = 7. Truncating
// would give -3 and -1 in the first case.
TEST_F(MP, DivModSignsKeepTheRemainderNonNegative) {
  struct Row {
    const char *a, *b, *q, *r;
  } rows[] = {
      {"-7", "2", "-4", "1"},   {"7", "-2", "-3", "1"},   {"-7", "-2", "4", "1"},
      {"7", "2", "3", "1"},     {"-8", "2", "-4", "0"},   {"0", "5", "0", "0"},
      {"-100000000000000000000", "3", "-33333333333333333334", "2"},
      {"100000000000000000000", "-3", "-33333333333333333333", "1"},
      {"-100000000000000000000", "-16384", "6103515625000000", "0"},
      {"-100000000000000000001", "-16384", "6103515625000001", "16383"},
      {"5", "100000000000000000000", "0", "5"},
      {"-5", "100000000000000000000", "-1", "99999999999999999995"},
  };
  for (const Row& r : rows) {
    IPtr* old_top = stack.Top;
    IPtr* a = Push_Slot();
    IPtr* b = Push_Slot();
    IPtr* q = Push_Slot();
    IPtr* m = Push_Slot();
    *a = Num(r.a);
    *b = Num(r.b);
    *q = Arith_Div(*a, *b);
    *m = Arith_Mod(*a, *b);
    EXPECT_EQ(Text(*q), r.q) << r.a << " div " << r.b;
    EXPECT_EQ(Text(*m), r.r) << r.a << " mod " << r.b;
    *a = mpForce(*a);
    *b = mpForce(*b);
    IPtr bq, br;
    // The second pass forces both operands to bignums, so small rows such as -7 and 2 also go
    // through the long division, which the Arith calls need not use for them.
    mpDivMod(*a, *b, &bq, &br);
    *q = bq;
    *m = br;
    EXPECT_EQ(Text(*q), r.q) << "mpDivMod " << r.a << " " << r.b;
    EXPECT_EQ(Text(*m), r.r) << "mpDivMod " << r.a << " " << r.b;
    stack.Top = old_top;
  }
}

TEST_F(MP, ConversionsToAndFromText) {
  EXPECT_EQ(Kind(mpStrToInt("00012")), Integer);
  EXPECT_EQ(Int_Val(mpStrToInt("00012")), 12);
  EXPECT_EQ(Int_Val(mpStrToInt("0")), 0);
  EXPECT_EQ(Kind(mpStrToInt("16384")), Bignum);
  // Leading zeros must not count towards the size of the result, however many there are.
  EXPECT_EQ(Text(mpStrToInt("000000000000000000000000012345678901234567890")),
            "12345678901234567890");
  // The fraction is cut off towards zero, not rounded down: -3.9 gives -3, not -4.
  EXPECT_EQ(Int_Val(mpFix(-3.9)), -3);
  EXPECT_EQ(Text(mpFix(16384.5)), "16384");
  EXPECT_EQ(Kind(mpFix(16384.5)), Bignum);
  EXPECT_EQ(Text(mpFix(-1e20)), "-100000000000000000000");
  EXPECT_EQ(Text(mpFix(0.25)), "0");
  // The literal 2 ** 53 + 1 has no exact double and is already rounded to 9007199254740992 before
  // mpFix sees it, so the expected text differs from the source by one.
  EXPECT_EQ(Text(mpFix(9007199254740993.0)), "9007199254740992");
  EXPECT_DOUBLE_EQ(B(mpFloat(Num("-100000000000000000000")))->real.real_value, -1e20);
  EXPECT_DOUBLE_EQ(B(mpFloat(Num("-3/4")))->real.real_value, -0.75);
  int32_t v;
  // The accepted range ends at two digits: 268435455 is 2 ** 28 - 1. The next value is refused
  // although it would fit in an int32_t.
  EXPECT_TRUE(mpToInt(Num("-268435455"), &v));
  EXPECT_EQ(v, -268435455);
  EXPECT_FALSE(mpToInt(Num("268435456"), &v));
}

// The sign moves to the numerator, common factors are divided out, and a denominator of 1 turns
// the result into a whole number: 6 / -4 becomes -3/2, while 6 / 3 becomes the Integer 2. The row
// 16384 / 32768 reduces two bignum operands to 1/2.
TEST_F(MP, RationalsAreInLowestTermsWithPositiveDenominator) {
  struct Row {
    int n, d;
    const char* text;
    int kind;
  } rows[] = {{6, -4, "-3/2", Rational}, {6, 3, "2", Integer},   {3, -1, "-3", Integer},
              {0, 5, "0", Integer},      {-6, -4, "3/2", Rational}, {16384, 32768, "1/2", Rational},
              {-5, 5, "-1", Integer}};
  for (const Row& r : rows) {
    IPtr* old_top = stack.Top;
    IPtr* n = Push_Slot();
    IPtr* d = Push_Slot();
    *n = New_Integer(r.n);
    *d = New_Integer(r.d);
    IPtr q = New_Rational(*n, *d);
    EXPECT_EQ(Text(q), r.text) << r.n << "/" << r.d;
    EXPECT_EQ(Kind(q), r.kind) << r.n << "/" << r.d;
    if (Kind(q) == Rational) {
      EXPECT_EQ(Val(B(B(q)->rat.denV)->bn.sign), 1);
    }
    stack.Top = old_top;
  }
}

TEST_F(MP, FixedFormatWidthAndLineLength) {
  std::string hundred;
  // The digits run 1 to 9 over and over, so a digit lost or repeated at a line break changes the
  // text.
  for (int i = 0; i < 100; i++) hundred += static_cast<char>('1' + i % 9);
  IPtr* x = Push_Slot();
  *x = mpStrToInt(hundred.c_str());
  Captured().clear();
  // A line length of 40 includes the backslash, leaving 39 digits on a broken line: 100 digits
  // split into 39, 39 and 22.
  mpPrint(*x, stdout, 0, 0, 40);
  EXPECT_EQ(Captured(), hundred.substr(0, 39) + "\\\n" + hundred.substr(39, 39) + "\\\n" +
                            hundred.substr(78));
  *x = Num("-123456789012345678901234567890");
  struct Row {
    int width;
    std::string text;
  } rows[] = {{0, "-123456789012345678901234567890"},
              {31, "-123456789012345678901234567890"},
              {35, "    -123456789012345678901234567890"},
              {10, "-123456789012345678901234567890"}};
  // The number takes 31 characters with its sign. Width 35 puts four blanks in front, while width
  // 10 is too small and is exceeded, never cutting digits.
  for (const Row& r : rows) {
    Captured().clear();
    mpPrint(*x, stdout, 0, r.width, 0);
    EXPECT_EQ(Captured(), r.text) << r.width;
  }
  // Free format goes through the line buffer.
  Captured().clear();
  // The width of 50 adds no blanks in free format. The text is compared only after mcFlush, as it
  // may still be waiting in the line buffer before that.
  mpPrint(*x, stdout, 1, 50, 0);
  mcFlush(stdout);
  EXPECT_EQ(Captured(), "-123456789012345678901234567890;\n");
}

TEST_F(MP, RangesStopAtTheBound) {
  auto range = [](const char* i, const char* j, const char* s) {
    IPtr* old_top = stack.Top;
    IPtr* a = Push_Slot();
    IPtr* b = Push_Slot();
    IPtr* c = Push_Slot();
    *a = mpForce(Num(i));
    *b = mpForce(Num(j));
    *c = mpForce(Num(s));
    std::string out;
    // The letter after each element records its kind, so a small value left in bignum form would
    // fail even though its digits print the same.
    for (IPtr l = mpCnt(*a, *b, *c); l != Nil; l = B(l)->list.next)
      out += Text(B(l)->list.info) + (Kind(B(l)->list.info) == Integer ? "i " : "b ");
    stack.Top = old_top;
    return out;
  };
  EXPECT_EQ(range("16382", "16386", "1"), "16382i 16383i 16384b 16385b 16386b ");
  // The bound need not be hit: after 16385 and 16383 the next value, 16381, lies past 16382 and is
  // left out.
  EXPECT_EQ(range("16385", "16382", "-2"), "16385b 16383i ");
  // A zero step gives an empty list instead of running forever, and so does a step that points
  // away from the bound.
  EXPECT_EQ(range("1", "5", "0"), "");
  EXPECT_EQ(range("5", "1", "1"), "");
  EXPECT_EQ(range("1", "5", "-1"), "");
  auto rats = [](const char* i, const char* j, const char* s) {
    IPtr* old_top = stack.Top;
    IPtr* a = Push_Slot();
    IPtr* b = Push_Slot();
    IPtr* c = Push_Slot();
    *a = Num(i);
    *b = Num(j);
    *c = Num(s);
    std::string out;
    for (IPtr l = RatCnt(*a, *b, *c); l != Nil; l = B(l)->list.next)
      out += Text(B(l)->list.info) + " ";
    stack.Top = old_top;
    return out;
  };
  // Exact steps reach the bound itself: three additions of 1/3 give 1, which is included and
  // printed without a denominator. Floating-point steps could miss it.
  EXPECT_EQ(rats("0", "1", "1/3"), "0 1/3 2/3 1 ");
  EXPECT_EQ(rats("1/2", "-1", "-3/4"), "1/2 -1/4 -1 ");
  EXPECT_EQ(rats("1", "0", "1/3"), "");
}

TEST_F(MP, DigitsBeyondTheSixteenBitCount) {
  IPtr* a = Push_Slot();
  IPtr* b = Push_Slot();
  *a = New_Integer(2);
  *b = mpStrToInt("500000");
  *a = Arith_Exp(*a, *b);
  ASSERT_EQ(Kind(*a), Bignum);
  // 500000 is 14 * 35714 + 4, so the only nonzero digit has index 35714 and value 2 ** 4 = 16. The
  // length of 35715 is above 32767, the limit of a signed sixteen-bit count.
  EXPECT_EQ(BN_Len(*a), 35715);
  EXPECT_EQ(Val(BN_Digits(*a)[35714]), 16);
  *b = Num("1267650600228229401496703205376");  // 2 ** 100
  EXPECT_EQ(Text(Arith_Mod(*a, *b)), "0");
  *b = Arith_Div(*a, *b);
  // Dividing by 2 ** 100 leaves 2 ** 499900, and 499900 is 14 * 35707 + 2, hence 35708 digits.
  EXPECT_EQ(BN_Len(*b), 35708);
  // Once "Internal object too large.": the product has 45285 digits.
  *a = New_Integer(3);
  *b = mpStrToInt("200000");
  *a = Arith_Exp(*a, *b);
  *a = Arith_Times(*a, *a);
  EXPECT_EQ(BN_Len(*a), 45285);
  *b = mpStrToInt("1000000007");
  EXPECT_EQ(Text(Arith_Mod(*a, *b)), "230457851");
}

// ---------------------------------------------------------------------------------------
// GMP above the thresholds, the own routines below them: the same results.

// Kind, sign, length and every digit in use: the whole of a working bignum.
std::string Shape(IPtr v) {
  switch (Kind(v)) {
    case Integer: return "i" + std::to_string(Int_Val(v));
    case Bignum: {
      // Nothing is trimmed here, so a leading zero digit left by one set of routines makes the
      // shapes differ, whereas equal decimal text could hide it.
      std::string s = "b" + std::to_string(Val(B(v)->bn.sign)) + ":" + std::to_string(BN_Len(v));
      for (int32_t i = 0; i < BN_Len(v); i++) s += " " + std::to_string(BN_Digits(v)[i]);
      return s;
    }
    case Rational: return Shape(B(v)->rat.numV) + " / " + Shape(B(v)->rat.denV);
    default: return "kind " + std::to_string(Kind(v));
  }
}

// Every threshold at 1 (GMP wherever it may work) or beyond reach (the own routines).
struct Use_Library {
  // The member initializer copies the thresholds before the constructor body overwrites them, and
  // the destructor puts them back, so the change ends with the enclosing scope.
  MP_Thresholds saved = mp_thresholds;
  explicit Use_Library(bool on) {
    int32_t t = on ? 1 : INT32_MAX;
    mp_thresholds = {t, t, t, t, t, t};
  }
  ~Use_Library() { mp_thresholds = saved; }
};

// A working bignum of n digits of the given pattern, with `zeros` leading zero digits.
IPtr Pattern_Big(std::mt19937& rng, int32_t n, int pattern, int32_t zeros) {
  // The loop fills only the low n digits; those above keep what New_MP put there. The extra length
  // lets the routines meet operands that are not trimmed.
  IPtr p = New_MP(n + zeros);
  B(p)->bn.sign = rng() % 3 ? 1 : -1;
  for (int32_t i = 0; i < n; i++) {
    int d = static_cast<int>(rng() % 16384);
    if (pattern == 1) d = 16383;                              // all ones
    // Only the top digit is set, to one of 1, 2, 4 up to 8192, so the whole number has a single
    // bit.
    if (pattern == 2) d = i == n - 1 ? 1 << (rng() % 14) : 0;  // a power of two
    if (pattern == 3 && rng() % 4) d = rng() % 2 ? 0 : 16383;  // runs
    // The top digit is forced to be nonzero, so the number really has n digits besides the
    // requested leading zeros.
    if (i == n - 1 && d == 0) d = 1;
    BN_Digits(p)[i] = static_cast<C_Int>(d);
  }
  return p;
}

IPtr Copy(IPtr a) {
  IPtr c = New_MP(BN_Len(a));
  mpcpy(c, a);
  return c;
}

// The operations with their results' shapes, computed under one choice of routines on
// copies (the long division trims its divisor in place).
std::string Results(IPtr a0, IPtr b0, IPtr common, bool library) {
  // The chosen thresholds stay in force until this function returns, so every operation below,
  // including the conversions to and from text, uses the same choice.
  Use_Library use(library);
  IPtr* old_top = stack.Top;
  IPtr* a = Push_Slot();
  IPtr* b = Push_Slot();
  *a = Copy(a0);
  *b = Copy(b0);
  IPtr* x = Push_Slot();
  IPtr* y = Push_Slot();
  IPtr* q = Push_Slot();
  IPtr* r = Push_Slot();
  std::string out = Shape(mpUTimes(*a, *b)) + "\n" + Shape(mpUTimes(*a, *a)) + "\n";
  out += Shape(mpTimes(*a, *b)) + "\n";
  mpUDivMod(*a, *b, q, r);
  out += Shape(*q) + " rem " + Shape(*r) + "\n";
  mpDivMod(*a, *b, q, r);
  out += Shape(*q) + " rem " + Shape(*r) + "\n";
  *x = mpForce(mpTimes(*a, common));
  *y = mpForce(mpTimes(*b, common));
  // Both operands were multiplied by the same factor, which gives the reduction a large common
  // divisor to find. The swapped call also covers the opposite order of lengths.
  out += Shape(RatNorm(*x, *y)) + "\n" + Shape(RatNorm(*y, *x)) + "\n";
  out += Text(*x) + "\n";
  std::string text = Text(*x);
  // mpStrToInt is given digits alone, so the sign is removed; the second call adds zeros in front
  // and must still give the same number.
  if (text[0] == '-') text.erase(0, 1);
  out += Shape(mpStrToInt(text.c_str())) + "\n";
  out += Shape(mpStrToInt(("000" + text).c_str())) + "\n";
  stack.Top = old_top;
  return out;
}

TEST_F(MP, LibraryRoutinesGiveTheOwnResults) {
  std::mt19937 rng(1994);
  const int32_t sizes[] = {1, 2, 3, 5, 6, 9, 31, 32, 33, 46, 64, 65, 150, 700};
  int cases = 0;
  for (int32_t la : sizes) {
    for (int32_t lb : sizes) {
      IPtr* old_top = stack.Top;
      IPtr* a = Push_Slot();
      IPtr* b = Push_Slot();
      IPtr* c = Push_Slot();
      // The pattern advances with each pair and the second operand uses the next one, so random
      // digits meet all ones, all ones meet a power of two, and so on through 196 pairs of
      // lengths.
      int pattern = cases++ % 4;
      *a = Pattern_Big(rng, la, pattern, static_cast<int32_t>(rng() % 3));
      *b = Pattern_Big(rng, lb, (pattern + 1) % 4, static_cast<int32_t>(rng() % 3));
      *c = Pattern_Big(rng, 1 + static_cast<int32_t>(rng() % 40), 2 * (rng() % 2), 0);
      // Both runs start from the same operands, which Results copies, so the first run cannot
      // disturb the second.
      std::string own = Results(*a, *b, *c, false), library = Results(*a, *b, *c, true);
      EXPECT_EQ(library, own) << la << " and " << lb << " digits, pattern " << pattern;
      stack.Top = old_top;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Differential run against Python's integers and fractions.

const char* generator = R"PY(
import random, math, sys
if hasattr(sys, 'set_int_max_str_digits'): sys.set_int_max_str_digits(0)
from fractions import Fraction
random.seed(20240611)
B = 16384
edge = [0, 1, -1, 2, 16383, -16383, 16384, -16384, 16385, 32768, B*B, B*B-1, -(B*B), B*B+1,
        B**3, B**3-1, -(B**3-1), 2**31, -2**31, 2**31-1, 10**20, -10**20, B**5-1, B**7]
def opnd():
    r = random.random()
    if r < 0.25: return random.randint(-20000, 20000)
    if r < 0.45: return random.choice(edge) + random.choice([0, 0, 1, -1])
    if r < 0.75: return random.randint(-10**40, 10**40)
    if r < 0.95: return random.randint(-10**200, 10**200)
    return random.randint(-10**1500, 10**1500)
def rat():
    d = random.choice([1, 2, 3, 7, 16384, 10**25, random.randint(1, 10**30)])
    return Fraction(opnd() if random.random() < 0.5 else random.randint(-50, 50), d)
def fr(x): return str(x)
out = []
for _ in range(1500):
    a, b = opnd(), opnd()
    out.append(('+', a, b, a + b))
    out.append(('-', a, b, a - b))
    out.append(('*', a, b, a * b))
    if b != 0:
        q = (a // abs(b)) * (1 if b > 0 else -1)
        out.append(('div', a, b, q))
        out.append(('mod', a, b, a % abs(b)))
        out.append(('/', a, b, Fraction(a, b)))
    out.append(('<', a, b, int(a < b)))
for _ in range(300):
    a = random.choice([random.randint(-30, 30), random.choice(edge),
                       random.randint(-10**30, 10**30)])
    e = random.randint(0, 40 if abs(a) > 10**6 else 300)
    if a != 0 or e != 0: out.append(('**', a, e, a ** e))
    if a != 0:
        n = -random.randint(1, 20)
        out.append(('**', a, n, Fraction(1, a ** -n)))
for _ in range(600):
    x, y = rat(), rat()
    out.append(('+', x, y, x + y))
    out.append(('-', x, y, x - y))
    out.append(('*', x, y, x * y))
    if y != 0: out.append(('/', x, y, x / y))
    out.append(('<', x, y, int(x < y)))
    if x != 0:
        n = random.randint(-12, 12)
        out.append(('**', x, n, x ** n))
for _ in range(6):
    a = random.randint(10**14000, 10**15000) * random.choice([1, -1])
    b = random.randint(10**7000, 10**15000) * random.choice([1, -1])
    p = a * b
    out.append(('*', a, b, p))
    out.append(('div', p, b, a))
    out.append(('div', p + 12345, a, (p + 12345) // abs(a) * (1 if a > 0 else -1)))
    out.append(('mod', p + 12345, a, (p + 12345) % abs(a)))
    out.append(('+', p, -p + 1, 1))
for op, a, b, r in out:
    print(op, fr(a), fr(b), fr(r))
)PY";

bool Have_Python() { return system("python3 -c pass >/dev/null 2>&1") == 0; }

std::string Run_Python(const char* program) {
  std::string cmd = "python3 -c '";
  for (const char* p = program; *p; p++) {
    // The program is passed inside single quotes, where the shell allows no escape. Each quote in
    // it therefore closes the string, adds an escaped quote and opens the string again.
    if (*p == '\'') cmd += "'\\''";
    else cmd += *p;
  }
  cmd += "'";
  FILE* f = popen(cmd.c_str(), "r");
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

IPtr Apply(const std::string& op, IPtr a, IPtr b) {
  if (op == "+") return Arith_Plus(a, b);
  if (op == "-") return Arith_Minus(a, b);
  if (op == "*") return Arith_Times(a, b);
  if (op == "/") return Arith_Slash(a, b);
  if (op == "div") return Arith_Div(a, b);
  if (op == "mod") return Arith_Mod(a, b);
  if (op == "**") return Arith_Exp(a, b);
  // Whatever is not listed above is treated as the comparison, whose 1 or 0 matches the int(a < b)
  // printed by the generator.
  return New_Integer(Rat_Lt(a, b));
}

// Each output line holds an operator, two operands and the expected result. The generator divides
// by abs(b) and then restores the sign, because Python's floor division follows another rule: 7 //
// -2 is -4 there, while div gives -3. Fractions print as n/d, or n alone for a whole number, just
// as Text does.
TEST_F(MP, AgreesWithPythonIntegersAndFractions) {
  if (!Have_Python()) GTEST_SKIP() << "python3 is not installed: differential test skipped";
  std::string cases = Run_Python(generator);
  ASSERT_FALSE(cases.empty());
  // The expected results of / and of negative exponents are exact fractions, so this is set before
  // the first case.
  switches.do_rational = 1;
  int count = 0, failures = 0;
  size_t at = 0;
  // The loop gives up after ten failures, so one broken routine does not flood the log.
  while (at < cases.size() && failures < 10) {
    size_t end = cases.find('\n', at);
    std::string line = cases.substr(at, end - at);
    at = end + 1;
    // No field contains a blank, so three blanks separate the four fields: in "+ 1/2 3 7/2" they
    // stand at 1, 5 and 7.
    size_t s1 = line.find(' '), s2 = line.find(' ', s1 + 1), s3 = line.find(' ', s2 + 1);
    std::string op = line.substr(0, s1), a = line.substr(s1 + 1, s2 - s1 - 1),
                b = line.substr(s2 + 1, s3 - s2 - 1), want = line.substr(s3 + 1);
    IPtr* old_top = stack.Top;
    IPtr* x = Push_Slot();
    IPtr* y = Push_Slot();
    *x = Num(a);
    *y = Num(b);
    std::string got = Text(Apply(op, *x, *y));
    stack.Top = old_top;
    count++;
    if (got != want) {
      failures++;
      ADD_FAILURE() << op << " " << a.substr(0, 60) << " " << b.substr(0, 60) << "\n got "
                    << got.substr(0, 80) << "\nwant " << want.substr(0, 80);
    }
  }
  // The 1500 integer rounds alone yield at least four cases each, or 6000, so a lower count means
  // that the output was cut short or the loop stopped early.
  EXPECT_GT(count, 5000);
}

TEST_F(MP, FactorialAndLargePowerMatchPython) {
  if (!Have_Python()) GTEST_SKIP() << "python3 is not installed: differential test skipped";
  std::string want = Run_Python(
      "import math, sys\n"
      "if hasattr(sys, \"set_int_max_str_digits\"): sys.set_int_max_str_digits(0)\n"
      "print(math.factorial(1000))\nprint(2**100000)\n");
  size_t nl = want.find('\n');
  IPtr* f = Push_Slot();
  IPtr* i = Push_Slot();
  *f = New_Integer(1);
  // The product starts as an Integer and leaves that range at 8! = 40320, so the loop covers
  // small, mixed and long operands.
  for (int k = 2; k <= 1000; k++) {
    *i = New_Integer(k);
    *f = Arith_Times(*f, *i);
  }
  EXPECT_EQ(Text(*f), want.substr(0, nl));
  *f = New_Integer(2);
  *i = mpStrToInt("100000");
  std::string p = Text(Arith_Exp(*f, *i));
  EXPECT_EQ(p.size(), 30103u);
  // The second line is taken without its final newline, hence the 2 in the length: one for the
  // newline between the numbers and one for the last.
  EXPECT_EQ(p, want.substr(nl + 1, want.size() - nl - 2));
  // The same number read back from its text.
  EXPECT_EQ(Text(mpStrToInt(p.c_str())), p);
}

}  // namespace

#if TAVRO_GMP
#include <gmp.h>

// The big-number library's scratch space refused by the system ends as a std::bad_alloc,
// which the driver reports as the store's exhaustion, never as the library's abort.
TEST_F(MP, LibraryAllocationRefusedThrows) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator stops at a request too large for it";
#endif
  void* (*allocate)(size_t);
  void* (*reallocate)(void*, size_t, size_t);
  void (*release)(void*, size_t);
  // Fetches the functions GMP currently has installed, so the test calls the very hooks that the
  // library would use.
  mp_get_memory_functions(&allocate, &reallocate, &release);
  EXPECT_THROW(allocate(SIZE_MAX / 2), std::bad_alloc);
  void* p = allocate(64);
  ASSERT_NE(p, nullptr);
  // A refused reallocation must leave the old block valid, so p is still released below with its
  // original size of 64.
  EXPECT_THROW(reallocate(p, 64, SIZE_MAX / 2), std::bad_alloc);
  release(p, 64);
}
#endif
