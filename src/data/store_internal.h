// SPDX-License-Identifier: GPL-3.0-or-later
// What the store's own files share and no other file includes: the arena's layout, the
// large segments, the free-list primitives, and each store file's record of state.
// Invariants: every segment's blocks lie back to back and their sizes add up to
// Seg_Space; a block larger than a segment lives alone in a large segment of its own,
// listed in arena_state.large by offset; a free stretch is on the list of its size class.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "store.h"

// Address space: the arena is reserved once and carved in order; released large
// segments go back to a pool of regions that later segments reuse.
constexpr uint64_t Arena_Reserve = 0xFFF00000ull;
// The web build's arena: half of WebAssembly's 2 GiB, the rest for the program.
constexpr uint64_t Web_Arena_Reserve = 1ull << 30;
constexpr uint32_t Seg_Stride = 32016;  // a segment's bytes, rounded for alignment
constexpr uint32_t Seg_Header = 12;     // Next_Seg and seg_dummy before List_Space
// Pooled regions keep their pages until more than this lies idle for a collection cycle.
constexpr uint64_t Pool_Keep = 32u << 20;

struct Large_Seg {
  IPtr block;
  uint32_t bytes;  // charged and reserved
  int32_t count;   // digits in use of a Bignum too long for its 16-bit count
  bool old = false;  // it survived a collection
};

// The reserved address space (arena.cpp).
struct Arena_State {
  uint64_t arena_size = 0;  // bytes reserved
  uint32_t arena_brk = 0;
  std::map<IPtr, uint32_t> free_regions;  // offset -> bytes
  uint64_t pooled = 0;                    // bytes in free_regions
  uint64_t pooled_clean = 0;     // of those, given back (an estimate never above the truth)
  std::vector<Large_Seg> large;  // kept sorted by block offset
};
extern Arena_State arena_state;

// Serial numbers of atoms past 16 bits, by block: the block holds Wide_Atom instead, so
// that its size stays the one charged.
constexpr C_Int Wide_Atom = -1;

// The allocator's own state beside the store record (heap.cpp).
// Bytes of large blocks made since the last collection: past the live data a collection
// left (and at least Large_Budget), the next large request collects first, so that dead
// large blocks are reused instead of piling up, at a collection work in proportion.
constexpr int64_t Large_Budget = 4 << 20;
struct Heap_State {
  int32_t stress_count = 0;  // allocations since the last forced collection
  int64_t large_made = 0;    // bytes of large blocks since the last collection
  int64_t live = 0;          // bytes in use after the last collection, large blocks included
  std::unordered_map<IPtr, int32_t> wide_atoms;
};
extern Heap_State heap_state;

// The collector's (collector.cpp).
struct Young_Space {
  IPtr at;
  int32_t bytes;
};
struct Collector_State {
  // The marking stack: a block is marked when it is pushed, so each is pushed once.
  IPtr* mark_stack = nullptr;
  size_t mark_cap = 0, mark_sp = 0;
  // The stack could not grow: a block was marked but not pushed, its children not yet.
  bool mark_overflow = false;
  size_t mark_most = SIZE_MAX;  // the stack grows no further (tests lower it)
  // The free bytes the last collection left (store.handed_out counts what was used of them).
  int64_t left_free = 0;
  // The roots that higher layers' records hold.
  Store_Roots roots;
  // Generations (sticky marks, see collector.cpp).
  std::vector<IPtr> remembered;  // old blocks changed since the last collection
  std::vector<IPtr> scanned;     // old blocks of the Always_Scanned kinds
  // The free stretches the last collection left and those added since: new blocks lie
  // only there, so a young collection sweeps only these.
  std::vector<Young_Space> young;
  int64_t old_seg = 0;      // bytes of old blocks in segments
  int64_t old_bytes = 0;    // and with the large ones
  int64_t old_at_full = 0;  // and after the last full collection
  bool any_old =
      false;  // blocks kept their marks (the last full collection was not near the limit)
  bool old_files = false;  // an open file's block became old in the last young collection
  uint64_t young_passes = 0, full_passes = 0, forced_passes = 0;
};
extern Collector_State collector;

// The text pool's (texts.cpp): texts of syntax-tree leaves, slot 0 unused.
struct Text_Pool {
  std::vector<std::string> texts = std::vector<std::string>(1);
  std::vector<int32_t> unused_texts;
};
extern Text_Pool text_pool;

// arena.cpp: regions, large segments, the constants.
inline IPtr& Next_Seg(IPtr seg) { return *reinterpret_cast<IPtr*>(arena + seg); }
inline IPtr List_Space(IPtr seg) { return seg + Seg_Header; }
inline uint32_t Round16(uint32_t n) { return (n + 15u) & ~15u; }
void Reserve_Arena();
// Forgets every region and large segment (a second start-up).
void Reset_Arena();
void Init_Constants();
IPtr Take_Region(uint32_t bytes);
void Give_Region(IPtr at, uint32_t bytes);
// Gives back the pages of the regions that lay idle since the last collection.
void Trim_Idle_Regions();
// A block with a segment of its own; 0 when the limit or the address space refuses it.
IPtr Add_Large(int32_t needed);

// heap.cpp: segments and the exhaustion report.
// Gives back wholly free segments until need bytes are no longer charged.
void Release_Free_Segments(int64_t need);
// The store is full: the reserve is handed out for the statements after the report (the
// segment outside the limit the first time, the blocks held since then later).
void Use_Reserve();
// After a collection that left free bytes: once the store has room again, the reserve is
// held anew (blocks within the store), so that every exhaustion recovers as the first.
void Hold_Reserve(int64_t free);
[[noreturn]] void Exhausted();
// No segment can be added: the reserve goes out, then the exhaustion report.
[[noreturn]] void Out_Of_Room();

// collector.cpp.
// A collection, of the young blocks only unless full is asked or due; a forced one (stress
// testing) skips the decision to grow.
void Collect(int32_t needed, bool decide, bool full = false);
// Free space made outside a collection (a new segment, the reserve given out): new blocks
// will lie there.
inline void Add_Young(IPtr at, int32_t bytes) { collector.young.push_back({at, bytes}); }
// Segments given back: their stretches are no longer the store's (seg sorted).
void Forget_Young_In(const std::vector<IPtr>& segs);
// Every block young again and nothing remembered (a fresh store).
void Reset_Generations();
// A line of the collector's statistics (or of the exhaustion report) on the console.
void Print_Stat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Makes f a free stretch of size bytes, at the front of its class.
inline void Free_Push(IPtr f, int32_t size) {
  Block* b = B(f);
  b->header.kind = Free;
  b->header.mark = 0;
  b->header.size = static_cast<int16_t>(size);
  int c = Free_Class(size);
  b->free.next_free = store.Free_List[c];
  store.Free_List[c] = f;
  store.Free_Map |= uint64_t(1) << c;
}

// Takes f off the list of class c; prev is the stretch before it, Nil when f is the first.
inline void Free_Unlink(int c, IPtr prev, IPtr f) {
  IPtr next = B(f)->free.next_free;
  if (prev != Nil) B(prev)->free.next_free = next;
  else if ((store.Free_List[c] = next) == Nil) store.Free_Map &= ~(uint64_t(1) << c);
}

inline void Free_Clear() {
  for (IPtr& l : store.Free_List) l = Nil;
  store.Free_Map = 0;
}

// The heap verifier's (verify.cpp): block starts in [0, arena_brk), one bit per 2 bytes,
// and the text of the last failure.
struct Start_Map {
  std::vector<uint64_t> bits;
  void Reset(uint32_t end) { bits.assign(end / 128 + 1, 0); }
  void Set(IPtr p) { bits[p / 128] |= uint64_t(1) << (p / 2 % 64); }
  bool Has(IPtr p) const {
    return (p & 1) == 0 && p / 128 < bits.size() && (bits[p / 128] >> (p / 2 % 64) & 1);
  }
};
// Old blocks that are neither remembered nor always scanned refer only to old blocks, the
// remembered set and the scanned list are what the marks say (verify.cpp).
bool Check_Generations(const char** why);
struct Verifier_State {
  Start_Map live;  // blocks that are not free
  std::string verify_why;
};
extern Verifier_State verifier;
