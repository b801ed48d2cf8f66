// SPDX-License-Identifier: GPL-3.0-or-later
// The arena: the address space reserved once at start-up, carved in order into segments
// and large segments; the regions that released large segments give back, pooled for
// reuse; the large-segment table behind Block_Bytes and long bignums; the static
// constants at their fixed offsets at the arena's start.
// Invariants: arena_brk never passes arena_size; free_regions never overlap nor touch
// (neighbours are merged); pooled counts their bytes; large is sorted by block offset.
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "../common/check.h"
#include "store_internal.h"

Arena_State arena_state;

IPtr Take_Region(uint32_t bytes) {
  Arena_State& a = arena_state;
  for (auto it = a.free_regions.begin(); it != a.free_regions.end(); ++it) {
    if (it->second < bytes) continue;
    IPtr at = it->first;
    uint32_t left = it->second - bytes;
    a.free_regions.erase(it);
    if (left) a.free_regions[at + bytes] = left;
    a.pooled -= bytes;
    a.pooled_clean = a.pooled_clean > bytes ? a.pooled_clean - bytes : 0;
    return at;
  }
  if (static_cast<uint64_t>(a.arena_brk) + bytes > a.arena_size) return 0;
  IPtr at = a.arena_brk;
  a.arena_brk += bytes;
  return at;
}

void Give_Region(IPtr at, uint32_t bytes) {
  auto& free_regions = arena_state.free_regions;
  arena_state.pooled += bytes;
  auto next = free_regions.lower_bound(at);
  if (next != free_regions.end() && at + bytes == next->first) {
    bytes += next->second;
    free_regions.erase(next);
  }
  auto prev = free_regions.lower_bound(at);
  if (prev != free_regions.begin()) {
    --prev;
    if (prev->first + prev->second == at) {
      prev->second += bytes;
      return;
    }
  }
  free_regions[at] = bytes;
}

// Regions are given only by a sweep, so what the pool holds when the next collection
// begins has lain idle for a whole cycle; once that is more than Pool_Keep of pages not
// yet given back, it all goes back to the system at once.
void Trim_Idle_Regions() {
  Arena_State& a = arena_state;
  if (a.pooled - a.pooled_clean <= Pool_Keep) return;
  for (const auto& [at, bytes] : a.free_regions) {
    uintptr_t lo = (reinterpret_cast<uintptr_t>(arena + at) + 4095) & ~uintptr_t(4095);
    uintptr_t hi = reinterpret_cast<uintptr_t>(arena + at + bytes) & ~uintptr_t(4095);
    if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
  }
  a.pooled_clean = a.pooled;
}

namespace {

// Bytes of arena that segments filling a limit of n bytes occupy.
uint64_t Space_For(int64_t n) {
  uint64_t segments = static_cast<uint64_t>((n + Seg_Charge - 1) / Seg_Charge);
  return Round16(Const_Area) + segments * Seg_Stride;
}

}  // namespace

// Where the full arena cannot be reserved (a limit on address space), a smaller one is,
// halving down to what the default memory limit needs.
void Reserve_Arena() {
  if (arena) return;
  const uint64_t least = Space_For(Default_Mem);
  uint64_t first = Arena_Reserve;
  // Under a limit on address space the store takes at most half, leaving the rest of the
  // program room of its own.
  rlimit as;
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
    first = std::max(std::min<uint64_t>(first, as.rlim_cur / 2), least);
#ifdef __EMSCRIPTEN__
  // WebAssembly memory cannot be reserved without being made: the arena is an ordinary
  // allocation of at most Web_Arena_Reserve, whose pages the browser makes as they are
  // first touched (an anonymous mapping there would be cleared byte by byte).
  first = std::min(first, Web_Arena_Reserve);
#endif
  for (uint64_t size = first;; size = std::max(size / 2, least)) {
#ifdef __EMSCRIPTEN__
    void* p = malloc(size);
    if (!p) p = MAP_FAILED;
#else
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
#endif
    if (p != MAP_FAILED) {
      arena = static_cast<char*>(p);
      arena_state.arena_size = size;
      break;
    }
    if (size == least) {
      fputs("TAVRO: cannot reserve the data store\n", stderr);
      exit(1);
    }
  }
  arena_state.arena_brk = Round16(Const_Area);
}

void Reset_Arena() {
  Arena_State& a = arena_state;
  a.arena_brk = Round16(Const_Area);
  a.free_regions.clear();
  a.pooled = a.pooled_clean = 0;
  a.large.clear();
}

int64_t Store_Reach() {
  uint64_t room = arena_state.arena_size - Round16(Const_Area);
  int64_t reach = static_cast<int64_t>(room / Seg_Stride) * Seg_Charge;
  return store.ceiling > 0 ? std::min(reach, store.ceiling) : reach;
}

// ---------------------------------------------------------------------------------------
// The static constants

namespace {

void Const_Head(IPtr c, int kind) {
  Block* b = B(c);
  b->header.kind = static_cast<int8_t>(kind);
  b->header.mark = 0;
  b->header.size = static_cast<int16_t>(Const_Stride);
}

}  // namespace

void Init_Constants() {
  Const_Head(OM, Undef);
  Const_Head(NonPrint, Undef);
  Const_Head(ITRUE, Boolean);
  B(ITRUE)->boolean.boolean_value = 1;
  Const_Head(IFALSE, Boolean);
  B(IFALSE)->boolean.boolean_value = 0;
  Const_Head(Nil, List);
  B(Nil)->list.info = OM;
  B(Nil)->list.next = Nil;
  Const_Head(NilT, Tree);
  B(NilT)->tree.tleft = B(NilT)->tree.tright = OM;
  B(NilT)->tree.len = 0;
  B(NilT)->tree.hgt = 0;
  Const_Head(NilHT, HTree);
  B(NilHT)->htree.htleft = B(NilHT)->htree.htright = OM;
  B(NilHT)->htree.hmax = 0;
  B(NilHT)->htree.hlen = 0;
  B(NilHT)->htree.hhgt = 0;
  const IPtr bigs[] = {BigOne, BigTwo, BigTen};
  const C_Int digit[] = {1, 2, 10};
  for (int i = 0; i < 3; i++) {
    Const_Head(bigs[i], Bignum);
    B(bigs[i])->bn.sign = 1;
    B(bigs[i])->bn.length = 1;
    B(bigs[i])->bn.digits[0] = digit[i];
  }
}

// ---------------------------------------------------------------------------------------
// Large segments

IPtr Add_Large(int32_t needed) {
  auto& large = arena_state.large;
  uint32_t bytes = static_cast<uint32_t>((needed + 1) & ~1);
  if (static_cast<int64_t>(store.current_mem) + bytes > store.max_mem) return 0;
  IPtr at = Take_Region(Round16(bytes));
  if (!at) return 0;
  store.current_mem += static_cast<int32_t>(bytes);
  Block* b = B(at);
  b->header.size = Large_Size;
  b->header.mark = 0;
  auto it = std::lower_bound(large.begin(), large.end(), at,
                             [](const Large_Seg& l, IPtr p) { return l.block < p; });
  large.insert(it, Large_Seg{at, bytes, 0});
  return at;
}

int Large_Count() { return static_cast<int>(arena_state.large.size()); }

static Large_Seg& Large_Of(IPtr p) {
  auto& large = arena_state.large;
  auto it = std::lower_bound(large.begin(), large.end(), p,
                             [](const Large_Seg& l, IPtr q) { return l.block < q; });
  tv_assert(it != large.end() && it->block == p);
  return *it;
}

// ---------------------------------------------------------------------------------------
// Block sizes

int32_t Block_Bytes(IPtr p) {
  int16_t s = B(p)->header.size;
  if (s != Large_Size) return s;
  return static_cast<int32_t>(Large_Of(p).bytes);
}

int32_t Array_Len(IPtr p) {
  C_Int n = B(p)->array.len;
  return n >= 0 ? n : (Block_Bytes(p) - 10) / 4;
}

int32_t Large_BN_Len(IPtr p) { return Large_Of(p).count; }

void Set_Large_BN_Len(IPtr p, int32_t n) {
  tv_assert(B(p)->header.size == Large_Size && n <= BN_Room(p));
  Large_Of(p).count = n;
  B(p)->bn.length = -1;
}

int32_t BN_Room(IPtr p) {
  if (B(p)->header.size != Large_Size) return (B(p)->header.size - 10) / 2;
  return (Block_Bytes(p) - 10) / 2;
}
