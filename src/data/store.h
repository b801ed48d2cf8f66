// SPDX-License-Identifier: GPL-3.0-or-later
// The store's interface: the memory limit and its accounting, block allocation (the free
// lists' inline fast path, the heartbeat), the collector's entry points, block sizes, the
// operand stack's slots and the text pool. It knows blocks by kind and layout only: the
// value constructors are built on it (manager.h) and it calls none of them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "../common/block.h"
#include "../common/errors.h"
#include "../common/hooks.h"
#include "../common/interrupt.h"
#include "../common/stack.h"

// Store accounting (bytes).
constexpr int32_t Seg_Space = 32000;      // bytes a segment's blocks tile
constexpr int32_t Seg_Charge = 32012;     // what a segment costs against max_mem
constexpr int32_t Reserve_Text = 1990;    // characters of each block of the held reserve
constexpr int32_t Default_Mem = 1000000;  // max_mem at start-up
// The free list is kept by size class, so that a request finds a stretch that fits without
// passing the small pieces a large heap collects: one list for each size below 64 bytes,
// then four for each power of two (a quarter of it each); Free_Map has the bit of each
// class whose list is not empty.
constexpr int Exact_Classes = 28;
constexpr int Free_Classes = 64;
constexpr int Free_Class(int32_t size) {
  if (size < 64) return (size - 8) >> 1;
  int k = 31 - __builtin_clz(static_cast<uint32_t>(size));
  return Exact_Classes + 4 * (k - 6) + ((size >> (k - 2)) & 3);
}
static_assert(Free_Class(62) == Exact_Classes - 1 && Free_Class(64) == Exact_Classes);
static_assert(Free_Class(Seg_Space) == Free_Classes - 1);

// The store's state: the limit and its accounting, the segment chain and the free list.
struct Store_State {
  int32_t max_mem = Default_Mem;
  int32_t current_mem = 0;
  int32_t wanted = 0;  // bytes asked for and handed out, for the statistics
  int32_t got = 0;
  IPtr Store = 0;                     // the first segment
  IPtr Free_List[Free_Classes] = {};  // Nil-terminated; Init_Store empties them
  uint64_t Free_Map = 0;
  int32_t next_atom = 1;      // the number of the next atom made
  int32_t def_orig = 1;       // the origin of new tuples
  int32_t gc_stress = 0;      // TAVRO_GC_STRESS: collect every N allocations
  int64_t fail_alloc = 0;     // TAVRO_FAIL_ALLOC=N[,M]: the Nth allocation reports exhaustion
  int64_t fail_again = 0;     // and then the Mth
  int64_t allocations = 0;    // allocations since the first statement, for TAVRO_FAIL_ALLOC
  bool counting = false;      // the driver has started: start-up allocations are not counted
  int32_t walk_steps = 0;     // steps of walks that allocate nothing, since their last poll
  uint64_t collections = 0;   // and fresh starts: what is remembered of blocks lasts till the next
  bool reserve_used = false;  // the segment outside the limit is linked (see GC)
  // The reserve held since, within the store: strings that the next exhaustion frees.
  IPtr reserve_blocks[8] = {Nil, Nil, Nil, Nil, Nil, Nil, Nil, Nil};
  int32_t poll_count = 0;     // allocations since the host's last poll
  int64_t handed_out = 0;     // bytes handed out of segments since the last collection
  int64_t ceiling = 0;        // the most a host allows the limit to be (0: what the arena holds)
};
extern Store_State store;

// A new memory limit of n bytes, at most what 32 bits count; one not above the memory in
// use leaves the limit as it was.
inline void Set_Memory_Limit(long n) {
  if (n > store.current_mem) store.max_mem = static_cast<int32_t>(n > INT32_MAX ? INT32_MAX : n);
}
// The most the limit may be raised to, set by a host (a class's share of a machine); a
// limit above it is lowered to it.
inline void Set_Memory_Ceiling(int64_t n) {
  store.ceiling = n > 0 ? n : 0;
  if (store.ceiling > 0 && store.max_mem > store.ceiling)
    store.max_mem = static_cast<int32_t>(std::min<int64_t>(store.ceiling, INT32_MAX));
}
// Start-up is over: allocations from here on count for TAVRO_FAIL_ALLOC.
inline void Count_Allocations() { store.counting = true; }
// The origin of the tuples made from now on.
inline void Set_Default_Origin(int32_t origin) { store.def_orig = origin; }

// References into the store that records of higher layers hold (the machine's, the
// parser's), registered by the driver at start-up with their owners' addresses: the
// collector marks them (source_list excepted: statement sources are reached from the code
// that holds them) and a fresh store sets them to Nil (code excepted: the driver sets the
// program counter). Unregistered ones (the store used alone) are null.
struct Store_Roots {
  IPtr* code = nullptr;         // the code being executed
  IPtr* new_code = nullptr;     // the code being built
  IPtr* live_ast = nullptr;     // live syntax trees, newest first (every AST block made)
  IPtr* last_line = nullptr;    // the source line of the running statement
  IPtr* func_list = nullptr;    // function sources being captured
  IPtr* source_list = nullptr;  // statement sources being captured
};
void Register_Roots(const Store_Roots& roots);

// What the store asks of the driver (the host's poll, the interrupt, the still-running
// box) goes through hooks.alloc and hooks.collect (common/hooks.h).

void Init_Store();
int Add_Segment();

// Variant sizes of the kinds whose size does not depend on the element count; 0 for the
// others and for tags that cannot be allocated.
inline constexpr auto Fixed_Size = [] {
  std::array<int8_t, Max_Kind + 1> sizes{};
#define TAVRO_FIXED_SIZE(code, name, variant, size) sizes[code] = size;
  TAVRO_BLOCK_KINDS(TAVRO_FIXED_SIZE)
#undef TAVRO_FIXED_SIZE
  return sizes;
}();

// Fills in the variant of a fresh block whose start needs nothing but constants; false for
// the kinds that need more (atoms, syntax trees, code, arrays).
[[gnu::always_inline]] inline bool Init_Simple(Block* b, int tag) {
  switch (tag) {
    case Boolean:
    case Integer:
    case Bignum:
    case Real: break;
    case String:
      b->str.id_watched = 0;
      b->str.string_value[0] = 0;
      break;
    case Rational: b->rat.numV = b->rat.denV = OM; break;
    case Set:
      b->set.id_watched = 0;
      b->set.set_value = Nil;
      b->set.set_hash = 0;
      break;
    case Tuple:
      b->tuple.id_watched = 0;
      b->tuple.tuple_value = Nil;
      b->tuple.tuple_hash = 0;
      break;
    case Join: b->join.cnext = Nil; break;
    case Push_Label:
    case Push_Const:
    case Source: b->f.cnext = b->f.Fcdata = Nil; break;
    case Func:
      b->close.id_watched = 0;
      b->close.cl_code = b->close.cl_env = b->close.cl_override = b->close.cl_src = Nil;
      break;
    case Assoc: b->assoc.var_value = OM; break;
    case Predef: b->pd.id_watched = 0; break;
    case Label: b->lab.lab_value = Nil; break;
    case Iter:
      b->iter.i_LHS = b->iter.i_Values = OM;
      b->iter.i_Rest = Nil;
      break;
    case Ref: b->ref.var_assoc = b->ref.sel_list = Nil; break;
    case Sel:
      b->sel.at_index = b->sel.to_index = OM;
      b->sel.sel_next = Nil;
      break;
    case List: b->list.info = b->list.next = Nil; break;
    case Tree:
      b->tree.tleft = b->tree.tright = OM;
      b->tree.len = 0;
      b->tree.hgt = 0;
      break;
    case HTree:
      b->htree.htleft = b->htree.htright = OM;
      b->htree.hmax = 0;
      b->htree.hlen = 0;
      b->htree.hhgt = 0;
      break;
    case File:
      b->file.file_value = 0;
      b->file.file_eof = 0;
      b->file.file_last = 0;
      break;
    default: return false;
  }
  return true;
}

// The allocator's general path: every kind and size, the host's poll, the interrupt,
// forced collections and injected failures.
IPtr Any_Block(int tag, int32_t len);

// A fresh block. The common case is served inline: a small block (of a free class of its
// own size: a fixed-size kind, a short bignum or string) from the head of a free list,
// while no poll, interrupt, forced collection or injected failure is due; it takes the
// stretch the general path would.
[[gnu::always_inline]] inline IPtr New_Block(int tag, int32_t len) {
  unsigned t = static_cast<unsigned>(tag);
  int32_t v;
  if (t == Bignum) v = len >= 0 && len <= 20 ? 2 * len + 6 : 0;
  else if (t == String) v = len >= 0 && len <= 48 ? (len + 6) & ~1 : 0;
  else v = t <= Max_Kind && t != Atom && t != AST ? Fixed_Size[t] : 0;
  if (v == 0 || store.poll_count > 300 || interrupt_state.BreakOutOfProcessing ||
      ((store.gc_stress > 0) | (store.fail_alloc != 0))) [[unlikely]]
    return Any_Block(tag, len);
  int32_t needed = 4 + std::max(v, 4);
  static_assert(4 + 20 < 64 && 4 + 2 * 20 + 6 < 64 && 4 + 54 < 64,
                "small sizes have exact classes");
  int c = Free_Class(needed);
  uint64_t here = store.Free_Map >> c;
  if (!here) [[unlikely]]
    return Any_Block(tag, len);
  store.poll_count++;
  c += __builtin_ctzll(here);
  IPtr f = store.Free_List[c];
  Block* fb = B(f);
  int32_t size = fb->header.size;
  IPtr p = f;
  // As the general path: split from the end, a piece of 12 bytes or less left on.
  if (size > needed + 12) {
    int32_t rest = size - needed;
    fb->header.size = static_cast<int16_t>(rest);
    p = f + static_cast<IPtr>(rest);
    B(p)->header.size = static_cast<int16_t>(needed);
    int rc = Free_Class(rest);
    if (rc != c) {
      if ((store.Free_List[c] = fb->free.next_free) == Nil) store.Free_Map &= ~(uint64_t(1) << c);
      fb->free.next_free = store.Free_List[rc];
      store.Free_List[rc] = f;
      store.Free_Map |= uint64_t(1) << rc;
    }
    size = needed;
  } else if ((store.Free_List[c] = fb->free.next_free) == Nil) {
    store.Free_Map &= ~(uint64_t(1) << c);
  }
  // The statistics' byte counts wrap around past 2 GB.
  store.wanted =
      static_cast<int32_t>(static_cast<uint32_t>(store.wanted) + static_cast<uint32_t>(v));
  store.got = static_cast<int32_t>(static_cast<uint32_t>(store.got) + static_cast<uint32_t>(size));
  store.handed_out += size;
  Block* b = B(p);
  b->header.kind = static_cast<int8_t>(tag);
  b->header.mark = 0;
  Init_Simple(b, tag);
  return p;
}
// The interrupt poll, written once: with host, the host's poll (its message queue, the
// Interrupt command); then a pending interrupt ends the computation. Both go through the
// driver (hooks.alloc), which calls on_int. It is reached from three places only:
// - the heartbeat of every allocation, which polls the host at every 302nd;
// - the machine's branches and calls: where decoded code takes a step that stands in for
//   an allocation, it beats the heartbeat instead, so a loop that no longer allocates
//   still polls;
// - walks that allocate nothing (equality, hashing, membership, printing, sorting), which
//   count their steps and poll the host every 4096 (Walk_Step), and the own arithmetic's
//   passes over long numbers, each counted by its length (Walk_Steps).
inline void Interrupt_Poll(bool host) {
  if (host || interrupt_state.BreakOutOfProcessing) hooks.alloc(host);
}
void Heartbeat();
void Walk_Poll();
inline void Walk_Step() {
  if (++store.walk_steps >= 4096) [[unlikely]]
    Walk_Poll();
}
// A step worth n plain ones: a pass of the own arithmetic over a long number, which
// allocates nothing (without GMP such passes can take seconds).
inline void Walk_Steps(int32_t n) {
  store.walk_steps += n;
  if (store.walk_steps >= 4096) [[unlikely]]
    Walk_Poll();
}
// A full collection (marks everything again, sweeps every segment). The allocator itself
// collects by generations: see Write_Barrier.
void GC(int32_t needed);

// The write barrier. The collector keeps the marks of the blocks that survive a collection
// (old blocks); the next collection marks from the roots only what is new and sweeps only
// the space handed out since, so an old block must refer only to old blocks unless the
// collector knows it changed. Whoever stores a reference to a block into a field of an
// existing block b calls Write_Barrier(b), before or after the store but with no call that
// may allocate between the two. Not needed:
// - when b was made with no call that may allocate since (it is new, the collector walks it);
// - when the stored reference is a constant (OM, Nil, NilT, NilHT, ITRUE, ...);
// - when b is of a kind the collector always scans again (Always_Scanned: bindings,
//   closures and return records, iterators, references and selectors, code, syntax trees).
// A missed barrier is found by the heap verifier (after every statement in checked builds,
// and under TAVRO_GC_STRESS within eight forced collections): "old block refers to a new
// one"; see docs/design.md, the store's collector.
void Remember_Block(IPtr b);
[[gnu::always_inline]] inline void Write_Barrier(IPtr b) {
  if ((B(b)->header.mark & (Mark_Live | Mark_Remembered)) == Mark_Live) [[unlikely]]
    Remember_Block(b);
}
// The kinds the collector scans at every collection while they are old: their fields are
// stored into from too many places (the machine's bindings and records) to need barriers.
constexpr uint32_t Always_Scanned = 1u << Assoc | 1u << Func | 1u << Iter | 1u << Ref | 1u << Sel |
                                    1u << Label | 1u << Code | 1u << Join | 1u << Push_Label |
                                    1u << Push_Const | 1u << Source | 1u << AST;
// The exhaustion report, also for the helper stacks of walks that live outside the store.
[[noreturn]] void Memory_Exhausted();
void Mark_All(IPtr p);
// An atom's serial number; those past 16 bits are kept beside the store.
int32_t Atom_Serial(IPtr p);

// Entries of a Set_Array or Tuple_Array. An array too long for its 16-bit count lives in a
// large block of its own and holds -1 there; its length then follows from its size.
int32_t Array_Len(IPtr p);

// Digits in use of a Bignum. A count too large for the 16-bit field is kept with the block's
// own segment (such a bignum is always a large block), and the field holds -1.
int32_t Large_BN_Len(IPtr p);
inline int32_t BN_Len(IPtr p) {
  C_Int n = B(p)->bn.length;
  return n >= 0 ? n : Large_BN_Len(p);
}
void Set_Large_BN_Len(IPtr p, int32_t n);
inline void Set_BN_Len(IPtr p, int32_t n) {
  if (n <= 32767) B(p)->bn.length = static_cast<C_Int>(n);
  else Set_Large_BN_Len(p, n);
}
// The digits a Bignum block has room for.
int32_t BN_Room(IPtr p);

// Bytes a block occupies (its header size, or the size of its own segment when large).
int32_t Block_Bytes(IPtr p);
// The variant size charged for a request, and whether the request can be described at all.
int32_t Variant_Size(int tag, int32_t len);

// Temporary slots on the operand stack (the Old_Top discipline). Every push is checked
// against the end of the stack; running past it is the "Stack Overflow" report.
[[noreturn]] void Stack_Overflow();
inline void Push(IPtr v) {
  if (stack.Top >= stack.AStack + AStack_Size - 1) [[unlikely]]
    Stack_Overflow();
  *++stack.Top = v;
}
inline IPtr* Push_Slot() {
  Push(OM);
  return stack.Top;
}
// Saves Top and gives it back on every exit, the recovery throw included.
struct Slot_Frame {
  IPtr* const base = stack.Top;
  Slot_Frame() = default;
  ~Slot_Frame() { stack.Top = base; }
  Slot_Frame(const Slot_Frame&) = delete;
  Slot_Frame& operator=(const Slot_Frame&) = delete;
  // A new slot of the frame holding v.
  IPtr* Push(IPtr v = OM) {
    ::Push(v);
    return stack.Top;
  }
};
inline int mcIsEmpty() { return stack.Top == stack.AStack; }
void mcMkEmpty();

// Texts owned by syntax-tree leaves; the sweep releases those of dead leaves.
int32_t Text_Save(const char* s);
const char* Text_Get(int32_t index);
void Text_Release(int32_t index);

// The free stretches: their bytes, and their number in *blocks when asked.
int32_t Free_Space(int32_t* blocks = nullptr);
// Some free block (the first of the smallest class), Nil when there is none.
IPtr First_Free();

// Records kept beside the store for single blocks marked Mark_Side: the indexes of long
// bins, owned by the hash trees (mc_htree.cpp). The sweep releases the record of each dead
// block, a fresh start all of them; the verifier checks them against the blocks.
void Release_Side_Record(IPtr p);
void Clear_Side_Records();
size_t Side_Record_Count();
bool Check_Side_Records(const char** why);

// Heap verification for tests and the debug build: checks tiling and the free list.
bool Verify_Store(const char** why);
// Number of segments in the chain (tests and statistics).
int Segment_Count();
int Large_Count();
// The largest memory limit the reserved address space can serve.
int64_t Store_Reach();
