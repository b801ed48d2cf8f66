// SPDX-License-Identifier: GPL-3.0-or-later
// The store: tiling, reclamation, segment accounting, limits and large blocks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/hooks.h"
#include "common/interrupt.h"
#include "common/stack.h"
#include "common/switches.h"
#include "data/micro.h"
#include "data/store_internal.h"
#include "support.h"

namespace {

void Expect_Valid_Store() {
  const char* why = nullptr;
  EXPECT_TRUE(Verify_Store(&why)) << why;
}

class Store : public ::testing::Test {
 protected:
  void SetUp() override { Fresh_Interpreter(); }
};

TEST_F(Store, StartsWithFiveSegments) {
  EXPECT_EQ(Segment_Count(), 5);
  EXPECT_EQ(store.current_mem, 5 * Seg_Charge);
  Expect_Valid_Store();
}

TEST_F(Store, TilingHoldsAfterAllocationsAndCollections) {
  // Blocks of many sizes, every third one kept on the stack.
  for (int round = 0; round < 4; round++) {
    IPtr* old_top = stack.Top;
    for (int i = 0; i < 3000; i++) {
      IPtr p = New_String(std::string(static_cast<size_t>(i % 97), 'x').c_str());
      if (i % 3 == 0 && stack.Top < stack.AStack + 900) *++stack.Top = p;
      New_Block(i % 2 ? List : Tuple, 0);
    }
    Expect_Valid_Store();
    GC(8);
    Expect_Valid_Store();
    stack.Top = old_top;
  }
}

TEST_F(Store, ReachableBlocksSurviveAndGarbageIsReclaimed) {
  IPtr* old_top = stack.Top;
  IPtr* keep = Push_Slot();
  *keep = Nil;
  for (int i = 0; i < 2000; i++) *keep = New_List(New_Integer(i), *keep);
  for (int i = 0; i < 20000; i++) New_String("garbage that nobody keeps");
  GC(8);
  Expect_Valid_Store();
  int n = 1999;
  for (IPtr l = *keep; l != Nil; l = B(l)->list.next, n--) {
    ASSERT_EQ(Kind(B(l)->list.info), Integer);
    ASSERT_EQ(Int_Val(B(l)->list.info), n);
  }
  EXPECT_EQ(n, -1);
  stack.Top = old_top;
}

// Memory too short for the marking stack: what it cannot hold is found by rescans.
TEST_F(Store, MarkingGoesOnWhenItsStackCannotGrow) {
  IPtr* old_top = stack.Top;
  IPtr* keep = Push_Slot();
  *keep = Nil;
  for (int i = 0; i < 3000; i++)
    *keep = New_List(New_List(New_Integer(i), Nil), *keep);
  for (int i = 0; i < 20000; i++) New_String("garbage that nobody keeps");
  free(collector.mark_stack);
  collector.mark_stack = nullptr;
  collector.mark_cap = collector.mark_sp = 0;
  collector.mark_most = 0;
  GC(8);
  collector.mark_most = SIZE_MAX;
  Expect_Valid_Store();
  int n = 2999;
  for (IPtr l = *keep; l != Nil; l = B(l)->list.next, n--)
    ASSERT_EQ(Int_Val(B(B(l)->list.info)->list.info), n);
  EXPECT_EQ(n, -1);
  stack.Top = old_top;
}

TEST_F(Store, SurvivesCollectionAtEveryAllocation) {
  store.gc_stress = 1;
  IPtr* old_top = stack.Top;
  IPtr* keep = Push_Slot();
  *keep = Nil;
  for (int i = 0; i < 300; i++) {
    *keep = New_List(New_String(std::to_string(i).c_str()), *keep);
    New_Real(1.5);
  }
  store.gc_stress = 0;
  Expect_Valid_Store();
  int n = 299;
  for (IPtr l = *keep; l != Nil; l = B(l)->list.next, n--)
    ASSERT_EQ(std::string(Str_Val(B(l)->list.info)), std::to_string(n));
  stack.Top = old_top;
}

// A limit not above the memory in use is refused; one past 32 bits is the largest.
TEST_F(Store, MemoryLimitStaysAboveTheMemoryInUse) {
  Set_Memory_Limit(store.current_mem);
  EXPECT_EQ(store.max_mem, Default_Mem);
  Set_Memory_Limit(static_cast<long>(INT32_MAX) + 1);
  EXPECT_EQ(store.max_mem, INT32_MAX);
  Set_Memory_Limit(store.current_mem + 1L);
  EXPECT_EQ(store.max_mem, store.current_mem + 1);
}

TEST_F(Store, GrowsToThirtyOneSegmentsUnderTheDefaultLimit) {
  while (Add_Segment()) {
  }
  EXPECT_EQ(Segment_Count(), 31);
  EXPECT_EQ(store.current_mem, 31 * Seg_Charge);
  EXPECT_EQ(store.current_mem, 992372);
  EXPECT_EQ(Add_Segment(), 0);
  EXPECT_EQ(Segment_Count(), 31);
}

TEST_F(Store, ExhaustionReportsTheLimit) {
  IPtr* old_top = stack.Top;
  IPtr* keep = Push_Slot();
  *keep = Nil;
  bool jumped = false;
  try {
    for (;;) *keep = New_List(New_String(std::string(200, 'y').c_str()), *keep);
  } catch (const Recovery&) {
    jumped = true;
  }
  ASSERT_TRUE(jumped);
  EXPECT_EQ(Captured(),
            "Data memory limit of 1000000 bytes exceeded\n"
            "or real memory exceeded\n"
            "See help under !memory to increase limit\n"
            "\n!Error: Allocated data memory exhausted\n");
  stack.Top = old_top;
  // After the jump the store is consistent and the garbage can be collected.
  Expect_Valid_Store();
  GC(8);
  Expect_Valid_Store();
}

TEST_F(Store, GcStatisticsTexts) {
  switches.gc_debug = 1;
  New_String("x");
  GC(8);
  const std::string& out = Captured();
  EXPECT_NE(out.find("bytes\t reclaimed = "), std::string::npos);
  EXPECT_NE(out.find("   in use = "), std::string::npos);
  EXPECT_NE(out.find("blocks reclaimed = "), std::string::npos);
  EXPECT_NE(out.find("overhead "), std::string::npos);
  EXPECT_NE(out.find("Free Block Count = "), std::string::npos);
  // Less than a segment was reclaimed? No: a fresh store frees almost everything.
  EXPECT_EQ(out.find("Added new segment"), std::string::npos);
}

// A long run hands out more than 2 GB: the byte counts of the statistics wrap around.
TEST_F(Store, StatisticsCountsWrapAroundPastTwoGigabytes) {
  store.wanted = store.got = INT32_MAX - 2;
  New_String("x");
  GC(8);
  EXPECT_LT(Val(store.wanted), 0);
  EXPECT_LT(Val(store.got), 0);
}

TEST_F(Store, AddsASegmentWhenLessThanOneSegmentIsReclaimed) {
  // Keep nearly all of the store alive, then collect; the limit leaves room for one more.
  store.max_mem = 6 * Seg_Charge;
  IPtr* old_top = stack.Top;
  IPtr* keep = Push_Slot();
  *keep = Nil;
  while (store.current_mem == 5 * Seg_Charge) {
    *keep = New_List(Nil, *keep);
  }
  EXPECT_EQ(Segment_Count(), 6);
  Expect_Valid_Store();
  stack.Top = old_top;
}

// A collection leaves free space as large as the live data, but takes at most half of
// what the limit leaves beyond it. Here about 160000 bytes are live at the first one.
TEST_F(Store, GrowsUntilTheFreeSpaceMatchesTheLiveData) {
  struct Row {
    int32_t limit;
    int segments;  // after the first collection
  } rows[] = {
      {100000000, 10},             // free space as large as the live data
      {8 * Seg_Charge, 7},         // half of the 96000 bytes beyond it
      {10 * Seg_Charge + 100, 8},  // half of 160000
  };
  for (const Row& r : rows) {
    Fresh_Interpreter();
    store.max_mem = r.limit;
    Slot_Frame frame;
    IPtr* keep = Push_Slot();
    *keep = Nil;
    while (store.current_mem == 5 * Seg_Charge) *keep = New_List(Nil, *keep);
    Expect_Valid_Store();
    EXPECT_EQ(Segment_Count(), r.segments) << r.limit;
    int32_t live = Segment_Count() * Seg_Space - Free_Space();
    // The block served after the collection (at most 20 bytes) counts on both sides.
    EXPECT_GE(Free_Space(), std::min(live, (r.limit - live) / 2) - 40) << r.limit;
  }
}

// The allocator's inline path (small blocks) takes the stretch the general path would and
// leaves the free lists and the statistics as it would: the same fragmented store, built
// twice, serves the same sequence of requests through each path.
TEST_F(Store, InlineAllocationTakesTheGeneralPathsStretches) {
  struct Row {
    int tag;
    int32_t len;
  } rows[] = {{Integer, 0}, {Real, 0}, {List, 0},   {Tree, 0},     {HTree, 0},
              {Tuple, 0},   {Iter, 0}, {Bignum, 3}, {Bignum, 20},  {String, 1},
              {String, 48}, {Sel, 0},  {Func, 0},   {Rational, 0}, {Label, 0}};
  auto run = [](const Row& r, bool general) {
    Fresh_Interpreter();
    // Pieces of many sizes between live blocks, then a collection.
    Slot_Frame frame;
    IPtr* keep = frame.Push(Nil);
    for (int i = 0; i < 4000; i++) {
      IPtr s = New_String(std::string(static_cast<size_t>(i * 7 % 61), 'x').c_str());
      if (i % 3 == 0) *keep = New_List(s, *keep);
    }
    GC(8);
    std::vector<int64_t> seen;
    for (int i = 0; i < 8000; i++) {
      store.poll_count = 0;
      IPtr p = general ? Any_Block(r.tag, r.len) : New_Block(r.tag, r.len);
      if (r.tag == Bignum) B(p)->bn.sign = B(p)->bn.length = 0;  // as New_Digits leaves it
      if (i % 2 == 0) *keep = New_List(p, *keep);
      seen.push_back(p);
    }
    seen.push_back(static_cast<int64_t>(store.Free_Map));
    for (IPtr head : store.Free_List) seen.push_back(head);
    seen.push_back(store.wanted);
    seen.push_back(store.got);
    seen.push_back(Free_Space());
    Expect_Valid_Store();
    return seen;
  };
  for (const Row& r : rows) EXPECT_EQ(run(r, false), run(r, true)) << "kind " << r.tag;
}

// While a large value is built, and while big strings are asked for amid pieces too small
// for them, the data marked over all collections stays proportional to what was
// allocated, not to its square.
TEST_F(Store, MarkingWorkIsProportionalToAllocation) {
  static int64_t marked;
  static int collections;
  struct Row {
    const char* build;  // what stays live, in two statements
    const char* run;    // the allocations measured, in one
  } rows[] = {
      {"t := []; l := 0;\n", "for i in [1 .. 100000] do t := t with i; end;\n"},
      {"l := []; for i in [1 .. 100000] do l := l with i; g := [i, i + 1]; end;\n",
       "for k in [1 .. 2000] do s := \"x\" * 2000 + \"x\" * 2000 + \"x\" * 2000; end;\n"},
  };
  for (const Row& r : rows) {
    Fresh_Interpreter();
    store.max_mem = 100000000;
    Feed_Lines({r.build, r.run});
    Execute_TAVRO_Line();
    Execute_TAVRO_Line();
    marked = collections = 0;
    hooks.collect = [](Store_Event e, int32_t in_use) {
      if (e == Store_Event::Collected) marked += in_use, collections++;
    };
    int64_t before = Val(store.got);
    Execute_TAVRO_Line();
    int64_t allocated = Val(store.got) - before;
    EXPECT_GT(collections, 3) << r.run;
    EXPECT_LT(marked, 2 * allocated) << r.run;
    Expect_Valid_Store();
  }
}

TEST_F(Store, LargeBlocksGetASegmentOfTheirOwn) {
  int32_t before = store.current_mem;
  IPtr* old_top = stack.Top;
  IPtr* keep = Push_Slot();
  std::string text(100000, 'z');
  *keep = New_String(text.c_str());
  EXPECT_EQ(Large_Count(), 1);
  EXPECT_GT(store.current_mem, before + 100000);
  GC(8);
  EXPECT_EQ(Large_Count(), 1);
  EXPECT_EQ(std::string(Str_Val(*keep)), text);
  stack.Top = old_top;
  GC(8);
  EXPECT_EQ(Large_Count(), 0);
  EXPECT_EQ(store.current_mem, before);
  Expect_Valid_Store();
}

// A dead large block's region keeps its pages for the next large block; the pages go back
// to the system only once the region has lain idle for a whole cycle.
TEST_F(Store, DeadLargeBlocksKeepTheirPagesUntilTheyLieIdle) {
  store.max_mem = 200000000;
  const size_t n = 40u << 20;
  IPtr p = New_String(std::string(n, 'z').c_str());
  const char* middle = arena + p + 4 + n / 2;
  GC(8);
  EXPECT_EQ(Large_Count(), 0);
  EXPECT_EQ(*middle, 'z');
  IPtr q = New_String(std::string(n, 'y').c_str());
  EXPECT_EQ(q, p);
  GC(8);
  EXPECT_EQ(*middle, 'y');
  GC(8);
  EXPECT_EQ(*middle, 0);
  Expect_Valid_Store();
}

// A long string rebuilt again and again: once the large blocks made since a collection
// pass the live data (and a few megabytes), the next large request collects first, so the
// dead ones are reused and the memory charged stays near the live data, not the limit.
TEST_F(Store, DeadLargeBlocksAreReusedBeforeTheyPileUp) {
  store.max_mem = 1000000000;
  IPtr* s = Push_Slot();
  *s = New_String(std::string(100000, 'a').c_str());
  IPtr* b = Push_Slot();
  *b = New_String("b");
  int32_t most = 0;
  for (int i = 0; i < 400; i++) {
    *s = mcStr_Concat(*s, *b);
    most = std::max(most, store.current_mem);
  }
  EXPECT_EQ(mcLen(*s), 100400);
  EXPECT_LT(most, 12000000) << "400 dead strings of 100 KB each would pass 40 MB";
  Expect_Valid_Store();
}

// The room segments took under the limit is given back to a large block as far as they
// are wholly free.
TEST_F(Store, WhollyFreeSegmentsMakeRoomForALargeBlock) {
  store.max_mem = 10000000;
  {
    Slot_Frame frame;
    IPtr* keep = Push_Slot();
    *keep = Nil;
    for (int i = 0; i < 250000; i++) *keep = New_List(Nil, *keep);
  }
  int before = Segment_Count();
  EXPECT_GT(store.current_mem, 5000000);
  IPtr p = New_String(std::string(6000000, 'w').c_str());
  EXPECT_EQ(Str_Val(p)[5999999], 'w');
  EXPECT_LT(Segment_Count(), before);
  EXPECT_LE(store.current_mem, store.max_mem);
  Expect_Valid_Store();
  New_Block(List, 0);  // small blocks find room again
  Expect_Valid_Store();
}

TEST_F(Store, SegmentSizedStringsAtTheBoundary) {
  // 31991 characters still fit in a segment; one more needs a large segment.
  New_String(std::string(31991, 'a').c_str());
  EXPECT_EQ(Large_Count(), 0);
  New_String(std::string(31992, 'a').c_str());
  EXPECT_EQ(Large_Count(), 1);
}

TEST_F(Store, LargeRequestsCountAgainstTheLimit) {
  bool jumped = false;
  try {
    New_String(std::string(2000000, 'q').c_str());
  } catch (const Recovery&) {
    jumped = true;
  }
  EXPECT_TRUE(jumped);
  EXPECT_NE(Captured().find("Allocated data memory exhausted"), std::string::npos);
  store.max_mem = 4000000;
  New_String(std::string(2000000, 'q').c_str());
  EXPECT_EQ(Large_Count(), 1);
}

TEST_F(Store, BignumsBeyondTheirCountKeepItWithTheirSegment) {
  int32_t before = store.current_mem;
  IPtr* old_top = stack.Top;
  IPtr* keep = Push_Slot();
  *keep = New_Block(Bignum, 40000);
  EXPECT_EQ(Large_Count(), 1);
  EXPECT_EQ(store.current_mem - before, 4 + Variant_Size(Bignum, 40000));
  EXPECT_GE(BN_Room(*keep), 40000);
  Set_BN_Len(*keep, 40000);
  EXPECT_EQ(B(*keep)->bn.length, -1);
  EXPECT_EQ(BN_Len(*keep), 40000);
  GC(8);
  EXPECT_EQ(BN_Len(*keep), 40000);
  Expect_Valid_Store();
  Set_BN_Len(*keep, 32767);
  EXPECT_EQ(B(*keep)->bn.length, 32767);
  stack.Top = old_top;
  bool jumped = false;
  try {
    New_Block(Bignum, 0x40000000);
  } catch (const Recovery&) {
    jumped = true;
  }
  EXPECT_TRUE(jumped);
  EXPECT_EQ(Captured(), "\n!Error: Internal object too large.\n");
}

// A stream whose closing is seen: the sweep must close it once its File block is dead.
FILE* Watched_Stream(bool* closed) {
  cookie_io_functions_t io = {};
  io.write = [](void*, const char*, size_t n) -> ssize_t { return static_cast<ssize_t>(n); };
  io.close = [](void* c) {
    *static_cast<bool*>(c) = true;
    return 0;
  };
  *closed = false;
  return fopencookie(closed, "w", io);
}

TEST_F(Store, UnreachableFilesAreClosed) {
  bool kept_closed, dropped_closed;
  IPtr* old_top = stack.Top;
  IPtr* keep = Push_Slot();
  *keep = New_File(Watched_Stream(&kept_closed), 'w');
  New_File(Watched_Stream(&dropped_closed), 'w');
  New_File(stdout, 'w');
  GC(8);
  EXPECT_FALSE(kept_closed);
  EXPECT_TRUE(dropped_closed);
  EXPECT_NE(Val(B(*keep)->file.file_value), 0);
  stack.Top = old_top;
  GC(8);
  EXPECT_TRUE(kept_closed);
  // Standard output is never closed.
  EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
}

// The allocator's heartbeat goes to the driver's hook: a poll every 302 allocations, and
// a call at the very next allocation once an interrupt is pending.
TEST_F(Store, TheHookPollsEvery302AllocationsAndSeesAPendingInterrupt) {
  static int n;
  static std::vector<std::pair<int, bool>> calls;
  calls.clear();
  hooks.alloc = [](bool poll) { calls.emplace_back(n, poll); };
  for (n = 1; n <= 3 * 302; n++) New_Block(List, 0);
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& c : calls) EXPECT_TRUE(c.second);
  EXPECT_LE(calls[0].first, 302);
  EXPECT_EQ(calls[1].first - calls[0].first, 302);
  EXPECT_EQ(calls[2].first - calls[1].first, 302);
  int last_poll = calls[2].first;
  calls.clear();
  interrupt_state.BreakOutOfProcessing = Break_Interrupt;
  New_Block(List, 0);  // allocation 907
  interrupt_state.BreakOutOfProcessing = Break_None;
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].second, n - last_poll == 302);
}

// A reference into the middle of a block, at a free block or at a block of the wrong kind
// is caught, in small and in large blocks alike.
TEST_F(Store, TheVerifierCatchesBrokenReferences) {
  IPtr* old_top = stack.Top;
  IPtr* head = Push_Slot();
  IPtr* big = Push_Slot();
  IPtr* binding = Push_Slot();
  *binding = New_Block(Assoc, 0);
  *head = New_List(New_Integer(1), Nil);
  B(*head)->list.next = New_List(New_Integer(2), Nil);
  *big = New_Block(Tuple_Array, 9000);
  for (int i = 0; i < 2000; i++) New_String("garbage");
  GC(8);
  Expect_Valid_Store();
  IPtr free_block = First_Free();
  ASSERT_NE(free_block, Nil);
  IPtr cell = B(*head)->list.next;
  IPtr number = B(cell)->list.info;
  // The fields are packed: they are written through their offsets.
  char* in_head = arena + *head + sizeof(Block_Head) + offsetof(List_Block, next);
  char* in_big = arena + *big + sizeof(Block_Head) + offsetof(Array_Block, data) + 4 * 8999;
  const std::string list = "List at " + std::to_string(*head) + ": next refers to ";
  const std::string array = "Tuple_Array at " + std::to_string(*big) + ": data refers to ";
  struct Row {
    char* field;
    IPtr target;
    std::string why;
  } rows[] = {
      {in_head, cell + 2, list + "no block start"},
      {in_head, free_block, list + "a free block"},
      {in_head, number, list + "Integer"},
      {in_head, *big + 4, list + "no block start"},
      {in_big, cell + 4, array + "no block start"},
      {in_big, free_block, array + "a free block"},
      {in_big, *binding, array + "Assoc"},
  };
  for (const Row& r : rows) {
    IPtr saved;
    memcpy(&saved, r.field, sizeof saved);
    memcpy(r.field, &r.target, sizeof r.target);
    const char* why = nullptr;
    EXPECT_FALSE(Verify_Store(&why));
    EXPECT_EQ(std::string(why ? why : "").rfind(r.why, 0), 0u) << why;
    memcpy(r.field, &saved, sizeof saved);
  }
  Expect_Valid_Store();
  stack.Top = old_top;
}

// Far from the memory limit the allocator collects by generations: blocks that survived a
// collection keep their marks (old) and a young collection frees only what is new.
class Generations : public Store {
 protected:
  void SetUp() override {
    Store::SetUp();
    store.max_mem = 200000000;
  }
  IPtr* const base = stack.Top;
  void TearDown() override { stack.Top = base; }
  static bool Old(IPtr p) { return (B(p)->header.mark & Mark_Live) != 0; }
  // Whether p starts a block in use (a freed one lies inside a free stretch).
  static bool In_Use(IPtr p) {
    for (IPtr seg = store.Store; seg; seg = Next_Seg(seg))
      for (IPtr q = List_Space(seg), end = q + Seg_Space; q < end; q += B(q)->header.size)
        if (q == p) return Kind(q) != Free;
    return false;
  }
  // A young collection, and that it was one.
  static void Young() {
    uint64_t young = collector.young_passes;
    Collect(8, true);
    ASSERT_EQ(collector.young_passes, young + 1);
  }
};

TEST_F(Generations, AYoungCollectionFreesNewGarbageAndKeepsOldBlocks) {
  IPtr* keep = Push_Slot();
  *keep = New_List(New_Integer(1), Nil);
  IPtr cell = *keep;
  Young();  // everything is new: the list survives and is old now
  EXPECT_TRUE(Old(cell));
  *keep = Nil;  // dead, but old
  IPtr junk = New_List(New_Integer(2), Nil);
  Young();
  EXPECT_FALSE(In_Use(junk));
  EXPECT_TRUE(In_Use(cell));  // not looked at again
  Expect_Valid_Store();
  GC(8);  // a full collection marks everything again
  EXPECT_FALSE(In_Use(cell));
  Expect_Valid_Store();
}

TEST_F(Generations, ABarrierKeepsANewBlockStoredIntoAnOldOne) {
  IPtr* keep = Push_Slot();
  *keep = New_List(OM, Nil);
  IPtr* binding = Push_Slot();
  *binding = New_Block(Assoc, 0);
  Young();
  ASSERT_TRUE(Old(*keep) && Old(*binding));
  IPtr number = New_Integer(7);
  Write_Barrier(*keep);
  B(*keep)->list.info = number;
  // A binding is always scanned again: it needs no barrier.
  IPtr text = New_String("bound");
  B(*binding)->assoc.var_value = text;
  Expect_Valid_Store();
  Young();
  EXPECT_EQ(B(*keep)->list.info, number);
  EXPECT_EQ(Kind(number), Integer);
  EXPECT_EQ(Int_Val(number), 7);
  EXPECT_EQ(Kind(text), String);
  EXPECT_FALSE(B(*keep)->header.mark & Mark_Remembered);  // the set is emptied
  Expect_Valid_Store();
}

TEST_F(Generations, TheVerifierCatchesAMissedBarrier) {
  IPtr* keep = Push_Slot();
  *keep = New_Block(Tuple_Array, 3);
  Young();
  IPtr number = New_Integer(5);
  B(*keep)->array.data[2] = number;  // no barrier
  const char* why = nullptr;
  EXPECT_FALSE(Check_Generations(&why));
  const std::string expected =
      "old block refers to a new one (a write barrier missed): Tuple_Array at " +
      std::to_string(*keep) + ": data refers to Integer";
  EXPECT_EQ(std::string(why ? why : ""), expected + " at " + std::to_string(number));
  EXPECT_FALSE(Verify_Store(&why));
  Write_Barrier(*keep);
  EXPECT_TRUE(Check_Generations(&why)) << why;
}

TEST_F(Generations, FullCollectionsComeWithGrowthAndNearTheLimit) {
  IPtr* keep = Push_Slot();
  *keep = Nil;
  uint64_t full = collector.full_passes;
  // Old data growing past twice what the last full collection left brings a full one.
  for (int round = 0; round < 40 && collector.full_passes == full; round++) {
    for (int i = 0; i < 5000; i++) *keep = New_List(New_Integer(i), *keep);
    Collect(8, true);
  }
  EXPECT_GT(collector.full_passes, full);
  EXPECT_GT(collector.young_passes, 1u);
  // Under a limit not far above the store, every collection is full.
  store.max_mem = store.current_mem + 4 * Seg_Charge;
  full = collector.full_passes;
  uint64_t young = collector.young_passes;
  Collect(8, true);
  EXPECT_EQ(collector.full_passes, full + 1);
  EXPECT_EQ(collector.young_passes, young);
  Expect_Valid_Store();
}

TEST_F(Store, SizesFollowTheSizeTable) {
  struct Row {
    int kind;
    int32_t n;
    int32_t v;
  } rows[] = {
      {Atom, 0, 2},      {Integer, 0, 2},  {Bignum, 3, 12},     {Real, 0, 8},   {String, 5, 10},
      {String, 6, 12},   {Tuple, 0, 12},   {Code, 20, 30},      {Join, 0, 4},   {Func, 0, 20},
      {Assoc, 0, 6},     {Iter, 0, 16},    {Sel, 0, 14},        {Tree, 0, 14},  {HTree, 0, 16},
      {AST, 0, 14},      {List, 0, 8},     {Set_Array, 3, 18},  {Label, 0, 4},  {File, 0, 8},
      {Boolean, 0, 2},   {Rational, 0, 8}, {Set, 0, 8},         {Ref, 0, 8},    {Predef, 0, 12},
      {Push_Label, 0, 8}, {Push_Const, 0, 8}, {Source, 0, 8},   {Tuple_Array, 2, 14},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Variant_Size(r.kind, r.n), r.v) << "kind " << r.kind;
    IPtr p = New_Block(r.kind, r.n);
    int32_t need = 4 + std::max(r.v, 4);
    EXPECT_GE(Block_Bytes(p), need);
    EXPECT_LE(Block_Bytes(p), need + 12);
  }
}

}  // namespace
