// The store and its collector: segments tiled by blocks, the free list kept by size class,
// the mark-and-sweep collector and its roots, the static constants and the constructors.
// Invariant: every segment's blocks lie back to back and their sizes add up to Seg_Space;
// a block larger than a segment lives alone in a large segment of its own.
// The growth rule is widened: besides a segment whenever a collection reclaims less than
// one, the store grows until the free space it can use matches the live data (within the
// limit), so that collection work stays in proportion to allocation.
#include "manager.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/hooks.h"
#include "../common/tree_kinds.h"
#include "filetab.h"
#include "micro.h"
#include "mp.h"
#include "symbol.h"
#include "../common/stack.h"
#include "../common/interrupt.h"
#include "../common/switches.h"
#include "../vm/exec.h"
#include "../front/parse.h"

namespace {

// Address space: the arena is reserved once and carved in order; released large
// segments go back to a pool of regions that later segments reuse. Where the full arena
// cannot be reserved (a limit on address space), a smaller one is, halving down to what
// the default memory limit needs.
constexpr uint64_t Arena_Reserve = 0xFFF00000ull;
constexpr uint32_t Seg_Stride = 32016;  // a segment's bytes, rounded for alignment
constexpr uint32_t Seg_Header = 12;     // Next_Seg and seg_dummy before List_Space
uint64_t arena_size = 0;  // bytes reserved
uint32_t arena_brk = 0;
std::map<IPtr, uint32_t> free_regions;  // offset -> bytes
// Pooled regions keep their pages: a program that builds big values one after another
// reuses them at once. Regions are given only by a sweep, so what the pool holds when the
// next collection begins has lain idle for a whole cycle; once that is more than
// Pool_Keep of pages not yet given back, it all goes back to the system at once.
constexpr uint64_t Pool_Keep = 32u << 20;
uint64_t pooled = 0;        // bytes in free_regions
uint64_t pooled_clean = 0;  // of those, given back (an estimate never above the truth)

struct Large_Seg {
  IPtr block;
  uint32_t bytes;  // charged and reserved
  int32_t count;   // digits in use of a Bignum too long for its 16-bit count
};
std::vector<Large_Seg> large;  // kept sorted by block offset

// The free bytes the last collection left (store.handed_out counts what was used of them).
int64_t left_free = 0;

IPtr& Next_Seg(IPtr seg) { return *reinterpret_cast<IPtr*>(arena + seg); }
IPtr List_Space(IPtr seg) { return seg + Seg_Header; }

uint32_t Round16(uint32_t n) { return (n + 15u) & ~15u; }

IPtr Take_Region(uint32_t bytes) {
  for (auto it = free_regions.begin(); it != free_regions.end(); ++it) {
    if (it->second < bytes) continue;
    IPtr at = it->first;
    uint32_t left = it->second - bytes;
    free_regions.erase(it);
    if (left) free_regions[at + bytes] = left;
    pooled -= bytes;
    pooled_clean = pooled_clean > bytes ? pooled_clean - bytes : 0;
    return at;
  }
  if (static_cast<uint64_t>(arena_brk) + bytes > arena_size) return 0;
  IPtr at = arena_brk;
  arena_brk += bytes;
  return at;
}

void Give_Region(IPtr at, uint32_t bytes) {
  pooled += bytes;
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

// Gives back the pages of the regions that lay idle since the last collection.
void Trim_Idle_Regions() {
  if (pooled - pooled_clean <= Pool_Keep) return;
  for (const auto& [at, bytes] : free_regions) {
    uintptr_t lo = (reinterpret_cast<uintptr_t>(arena + at) + 4095) & ~uintptr_t(4095);
    uintptr_t hi = reinterpret_cast<uintptr_t>(arena + at + bytes) & ~uintptr_t(4095);
    if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
  }
  pooled_clean = pooled;
}

// Bytes of arena that segments filling a limit of n bytes occupy.
uint64_t Space_For(int64_t n) {
  uint64_t segments = static_cast<uint64_t>((n + Seg_Charge - 1) / Seg_Charge);
  return Round16(Const_Area) + segments * Seg_Stride;
}

void Reserve_Arena() {
  if (arena) return;
  const uint64_t least = Space_For(Default_Mem);
  uint64_t first = Arena_Reserve;
  // Under a limit on address space the store takes at most half, leaving the rest of the
  // program room of its own.
  rlimit as;
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
    first = std::max(std::min<uint64_t>(first, as.rlim_cur / 2), least);
  for (uint64_t size = first;; size = std::max(size / 2, least)) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
      arena = static_cast<char*>(p);
      arena_size = size;
      break;
    }
    if (size == least) {
      fputs("TAVRO: cannot reserve the data store\n", stderr);
      exit(1);
    }
  }
  arena_brk = Round16(Const_Area);
}

void Const_Head(IPtr c, int kind) {
  Block* b = B(c);
  b->header.kind = static_cast<int8_t>(kind);
  b->header.mark = 0;
  b->header.size = static_cast<int16_t>(Const_Stride);
}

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

// Texts of syntax-tree leaves.
std::vector<std::string> texts(1);
std::vector<int32_t> unused_texts;

// Serial numbers of atoms past 16 bits, by block: the block holds Wide_Atom instead, so
// that its size stays the one charged.
constexpr C_Int Wide_Atom = -1;
std::unordered_map<IPtr, int32_t> wide_atoms;

void Print_Stat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Print_Stat(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(report.io_temp, IO_Temp_Size, fmt, ap);
  va_end(ap);
  mcEputs();
}

[[noreturn]] void Exhausted() {
  hooks.collect(Store_Event::Exhausted, 0);
  Print_Stat("Data memory limit of %ld bytes exceeded\n", static_cast<long>(store.max_mem));
  Print_Stat("or real memory exceeded\n");
  Print_Stat("See help under !memory to increase limit\n");
  // Exhaustion while a unit is read or compiled names the line being read.
  const char* line = hooks.input_line();
  if (machine.Last_Line == Nil && *line) {
    mcPutString("\n*** ");
    mcPutString(line);
    if (line[strlen(line) - 1] != '\n') mcPutString("\n");
  }
  Report("Error", "Allocated data memory exhausted");
}

// A block with a segment of its own; 0 when the limit or the address space refuses it.
IPtr Add_Large(int32_t needed) {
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

// Fills in the variant of a fresh block as the value model requires.
[[gnu::always_inline]] inline void Init_Variant(IPtr p, int tag, int32_t len) {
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
        wide_atoms[p] = n;
      }
      break;
    }
    case Code: b->code.cnext = Nil; break;
    case AST:
      b->ast.AST_1 = b->ast.AST_2 = OM;
      b->ast.AST_Kind = -1;
      b->ast.AST_More = parser.Live_AST;
      parser.Live_AST = p;
      break;
    case Set_Array: case Tuple_Array:
      b->array.len = len > 32767 ? static_cast<C_Int>(-1) : static_cast<C_Int>(len);
      for (int32_t i = 0; i < len; i++) b->array.data[i] = OM;
      break;
    default: tv_assert(!"allocatable kind");
  }
}

// The marking stack: a block is marked when it is pushed, so each is pushed once.
IPtr* mark_stack = nullptr;
size_t mark_cap = 0, mark_sp = 0;

void Grow_Mark_Stack() {
  size_t cap = mark_cap ? 2 * mark_cap : 4096;
  IPtr* s = static_cast<IPtr*>(realloc(mark_stack, cap * sizeof(IPtr)));
  if (!s) {
    fputs("TAVRO: out of memory while collecting\n", stderr);
    abort();
  }
  mark_stack = s;
  mark_cap = cap;
}

// The kinds that hold no references: marked, never pushed.
constexpr uint32_t Leaf_Kinds = 1u << Atom | 1u << Boolean | 1u << Integer | 1u << Bignum |
                                1u << Real | 1u << String | 1u << Undef | 1u << Predef |
                                1u << File;

inline void Mark_Push(IPtr q) {
  if (q == Nil || q == 0) return;
  Block* c = B(q);
  if (c->header.mark & Mark_Live) return;
  c->header.mark |= Mark_Live;
  if (Leaf_Kinds >> c->header.kind & 1) return;
  if (mark_sp == mark_cap) Grow_Mark_Stack();
  mark_stack[mark_sp++] = q;
}

// Marks and pushes the references a marked block holds.
void Mark_Children(IPtr p) {
  Block* b = B(p);
  switch (b->header.kind) {
    case Atom: case Boolean: case Integer: case Bignum: case Real: case String:
    case Undef: case Predef: case File:
      break;
    case Rational: Mark_Push(b->rat.numV); Mark_Push(b->rat.denV); break;
    case Set: Mark_Push(b->set.set_value); break;
    case Tuple: Mark_Push(b->tuple.tuple_value); break;
    case Code: case Join: Mark_Push(b->code.cnext); break;
    case Push_Label: case Push_Const: case Source:
      Mark_Push(b->f.cnext);
      Mark_Push(b->f.Fcdata);
      break;
    case Func:
      Mark_Push(b->close.cl_code);
      Mark_Push(b->close.cl_src);
      Mark_Push(b->close.cl_override);
      Mark_Push(b->close.cl_env);
      break;
    case Assoc: Mark_Push(b->assoc.var_value); break;
    case Label: Mark_Push(b->lab.lab_value); break;
    case Iter: Mark_Push(b->iter.i_LHS); Mark_Push(b->iter.i_Values); Mark_Push(b->iter.i_Rest); break;
    case Ref: Mark_Push(b->ref.var_assoc); Mark_Push(b->ref.sel_list); break;
    case Sel:
      Mark_Push(b->sel.at_index);
      Mark_Push(b->sel.to_index);
      Mark_Push(b->sel.sel_next);
      break;
    case List: Mark_Push(b->list.info); Mark_Push(b->list.next); break;
    case Tree: Mark_Push(b->tree.tleft); Mark_Push(b->tree.tright); break;
    case HTree: Mark_Push(b->htree.htleft); Mark_Push(b->htree.htright); break;
    case AST:
      Mark_Push(b->ast.AST_More);
      if (Role_Of_Kind(b->ast.AST_Kind) == Tree_Role::Mark) Mark_Push(b->ast.AST_1);
      break;
    case Set_Array: case Tuple_Array:
      for (int32_t i = 0, n = Array_Len(p); i < n; i++) Mark_Push(b->array.data[i]);
      break;
    default: tv_assert(!"markable kind");
  }
}

void Release_Dead(IPtr p) {
  Block* b = B(p);
  if (b->header.kind == File && b->file.file_value) {
    File_Close_Slot(b->file.file_value);
    b->file.file_value = 0;
  } else if (b->header.kind == AST && Role_Of_Kind(b->ast.AST_Kind) == Tree_Role::Leaf) {
    Text_Release(static_cast<int32_t>(b->ast.AST_1));
  } else if (b->header.kind == Atom && b->atom.atom_value == Wide_Atom) {
    wide_atoms.erase(p);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The free lists

namespace {

// Makes f a free stretch of size bytes, at the front of its class.
void Free_Push(IPtr f, int32_t size) {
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
void Free_Unlink(int c, IPtr prev, IPtr f) {
  IPtr next = B(f)->free.next_free;
  if (prev != Nil) B(prev)->free.next_free = next;
  else if ((store.Free_List[c] = next) == Nil) store.Free_Map &= ~(uint64_t(1) << c);
}

void Free_Clear() {
  for (IPtr& l : store.Free_List) l = Nil;
  store.Free_Map = 0;
}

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

// Gives back wholly free segments until need bytes are no longer charged: the room that
// the growth rule took in advance, wanted now by a large block under the limit.
void Release_Free_Segments(int64_t need) {
  std::vector<IPtr> gone;
  IPtr prev = 0;
  for (IPtr seg = store.Store; seg && need > 0;) {
    IPtr next = Next_Seg(seg);
    Block* b = B(List_Space(seg));
    if (b->header.kind == Free && b->header.size == Seg_Space) {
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

}  // namespace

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
// one segment held in reserve, outside the limit's accounting.
static void Use_Reserve() {
  if (store.reserve_used) return;
  store.reserve_used = Link_Segment();
}

void Init_Store() {
  if (arena) {
    // A second start-up (tests) begins again with an empty store.
    arena_brk = Round16(Const_Area);
    free_regions.clear();
    pooled = pooled_clean = 0;
    large.clear();
    store.current_mem = store.wanted = store.got = 0;
    store.handed_out = left_free = 0;
    store.next_atom = store.def_orig = 1;
    store.collections++;  // blocks at the old places are new ones
  }
  store.reserve_used = false;
  wide_atoms.clear();
  Reserve_Arena();
  Init_Constants();
  store.Store = 0;
  Free_Clear();
  bindings.Environment = parser.New_Code = parser.Source_List = machine.Last_Line = Nil;
  parser.Live_AST = parser.Func_List = Nil;
  stack.Top = stack.AStack;
  for (int i = 0; i < 5; i++) Add_Segment();
  const char* stress = getenv("TAVRO_GC_STRESS");
  store.gc_stress = stress ? atoi(stress) : 0;
  const char* fail = getenv("TAVRO_FAIL_ALLOC");
  store.fail_alloc = fail ? atoll(fail) : 0;
  store.allocations = 0;
  store.counting = false;
}

int32_t Atom_Serial(IPtr p) {
  C_Int v = B(p)->atom.atom_value;
  if (v != Wide_Atom) return v;
  auto it = wide_atoms.find(p);
  tv_assert(it != wide_atoms.end());
  return it->second;
}

int Segment_Count() {
  int n = 0;
  for (IPtr s = store.Store; s; s = Next_Seg(s)) n++;
  return n;
}

int Large_Count() { return static_cast<int>(large.size()); }

int64_t Store_Reach() {
  uint64_t room = arena_size - Round16(Const_Area);
  return static_cast<int64_t>(room / Seg_Stride) * Seg_Charge;
}

int32_t Array_Len(IPtr p) {
  C_Int n = B(p)->array.len;
  return n >= 0 ? n : (Block_Bytes(p) - 10) / 4;
}

static Large_Seg& Large_Of(IPtr p) {
  auto it = std::lower_bound(large.begin(), large.end(), p,
                             [](const Large_Seg& l, IPtr q) { return l.block < q; });
  tv_assert(it != large.end() && it->block == p);
  return *it;
}

int32_t Block_Bytes(IPtr p) {
  int16_t s = B(p)->header.size;
  if (s != Large_Size) return s;
  return static_cast<int32_t>(Large_Of(p).bytes);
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

// ---------------------------------------------------------------------------------------
// Allocation

Store_State store;
static int32_t stress_count = 0;
static void Collect(int32_t needed, bool decide);

int32_t Variant_Size(int tag, int32_t n) {
  switch (tag) {
    case Bignum: return 2 * n + 6;
    case String: return (n + 6) & ~1;
    case Code: return (n + 11) & ~1;
    case Set_Array: case Tuple_Array: return 4 * n + 6;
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
    case Set_Array: case Tuple_Array: return n > 0x0FFFFFFF || n < 0;
    case String: case Code: return n > 0x3FFFFFFF || n < 0;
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
  hooks.alloc(true);
}

void Heartbeat() {
  bool poll = store.poll_count > 300;
  if (poll) store.poll_count = 0;
  else store.poll_count++;
  if (poll || interrupt_state.BreakOutOfProcessing) hooks.alloc(poll);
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

  // Failure injection: the Nth allocation takes the exhaustion path (tests/fuzz/oom_sweep.py).
  if (store.counting && ++store.allocations == store.fail_alloc) [[unlikely]]
    Exhausted();
  if (store.gc_stress > 0 && ++stress_count >= store.gc_stress) {
    stress_count = 0;
    Collect(needed, false);
  }

  if (needed > Seg_Space) {
    IPtr p = Add_Large(needed);
    if (!p) {
      GC(needed);
      p = Add_Large(needed);
      if (!p) Exhausted();
    }
    Add_Wrapping(store.got, static_cast<int32_t>(Block_Bytes(p)));
    Init_Variant(p, tag, len);
    return p;
  }

  Fit fit;
  while (!Find_Free(needed, fit)) GC(needed);

  // A stretch is split from its end, so that it stays where it is on its list while it
  // stays in its class; a piece of 12 bytes or less is not split off.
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
  Add_Wrapping(store.got, B(p)->header.size);
  store.handed_out += B(p)->header.size;

  Init_Variant(p, tag, len);
  return p;
}

// ---------------------------------------------------------------------------------------
// Collection

void Mark_All(IPtr p) {
  Mark_Push(p);
  while (mark_sp) Mark_Children(mark_stack[--mark_sp]);
}

static void Mark_Roots() {
  Mark_All(bindings.Environment);  // the current environment
  Mark_Globals();                 // bindings of global identifiers
  // the operand stack, bottom slot excluded
  for (IPtr* s = stack.Top; s > stack.AStack; s--) Mark_All(*s);
  Mark_All(machine.PC.ep_ptr);  // the code being executed
  Mark_All(parser.New_Code);    // the code being built
  Mark_All(parser.Live_AST);    // live syntax trees
  Mark_All(machine.Last_Line);   // source line of the running statement
  Mark_All(parser.Func_List);   // function sources being captured
}

void GC(int32_t needed) { Collect(needed, true); }
void Memory_Exhausted() { Exhausted(); }

namespace {

// The free space a collection leaves, in percent of the live data in segments.
constexpr int64_t Free_Percent = 100;

struct Sweep_Totals {
  int32_t marked = 0, unmarked = 0, biggest = 0, inuse = 0, reclaimed = 0;
};

// Clears the marks of live blocks and turns each run of dead ones into one free stretch.
void Sweep_Segment(IPtr seg, Sweep_Totals& t) {
  IPtr start = List_Space(seg), end = start + Seg_Space;
  IPtr run = 0;  // the first dead block since the last live one
  int32_t run_size = 0;
  auto end_run = [&] {
    if (!run_size) return;
    Free_Push(run, run_size);
    t.biggest = std::max(t.biggest, run_size);
    run_size = 0;
  };
  for (IPtr p = start; p < end;) {
    Block* b = B(p);
    int16_t size = b->header.size;
    if (b->header.mark & Mark_Live) {
      end_run();
      b->header.mark &= static_cast<uint8_t>(~Mark_Live);
      t.marked++;
      t.inuse += size;
    } else {
      t.unmarked++;
      t.reclaimed += size;
      int8_t k = b->header.kind;
      if (k == File || k == AST || k == Atom) Release_Dead(p);
      if (!run_size) run = p;
      run_size += size;
    }
    p += static_cast<IPtr>(size);
  }
  end_run();
}

}  // namespace

// A collection; a forced one (stress testing) skips the decision to grow.
static void Collect(int32_t needed, bool decide) {
  Signals_Held held;
  store.collections++;  // what is remembered of block addresses ends here
  Forget_Lookups();
  Mark_Roots();

  Free_Clear();
  Sweep_Totals t;
  for (IPtr seg = store.Store; seg; seg = Next_Seg(seg)) Sweep_Segment(seg, t);
  int32_t marked = t.marked, unmarked = t.unmarked, biggest = t.biggest, inuse = t.inuse,
          reclaimed = t.reclaimed;
  Trim_Idle_Regions();
  // Large blocks: kept while marked, their segments released once dead.
  std::vector<Large_Seg> kept;
  for (const Large_Seg& l : large) {
    Block* b = B(l.block);
    if (b->header.mark & Mark_Live) {
      b->header.mark &= static_cast<uint8_t>(~Mark_Live);
      marked++;
      inuse += static_cast<int32_t>(l.bytes);
      kept.push_back(l);
    } else {
      unmarked++;
      Release_Dead(l.block);
      store.current_mem -= static_cast<int32_t>(l.bytes);
      Give_Region(l.block, Round16(l.bytes));
    }
  }
  large.swap(kept);

  hooks.collect(Store_Event::Collected, inuse);

  if (switches.gc_debug) {
    Print_Stat("bytes\t reclaimed = %ld   in use = %ld\n", static_cast<long>(reclaimed),
               static_cast<long>(inuse));
    Print_Stat("blocks reclaimed = %ld   in use = %ld\n", static_cast<long>(unmarked),
               static_cast<long>(marked));
    // The counters wrap around, so their difference does too.
    int32_t over = static_cast<int32_t>(static_cast<uint32_t>(store.got) -
                                        static_cast<uint32_t>(store.wanted));
    Print_Stat("overhead %0.0f%%\n",
               store.wanted ? static_cast<double>(over) * 100.0 / store.wanted : 0.0);
    fflush(stdout);
    int32_t n = 0;
    int32_t sum = Free_Space(&n);
    Print_Stat("Free Block Count = %ld Ave = %.2f \n", static_cast<long>(n),
               static_cast<double>(sum) / static_cast<double>(n ? n : 1));
    fflush(stdout);
  }

  if (!decide) return;
  // Free space that the allocations since the last collection left behind was in pieces
  // too small for what they asked: it does not count as room for the next interval.
  int64_t unused = std::max<int64_t>(0, left_free - store.handed_out);
  store.handed_out = 0;
  left_free = reclaimed;
  if (needed > Seg_Space) {
    // A large request needs room under the limit, not free-list space; what the growth
    // rule took in advance is given back for it, as far as it is wholly free.
    int64_t over = static_cast<int64_t>(store.current_mem) + ((needed + 1) & ~1) - store.max_mem;
    if (over > 0) Release_Free_Segments(over);
    if (static_cast<int64_t>(store.current_mem) + ((needed + 1) & ~1) > store.max_mem) Exhausted();
    return;
  }
  int64_t free = reclaimed;
  if (!(needed <= biggest && reclaimed >= Seg_Space)) {
    if (!Add_Segment()) {
      Use_Reserve();
      Exhausted();
    }
    free += Seg_Space;
  }
  // Beyond that rule the store grows, within the limit, until the free space it can use
  // is Free_Percent of the live data: the next collection then waits for as much
  // allocation as there is data to mark, and a program that builds a large value does
  // constant collection work per allocation instead of re-marking it every few segments.
  // Near the limit it takes at most half of what the limit leaves beyond the live data,
  // so that large blocks keep room; unusable pieces are made up for only up to three
  // times the target.
  int64_t target = std::min(static_cast<int64_t>(t.inuse) * Free_Percent / 100,
                            (static_cast<int64_t>(store.max_mem) - inuse) / 2);
  int64_t usable = free - std::min(unused, free);
  while (usable < target && free < 3 * target && Add_Segment()) {
    free += Seg_Space;
    usable += Seg_Space;
  }
  left_free = free;
}

// ---------------------------------------------------------------------------------------
// Verification

namespace {

// The kinds a reference field may point at, as a bit set; Nil_Only admits the constant Nil
// where other Lists may not stand.
using Kinds = uint32_t;
constexpr Kinds Of(int k) { return 1u << k; }
constexpr Kinds Nil_Only = 1u << 31;
constexpr Kinds Any_Kind = ~Of(Free) & ((Of(Max_Kind) << 1) - 2);
constexpr Kinds Value = Of(Atom) | Of(Boolean) | Of(Integer) | Of(Bignum) | Of(Real) |
                        Of(Rational) | Of(Set) | Of(String) | Of(Tuple) | Of(Undef) |
                        Of(Func) | Of(Predef) | Of(File);
constexpr Kinds Elem = Value | Of(Ref);  // tuples of references are assignment targets
constexpr Kinds Chain =
    Of(Code) | Of(Join) | Of(Push_Label) | Of(Push_Const) | Of(Source) | Nil_Only;
constexpr Kinds Hash_Node = Of(HTree) | Of(List) | Elem;  // a List is a bin of equal hashes
// Arrays are also the work tables of the built-ins, which may hold lists.
constexpr Kinds Array_Entry = Elem | Of(Set_Array) | Of(Tuple_Array) | Of(List);

// Calls f(field, target, allowed) for each reference the marker follows in a block. A fresh
// block holds OM or Nil in its references, so those are allowed where it starts with them.
template <class F>
void Each_Ref(IPtr p, F&& f) {
  Block* b = B(p);
  switch (b->header.kind) {
    case Rational:
      f("numV", b->rat.numV, Of(Integer) | Of(Bignum) | Of(Undef));
      f("denV", b->rat.denV, Of(Integer) | Of(Bignum) | Of(Undef));
      break;
    case Set: f("set_value", b->set.set_value, Hash_Node); break;
    case Tuple: f("tuple_value", b->tuple.tuple_value, Of(Tree) | Elem | Nil_Only); break;
    case Code: case Join: f("cnext", b->code.cnext, Chain); break;
    // A constant may be a function's lines (a List), which its closure takes as cl_src.
    case Push_Label: case Push_Const: case Source: {
      f("cnext", b->f.cnext, Chain);
      int k = b->header.kind;
      f("Fcdata", b->f.Fcdata,
        k == Push_Label ? Chain : k == Push_Const ? Value | Of(List) : Of(String) | Nil_Only);
      break;
    }
    case Func:
      f("cl_code", b->close.cl_code, Chain);
      f("cl_src", b->close.cl_src, Of(String) | Of(List));  // a line, or a function's lines
      f("cl_override", b->close.cl_override, Hash_Node);  // the pairs assigned f(x) := y
      f("cl_env", b->close.cl_env, Of(List));
      break;
    case Assoc:  // a hidden variable of a former holds the List it collects
      f("var_value", b->assoc.var_value, b->assoc.var_index < 0 ? Value | Of(List) : Value);
      break;
    case Label: f("lab_value", b->lab.lab_value, Chain); break;
    case Iter:
      f("i_LHS", b->iter.i_LHS, Elem);
      f("i_Values", b->iter.i_Values, Of(List) | Of(Undef));
      f("i_Rest", b->iter.i_Rest, Of(Iter) | Nil_Only);
      break;
    case Ref:
      f("var_assoc", b->ref.var_assoc, Of(Assoc) | Nil_Only);
      f("sel_list", b->ref.sel_list, Of(Sel) | Nil_Only);
      break;
    case Sel:
      f("at_index", b->sel.at_index, Value | Of(List));  // a List: the arguments of f(a, b)
      f("to_index", b->sel.to_index, Value | Of(List));
      f("sel_next", b->sel.sel_next, Of(Sel) | Nil_Only);
      break;
    case List:  // a pair; a walk position holds the String it walks in next
      f("info", b->list.info, Any_Kind);
      f("next", b->list.next, Of(List) | Of(String));
      break;
    case Tree:
      f("tleft", b->tree.tleft, Of(Tree) | Elem);
      f("tright", b->tree.tright, Of(Tree) | Elem);
      break;
    case HTree:
      f("htleft", b->htree.htleft, Hash_Node);
      f("htright", b->htree.htright, Hash_Node);
      break;
    case AST:
      f("AST_More", b->ast.AST_More, Of(AST) | Nil_Only);
      // As the marker: a statement mark holds the pending marks, its line or a function's
      // lines.
      if (Role_Of_Kind(b->ast.AST_Kind) == Tree_Role::Mark) f("AST_1", b->ast.AST_1, Of(AST) | Of(String) | Of(List));
      break;
    case Set_Array: case Tuple_Array:
      for (int32_t i = 0, n = Array_Len(p); i < n; i++) f("data", b->array.data[i], Array_Entry);
      break;
    default: break;
  }
}

const char* Kind_Name(int k) {
  static const auto names = [] {
    std::array<const char*, Max_Kind + 1> n{};
    n.fill("a bad kind");
    n[0] = "kind 0";
#define TAVRO_KIND_NAME(code, name, variant, size) n[code] = #name;
    TAVRO_BLOCK_KINDS(TAVRO_KIND_NAME)
#undef TAVRO_KIND_NAME
    return n;
  }();
  return k >= 0 && k <= Max_Kind ? names[k] : "a bad kind";
}

// Block starts in [0, arena_brk), one bit per 2 bytes.
struct Start_Map {
  std::vector<uint64_t> bits;
  void Reset(uint32_t end) { bits.assign(end / 128 + 1, 0); }
  void Set(IPtr p) { bits[p / 128] |= uint64_t(1) << (p / 2 % 64); }
  bool Has(IPtr p) const {
    return (p & 1) == 0 && p / 128 < bits.size() && (bits[p / 128] >> (p / 2 % 64) & 1);
  }
};

std::string verify_why;

bool Failed(const char** why, const std::string& text) {
  verify_why = text;
  *why = verify_why.c_str();
  return false;
}

}  // namespace

bool Verify_Store(const char** why) {
  *why = nullptr;
  static Start_Map live;  // blocks that are not free
  live.Reset(arena_brk);
  std::vector<IPtr> frees;
  for (IPtr c = OM; c <= BigTen; c += Const_Stride) live.Set(c);
  for (IPtr seg = store.Store; seg; seg = Next_Seg(seg)) {
    IPtr start = List_Space(seg), end = start + Seg_Space;
    IPtr p = start;
    while (p < end) {
      int16_t s = B(p)->header.size;
      if (s < 8 || (s & 1)) return Failed(why, "block size below 8 or odd");
      if (B(p)->header.mark & Mark_Live) return Failed(why, "mark left set");
      int k = B(p)->header.kind;
      if (k < 1 || k > Max_Kind) return Failed(why, "bad kind");
      if (k == Free) frees.push_back(p);
      else live.Set(p);
      if (k == Bignum && (B(p)->bn.length < 0 || B(p)->bn.length > BN_Room(p)))
        return Failed(why, "bignum longer than its block");
      p += static_cast<IPtr>(s);
    }
    if (p != end) return Failed(why, "segment not tiled exactly");
  }
  for (const Large_Seg& l : large) {
    Block* b = B(l.block);
    if (b->header.size != Large_Size) return Failed(why, "large block without the large size");
    if (b->header.mark & Mark_Live) return Failed(why, "mark left set");
    int k = b->header.kind;
    if (k < 1 || k > Max_Kind || k == Free) return Failed(why, "bad kind of a large block");
    if (k == Bignum && (BN_Len(l.block) < 0 || BN_Len(l.block) > BN_Room(l.block)))
      return Failed(why, "bignum longer than its block");
    live.Set(l.block);
  }
  std::sort(frees.begin(), frees.end());
  std::vector<IPtr> listed;
  for (int c = 0; c < Free_Classes; c++) {
    IPtr head = store.Free_List[c];
    if ((head != Nil) != ((store.Free_Map >> c & 1) != 0))
      return Failed(why, "free map disagrees with the free list");
    for (IPtr f = head; f != Nil; f = B(f)->free.next_free) {
      if (!std::binary_search(frees.begin(), frees.end(), f)) {
        return Failed(why,
                      live.Has(f) ? "free list holds a used block" : "free list leaves the store");
      }
      if (Free_Class(B(f)->header.size) != c) return Failed(why, "free block in another class");
      if (listed.size() >= frees.size()) return Failed(why, "free list cycles");
      listed.push_back(f);
    }
  }
  std::sort(listed.begin(), listed.end());
  if (listed != frees) return Failed(why, "free block missing from the list");

  // Every reference of a block that is not free names a block that is not free either, of
  // a kind the field may hold.
  std::string bad;
  auto check = [&](IPtr p) {
    Each_Ref(p, [&](const char* field, IPtr q, Kinds allowed) {
      if (!bad.empty()) return;
      int k = live.Has(q) ? Kind(q) : -1;
      if (k >= 0 && ((allowed & Of(k)) || (q == Nil && (allowed & Nil_Only)))) return;
      char text[160];
      snprintf(text, sizeof text, "%s at %lu: %s refers to %s at %lu", Kind_Name(Kind(p)),
               static_cast<unsigned long>(p), field,
               k < 0 ? (std::binary_search(frees.begin(), frees.end(), q) ? "a free block"
                                                                         : "no block start")
                     : Kind_Name(k),
               static_cast<unsigned long>(q));
      bad = text;
    });
  };
  for (IPtr seg = store.Store; seg && bad.empty(); seg = Next_Seg(seg)) {
    IPtr end = List_Space(seg) + Seg_Space;
    for (IPtr p = List_Space(seg); p < end && bad.empty(); p += B(p)->header.size)
      if (Kind(p) != Free) check(p);
  }
  for (const Large_Seg& l : large) {
    if (!bad.empty()) break;
    check(l.block);
  }
  if (!bad.empty()) return Failed(why, bad);
  return true;
}

// ---------------------------------------------------------------------------------------
// The operand stack as slots

void Stack_Overflow() { Report("Error", "Stack Overflow"); }

void mcMkEmpty() { stack.Top = stack.AStack; }
IPtr New_Label(IPtr L) {
  IPtr l = New_Block(Label, 0);
  B(l)->lab.lab_value = L;
  return l;
}

void mcPLabel(IPtr L) { Push(New_Label(L)); }

// ---------------------------------------------------------------------------------------
// Texts of syntax-tree leaves

int32_t Text_Save(const char* s) {
  if (!unused_texts.empty()) {
    int32_t i = unused_texts.back();
    unused_texts.pop_back();
    texts[i] = s;
    return i;
  }
  texts.emplace_back(s);
  return static_cast<int32_t>(texts.size() - 1);
}

const char* Text_Get(int32_t i) { return texts[i].c_str(); }

void Text_Release(int32_t i) {
  if (i <= 0 || i >= static_cast<int32_t>(texts.size())) return;
  std::string().swap(texts[i]);
  unused_texts.push_back(i);
}

// ---------------------------------------------------------------------------------------
// Constructors

IPtr New_Integer(int32_t v) {
  if (v < -16383 || v > 16383) return New_Big(v);
  IPtr p = New_Block(Integer, 0);
  B(p)->integer.integer_value = static_cast<C_Int>(v);
  return p;
}

IPtr New_Boolean(int flag) { return flag ? ITRUE : IFALSE; }

IPtr New_Real(double x) {
  IPtr p = New_Block(Real, 0);
  B(p)->real.real_value = x;
  return p;
}

IPtr New_String_N(const char* s, int32_t n) {
  IPtr p = New_Block(String, n);
  memcpy(Str_Val(p), s, static_cast<size_t>(n));
  Str_Val(p)[n] = 0;
  return p;
}

IPtr New_String(const char* s) { return New_String_N(s, static_cast<int32_t>(strlen(s))); }

IPtr New_File(FILE* stream, char mode) {
  IPtr p = New_Block(File, 0);
  B(p)->file.file_value = File_Slot(stream);
  B(p)->file.file_mode = mode;
  return p;
}

IPtr New_List(IPtr info, IPtr next) {
  Slot_Frame frame;
  Push(info);
  Push(next);
  IPtr p = New_Block(List, 0);
  B(p)->list.info = info;
  B(p)->list.next = next;
  return p;
}

IPtr New_Tuple(IPtr c, int32_t origin) {
  Slot_Frame frame;
  IPtr* tree = Push_Slot();
  *tree = c;
  if (Kind(c) == List) *tree = mcList_Tree(c);
  *tree = mcTTrim(*tree);
  IPtr t = New_Block(Tuple, 0);
  B(t)->tuple.tuple_origin = origin;
  B(t)->tuple.tuple_value = *tree;
  Hold(*tree);
  return t;
}

IPtr New_Set(IPtr e) {
  Slot_Frame frame;
  IPtr* tree = Push_Slot();
  *tree = e;
  if (Kind(e) == List) {
    *tree = NilHT;
    for (IPtr l = e; l != Nil; l = B(l)->list.next) {
      // OM and NonPrint (a procedure's value) alike: no set holds an undefined element.
      if (Kind(B(l)->list.info) == Undef) return OM;
      mcNSHWith(B(l)->list.info, tree);
    }
  }
  return Wrap_Set(*tree);
}

IPtr Wrap_Set(IPtr tree) {
  Slot_Frame frame;
  Push(tree);
  IPtr s = New_Block(Set, 0);
  B(s)->set.set_value = tree;
  Hold(tree);
  return s;
}
