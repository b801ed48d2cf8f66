// SPDX-License-Identifier: GPL-3.0-or-later
// The code emitter: chain shapes, flushing limits, inline operands and the listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/switches.h"
#include "data/symbol.h"
#include "front/emitter.h"
#include "front/parse.h"
#include "support.h"
#include "vm/instr.h"

namespace {

struct Emitter : ::testing::Test {
  void SetUp() override {
    Fresh_Interpreter();
    Init_Operations();
    Init_Symbols();
    switches.instruction_printing = 0;
  }
  void TearDown() override {
    switches.instruction_printing = 0;
    Init_Symbols();  // its bindings belong to this test's store
  }
};

// The code bytes of a code block (the array member is declared with two bytes).
const uint8_t* Bytes(IPtr p) { return reinterpret_cast<const uint8_t*>(arena + p + 8); }

// Follows the chain from its head to Nil, reading the link as code.cnext whatever the element's
// kind, so it relies on the link being in the same place in each kind of chain element.
std::vector<int> Kinds() {
  std::vector<int> k;
  for (IPtr p = parser.New_Code; p != Nil; p = B(p)->code.cnext) k.push_back(Kind(p));
  return k;
}

TEST_F(Emitter, ChainShapes) {
  Start_Code();
  Stop_Code();
  EXPECT_EQ(Kinds(), (std::vector<int>{Join}));

  Start_Code();
  Out_Const(New_Integer(1));
  Out_Const(New_Integer(2));
  Stop_Code();
  EXPECT_EQ(Kinds(), (std::vector<int>{Join, Push_Const, Join, Push_Const, Join}));

  // PNil waits in an open code block, which is flushed before the source element is linked in;
  // that is why Code comes ahead of Source although nothing asked for a flush.
  Start_Code();
  Emit(I_PNil);
  Out_SRC(New_String("x;"));
  IPtr l = Out_Label(Nil);
  Emit(I_Br);
  Stop_Code();
  EXPECT_EQ(Kinds(), (std::vector<int>{Join, Code, Join, Source, Join, Push_Label, Join, Code,
                                        Join}));
  // A label for a forward branch is made with Nil as its target, and Fix_Label fills it in once
  // the join to land on exists.
  EXPECT_EQ(static_cast<IPtr>(B(l)->f.Fcdata), Nil);
  IPtr j = Make_Join();
  Fix_Label(l, j);
  EXPECT_EQ(static_cast<IPtr>(B(l)->f.Fcdata), j);
  EXPECT_EQ(parser.Tail_Code, j);
  EXPECT_EQ(static_cast<IPtr>(B(parser.Tail_Code)->join.cnext), Nil);
}

TEST_F(Emitter, LongCodeIsSplitBeforeTheLimit) {
  Start_Code();
  for (int i = 0; i < 300; i++) Emit(I_Dup);
  Stop_Code();
  EXPECT_EQ(Kinds(), (std::vector<int>{Join, Code, Join, Code, Join}));
  IPtr first = B(parser.New_Code)->code.cnext;
  // Counts the Dups up to the closing Cont. The limit covers that Cont too, hence n + 1, and n + m
  // = 300 shows that the split neither lost nor doubled an instruction.
  int n = 0;
  while (Bytes(first)[n] == I_Dup) n++;
  EXPECT_EQ(Bytes(first)[n], I_Cont);
  EXPECT_LE(n + 1, Max_Code);
  IPtr second = B(B(first)->code.cnext)->code.cnext;
  int m = 0;
  while (Bytes(second)[m] == I_Dup) m++;
  EXPECT_EQ(n + m, 300);
}

// A two-byte operand, low byte first, starts at an even offset. With the opcode at 0, a pad byte
// fills 1 and the word starts at 2; with the opcode at 1, the word follows at once.
TEST_F(Emitter, OperandsStandAtEvenOffsets) {
  struct Case {
    int before;  // instructions emitted before the PRef
    std::vector<int> bytes;
  } cases[] = {
      {0, {I_PRef, 0, 0x34, 0x12, I_Cont}},
      {1, {I_Dup, I_PRef, 0x34, 0x12, I_Cont}},
      {2, {I_Dup, I_Dup, I_PRef, 0, 0x34, 0x12, I_Cont}},
  };
  for (const Case& c : cases) {
    Start_Code();
    for (int i = 0; i < c.before; i++) Emit(I_Dup);
    Out_Ref(0x1234);
    Stop_Code();
    IPtr code = B(parser.New_Code)->code.cnext;
    std::vector<int> got;
    for (size_t i = 0; i < c.bytes.size(); i++) got.push_back(Bytes(code)[i]);
    got[c.before + 1] = c.before % 2 == 0 ? 0 : got[c.before + 1];  // the pad byte is unspecified
    EXPECT_EQ(got, c.bytes) << "after " << c.before;
  }
  Start_Code();
  Out_Env(-2);
  // Opcode, pad and word make four bytes; -2 is stored as 0xFFFE, so FE comes first.
  EXPECT_EQ(Code_Fill(), 4);
  Stop_Code();
  IPtr code = B(parser.New_Code)->code.cnext;
  EXPECT_EQ(Bytes(code)[0], I_Env_Extend);
  EXPECT_EQ(Bytes(code)[2], 0xFE);
  EXPECT_EQ(Bytes(code)[3], 0xFF);
}

TEST_F(Emitter, OperandNearTheLimitFlushesAfterwards) {
  Start_Code();
  for (int i = 0; i < 248; i++) Emit(I_Dup);
  Out_Ref(7);  // opcode at 248, pad, word at 250: the block is full and flushed
  EXPECT_EQ(Code_Fill(), 0);
  Stop_Code();
  IPtr code = B(parser.New_Code)->code.cnext;
  EXPECT_EQ(Bytes(code)[248], I_PRef);
  EXPECT_EQ(Bytes(code)[250], 7);
  EXPECT_EQ(Bytes(code)[252], I_Cont);
}

TEST_F(Emitter, OperatorKinds) {
  struct {
    int kind;
    int op;
  } cases[] = {{64, I_Origin}, {267, I_Eq}, {269, I_Or},    {277, I_Eq},
               {278, I_Ne},    {282, I_Plus}, {285, I_Less}, {290, I_Exp}};
  for (auto c : cases) {
    Start_Code();
    Emit_Op(c.kind);
    Stop_Code();
    EXPECT_EQ(Bytes(B(parser.New_Code)->code.cnext)[0], c.op) << c.kind;
  }
}

// Only fragments are compared, because the listing also holds block places, which this test
// doesn't fix.
TEST_F(Emitter, Listing) {
  switches.instruction_printing = 1;
  Start_Code();
  Emit(I_Dup);
  Out_Ref(3);
  Out_String("hi");
  Stop_Code();
  switches.instruction_printing = 0;
  const std::string& t = Captured();
  EXPECT_NE(t.find("Start code at "), std::string::npos);
  EXPECT_NE(t.find("0\tDup\n1\tPRef\nref = 3\n"), std::string::npos);
  EXPECT_NE(t.find("string = \"hi\"\nFlush "), std::string::npos);
  EXPECT_NE(t.find("\tJoin "), std::string::npos);
  EXPECT_NE(t.find("Push Const\tJoin "), std::string::npos);
}

TEST_F(Emitter, ConstantsSurviveCollectionsWhileBuilding) {
  store.gc_stress = 1;
  Start_Code();
  for (int i = 0; i < 50; i++) {
    Out_String(("s" + std::to_string(i)).c_str());
    Out_Real(i + 0.5);
    Emit(I_Pop);
  }
  Stop_Code();
  store.gc_stress = 0;
  GC(0);
  int i = 0;
  for (IPtr p = parser.New_Code; p != Nil; p = B(p)->code.cnext) {
    // Skips joins, code and the reals, so i counts strings alone and also checks their order.
    if (Kind(p) != Push_Const || Kind(B(p)->f.Fcdata) != String) continue;
    EXPECT_EQ(std::string(Str_Val(B(p)->f.Fcdata)), "s" + std::to_string(i));
    i++;
  }
  EXPECT_EQ(i, 50);
  const char* why = nullptr;
  EXPECT_TRUE(Verify_Store(&why)) << why;
}

}  // namespace
