// SPDX-License-Identifier: GPL-3.0-or-later
// The heap: the store record, segments tiled by blocks, the free lists by size class,
// the general allocation path (Any_Block) with its heartbeat, forced collections and
// injected failures, atoms' serial numbers, the exhaustion report and the store's start-up.
// Invariants: a stretch is split from its end, so that it stays where it is on its list
// while it stays in its class; a piece of 12 bytes or less is never split off; a request
// larger than Seg_Space gets a large segment of its own.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/hooks.h"
#include "../common/interrupt.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "mp.h"
#include "store_internal.h"
#include "symbol.h"

Store_State store;
Heap_State heap_state;

// ---------------------------------------------------------------------------------------
// The free lists

namespace {

struct Fit {
  int c;      // the class
  IPtr prev;  // the stretch before it on the list, or Nil
  IPtr f;
};

// A stretch for a request of needed bytes: each stretch of a class above the request's
// own fits, so only that one class is searched, and only far when nothing above is free.
bool Find_Free(int32_t needed, Fit& fit) {
  int c = Free_Class(needed);
  if (c >= Exact_Classes) {
    // Sizes differ within the class: a few are tried first.
    IPtr prev = Nil, f = store.Free_List[c];
    for (int tries = 0; f != Nil && tries < 4; tries++, prev = f, f = B(f)->free.next_free) {
      if (B(f)->header.size >= needed) {
        fit = {c, prev, f};
        return true;
      }
    }
    uint64_t above = c + 1 < Free_Classes ? store.Free_Map >> (c + 1) : 0;
    if (!above) {
      for (; f != Nil; prev = f, f = B(f)->free.next_free) {
        if (B(f)->header.size >= needed) {
          fit = {c, prev, f};
          return true;
        }
      }
      return false;
    }
    c += 1 + __builtin_ctzll(above);
  } else {
    uint64_t here = store.Free_Map >> c;
    if (!here) return false;
    c += __builtin_ctzll(here);
  }
  fit = {c, Nil, store.Free_List[c]};
  return true;
}

}  // namespace

// Gives back wholly free segments until need bytes are no longer charged: the room that
// the growth rule took in advance, wanted now by a large block under the limit.
static bool Wholly_Free(IPtr seg) {
  const Block* b = B(List_Space(seg));
  return b->header.kind == Free && b->header.size == Seg_Space;
}

void Release_Free_Segments(int64_t need) {
  std::vector<IPtr> gone;
  IPtr prev = 0;
  for (IPtr seg = store.Store; seg && need > 0;) {
    IPtr next = Next_Seg(seg);
    if (Wholly_Free(seg)) {
      if (prev) Next_Seg(prev) = next;
      else store.Store = next;
      gone.push_back(seg);
      need -= Seg_Charge;
    } else {
      prev = seg;
    }
    seg = next;
  }
  if (gone.empty()) return;
  std::sort(gone.begin(), gone.end());
  Forget_Young_In(gone);
  const int c = Free_Class(Seg_Space);
  IPtr before = Nil;
  for (IPtr f = store.Free_List[c]; f != Nil;) {
    IPtr next = B(f)->free.next_free;
    if (std::binary_search(gone.begin(), gone.end(), f - Seg_Header)) Free_Unlink(c, before, f);
    else before = f;
    f = next;
  }
  for (IPtr seg : gone) {
    store.current_mem -= Seg_Charge;
    Give_Region(seg, Seg_Stride);
  }
}

int32_t Free_Space(int32_t* blocks) {
  int32_t bytes = 0, n = 0;
  for (IPtr head : store.Free_List) {
    for (IPtr f = head; f != Nil; f = B(f)->free.next_free) {
      n++;
      bytes += B(f)->header.size;
    }
  }
  if (blocks) *blocks = n;
  return bytes;
}

IPtr First_Free() {
  return store.Free_Map ? store.Free_List[__builtin_ctzll(store.Free_Map)] : Nil;
}

// ---------------------------------------------------------------------------------------
// Segments

// Links a new segment into the store, its space one free block; 0 when there is no room.
static int Link_Segment() {
  IPtr seg = Take_Region(Seg_Stride);
  if (!seg) return 0;
  Next_Seg(seg) = store.Store;
  store.Store = seg;
  Free_Push(List_Space(seg), Seg_Space);
  Add_Young(List_Space(seg), Seg_Space);
  return 1;
}

int Add_Segment() {
  if (static_cast<int64_t>(store.current_mem) + Seg_Charge > store.max_mem) return 0;
  if (!Link_Segment()) return 0;
  if (switches.gc_debug) Print_Stat("Added new segment\n");
  store.current_mem += Seg_Charge;
  return 1;
}

// A store full of live data is fragmented: even a statement that would free it (t := om)
// may find no room to be read and run. So at the first exhaustion report the store links
// one segment held in reserve, outside the limit's accounting. Its room is used like any
// other, and live data may stay in it: so once the store has room again the reserve is
// held as blocks within the store (Hold_Reserve), which the next report frees. The store
// never grows beyond the limit by more than the one segment.
void Use_Reserve() {
  if (!store.reserve_used) {
    store.reserve_used = Link_Segment();
    return;
  }
  for (IPtr& p : store.reserve_blocks) {
    if (p == Nil) continue;
    // A block made since the last collection lies where the next one sweeps already.
    bool old = B(p)->header.mark & Mark_Live;
    Free_Push(p, B(p)->header.size);
    if (old) Add_Young(p, B(p)->header.size);
    p = Nil;
  }
}

void Out_Of_Room() {
  Use_Reserve();
  Exhausted();
}

void Init_Store() {
  mpInit_Library();
  if (arena) {
    // A second start-up (tests) begins again with an empty store.
    Reset_Arena();
    store.current_mem = store.wanted = store.got = 0;
    store.handed_out = collector.left_free = 0;
    heap_state.large_made = heap_state.live = 0;
    store.next_atom = store.def_orig = 1;
    store.collections++;  // blocks at the old places are new ones
  }
  store.reserve_used = false;
  for (IPtr& p : store.reserve_blocks) p = Nil;
  heap_state.wide_atoms.clear();
  Clear_Side_Records();
  Reset_Generations();
  Reserve_Arena();
  Init_Constants();
  store.Store = 0;
  Free_Clear();
  bindings.Environment = Nil;
  const Store_Roots& r = collector.roots;
  for (IPtr* root : {r.new_code, r.source_list, r.last_line, r.live_ast, r.func_list})
    if (root) *root = Nil;
  stack.Top = stack.AStack;
  for (int i = 0; i < 5; i++) Add_Segment();
  const char* stress = getenv("TAVRO_GC_STRESS");
  store.gc_stress = stress ? atoi(stress) : 0;
  const char* fail = getenv("TAVRO_FAIL_ALLOC");
  store.fail_alloc = fail ? atoll(fail) : 0;
  const char* again = fail ? strchr(fail, ',') : nullptr;
  store.fail_again = again ? atoll(again + 1) : 0;
  store.allocations = 0;
  store.counting = false;
}

int32_t Atom_Serial(IPtr p) {
  C_Int v = B(p)->atom.atom_value;
  if (v != Wide_Atom) return v;
  auto it = heap_state.wide_atoms.find(p);
  tv_assert(it != heap_state.wide_atoms.end());
  return it->second;
}

int Segment_Count() {
  int n = 0;
  for (IPtr s = store.Store; s; s = Next_Seg(s)) n++;
  return n;
}

// ---------------------------------------------------------------------------------------
// Allocation

int32_t Variant_Size(int tag, int32_t n) {
  switch (tag) {
    case Bignum: return 2 * n + 6;
    case String: return (n + 6) & ~1;
    case Code: return (n + 11) & ~1;
    case Set_Array:
    case Tuple_Array: return 4 * n + 6;
    default: {
      int32_t v = static_cast<unsigned>(tag) <= Max_Kind ? Fixed_Size[tag] : 0;
      if (v == 0) tv_assert(!"kind in the size table");
      return v;
    }
  }
}

// What the data model's 16-bit counts cannot describe.
static bool Too_Large(int tag, int32_t n) {
  switch (tag) {
    case Bignum: return n > 0x3FFFFFF0 || n < 0;
    case Set_Array:
    case Tuple_Array: return n > 0x0FFFFFFF || n < 0;
    case String:
    case Code: return n > 0x3FFFFFFF || n < 0;
    default: return false;
  }
}

// The statistics count every byte since start-up in 32 bits: past 2 GB they wrap around.
static void Add_Wrapping(int32_t& total, int32_t n) {
  total = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(n));
}

// The interrupt the poll found ends the computation.
void Walk_Poll() {
  store.walk_steps = 0;
  Interrupt_Poll(true);
}

void Heartbeat() {
  bool poll = store.poll_count > 300;
  if (poll) store.poll_count = 0;
  else store.poll_count++;
  Interrupt_Poll(poll);
}

[[noreturn]] void Exhausted() {
  hooks.collect(Store_Event::Exhausted, 0);
  Print_Stat("Data memory limit of %ld bytes exceeded\n", static_cast<long>(store.max_mem));
  Print_Stat("or real memory exceeded\n");
  Print_Stat("See help under !memory to increase limit\n");
  // Exhaustion while a unit is read or compiled names the line being read.
  const char* line = hooks.input_line();
  if (hooks.source_line() == Nil && *line) {
    mcPutString("\n*** ");
    mcPutString(line);
    if (line[strlen(line) - 1] != '\n') mcPutString("\n");
  }
  Report("Error", "Allocated data memory exhausted");
}

void Memory_Exhausted() { Exhausted(); }

// Fills in the variant of a fresh block as the value model requires.
[[gnu::always_inline]] static inline void Init_Variant(IPtr p, int tag, int32_t len) {
  Block* b = B(p);
  b->header.kind = static_cast<int8_t>(tag);
  b->header.mark = 0;
  if (Init_Simple(b, tag)) return;
  switch (tag) {
    case Atom: {
      b->atom.atom_value = 0;
      if (store.next_atom == INT32_MAX) Report("Error", "Too many atoms");
      int32_t n = store.next_atom++;
      if (n <= INT16_MAX) {
        b->atom.atom_value = static_cast<C_Int>(n);
      } else {
        b->atom.atom_value = Wide_Atom;
        heap_state.wide_atoms[p] = n;
      }
      break;
    }
    case Code: b->code.cnext = Nil; break;
    case AST:
      b->ast.AST_1 = b->ast.AST_2 = OM;
      b->ast.AST_Kind = -1;
      if (IPtr* live = collector.roots.live_ast) {
        b->ast.AST_More = *live;
        *live = p;
      } else {
        b->ast.AST_More = Nil;
      }
      break;
    case Set_Array:
    case Tuple_Array:
      b->array.len = len > 32767 ? static_cast<C_Int>(-1) : static_cast<C_Int>(len);
      for (int32_t i = 0; i < len; i++) b->array.data[i] = OM;
      break;
    default: tv_assert(!"allocatable kind");
  }
}

// A block of needed bytes from the stretch found. A stretch is split from its end, so that
// it stays where it is on its list while it stays in its class; a piece of 12 bytes or
// less is not split off.
static IPtr Take_Fit(const Fit& fit, int32_t needed) {
  int32_t size = B(fit.f)->header.size;
  IPtr p = fit.f;
  if (size > needed + 12) {
    int32_t rest = size - needed;
    B(fit.f)->header.size = static_cast<int16_t>(rest);
    p = fit.f + static_cast<IPtr>(rest);
    B(p)->header.size = static_cast<int16_t>(needed);
    if (Free_Class(rest) != fit.c) {
      Free_Unlink(fit.c, fit.prev, fit.f);
      Free_Push(fit.f, rest);
    }
  } else {
    Free_Unlink(fit.c, fit.prev, fit.f);
  }
  return p;
}

// The general path: every kind and size, the poll, the interrupt, forced collections and
// injected failures.
IPtr Any_Block(int tag, int32_t len) {
  Heartbeat();
  int32_t v = static_cast<unsigned>(tag) <= Max_Kind ? Fixed_Size[tag] : 0;
  if (v == 0) {
    if (Too_Large(tag, len)) Report("Error", "Internal object too large.");
    v = Variant_Size(tag, len);
  }
  Add_Wrapping(store.wanted, v);
  int32_t needed = 4 + std::max(v, 4);

  // Failure injection: the Nth allocation takes the exhaustion path, and then the Mth
  // (tests/fuzz/oom_sweep.py).
  if (store.counting && ++store.allocations == store.fail_alloc) [[unlikely]] {
    store.fail_alloc = store.fail_again;
    Out_Of_Room();
  }
  if (store.gc_stress > 0 && ++heap_state.stress_count >= store.gc_stress) {
    heap_state.stress_count = 0;
    Collect(needed, false);
  }

  if (needed > Seg_Space) {
    if (heap_state.large_made > std::max(Large_Budget, heap_state.live)) Collect(needed, true);
    IPtr p = Add_Large(needed);
    if (!p) {
      GC(needed);
      p = Add_Large(needed);
      if (!p) Exhausted();
    }
    heap_state.large_made += Block_Bytes(p);
    Add_Wrapping(store.got, static_cast<int32_t>(Block_Bytes(p)));
    Init_Variant(p, tag, len);
    return p;
  }

  Fit fit;
  while (!Find_Free(needed, fit)) Collect(needed, true);
  IPtr p = Take_Fit(fit, needed);
  Add_Wrapping(store.got, B(p)->header.size);
  store.handed_out += B(p)->header.size;

  Init_Variant(p, tag, len);
  return p;
}

void Hold_Reserve(int64_t free) {
  if (!store.reserve_used || store.reserve_blocks[0] != Nil) return;
  const int32_t needed = 4 + std::max(Variant_Size(String, Reserve_Text), 4);
  // Room again: the free space would leave two segments' worth besides the reserve.
  const int64_t held = static_cast<int64_t>(needed) * std::size(store.reserve_blocks);
  if (free < held + 2 * Seg_Space) return;
  for (IPtr& p : store.reserve_blocks) {
    Fit fit;
    if (!Find_Free(needed, fit)) return;
    p = Take_Fit(fit, needed);
    Init_Variant(p, String, Reserve_Text);
    memset(Str_Val(p), 'r', Reserve_Text);
    Str_Val(p)[Reserve_Text] = 0;
  }
}
