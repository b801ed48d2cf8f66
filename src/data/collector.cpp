// SPDX-License-Identifier: GPL-3.0-or-later
// The collector: the roots, marking with an explicit mark stack, the sweep of segments
// and large segments with the release of what dead blocks own outside the store (files,
// leaf texts, wide atom numbers), the growth rule, and the statistics of !gc_debug.
// Invariants: marking never recurses (a block is marked when pushed, so each is pushed
// once); after a sweep no block keeps Mark_Live and each run of dead blocks is one free
// stretch. The growth rule is widened: besides a segment whenever a collection reclaims
// less than one, the store grows until the free space it can use matches the live data
// (within the limit), so that collection work stays in proportion to allocation.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/hooks.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "../common/tree_kinds.h"
#include "filetab.h"
#include "store_internal.h"
#include "symbol.h"

Collector_State collector;

void Print_Stat(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(report.io_temp, IO_Temp_Size, fmt, ap);
  va_end(ap);
  mcEputs();
}

// ---------------------------------------------------------------------------------------
// Marking

namespace {

// Whether the stack grew; when memory is short it stays as it is.
bool Grow_Mark_Stack() {
  Collector_State& c = collector;
  size_t cap = c.mark_cap ? 2 * c.mark_cap : 4096;
  if (cap > c.mark_most) return false;
  IPtr* s = static_cast<IPtr*>(realloc(c.mark_stack, cap * sizeof(IPtr)));
  if (!s) return false;
  c.mark_stack = s;
  c.mark_cap = cap;
  return true;
}

// The kinds that hold no references: marked, never pushed.
constexpr uint32_t Leaf_Kinds = 1u << Atom | 1u << Boolean | 1u << Integer | 1u << Bignum |
                                1u << Real | 1u << String | 1u << Undef | 1u << Predef | 1u << File;

inline void Mark_Push(IPtr q) {
  if (q == Nil || q == 0) return;
  Block* c = B(q);
  if (c->header.mark & Mark_Live) return;
  c->header.mark |= Mark_Live;
  if (Leaf_Kinds >> c->header.kind & 1) return;
  if (collector.mark_sp == collector.mark_cap && !Grow_Mark_Stack()) {
    collector.mark_overflow = true;  // its children are marked by the rescan (Mark_All)
    return;
  }
  collector.mark_stack[collector.mark_sp++] = q;
}

// Marks and pushes the references a marked block holds.
void Mark_Children(IPtr p) {
  Block* b = B(p);
  switch (b->header.kind) {
    case Atom:
    case Boolean:
    case Integer:
    case Bignum:
    case Real:
    case String:
    case Undef:
    case Predef:
    case File: break;
    case Rational:
      Mark_Push(b->rat.numV);
      Mark_Push(b->rat.denV);
      break;
    case Set: Mark_Push(b->set.set_value); break;
    case Tuple: Mark_Push(b->tuple.tuple_value); break;
    case Code:
    case Join: Mark_Push(b->code.cnext); break;
    case Push_Label:
    case Push_Const:
    case Source:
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
    case Iter:
      Mark_Push(b->iter.i_LHS);
      Mark_Push(b->iter.i_Values);
      Mark_Push(b->iter.i_Rest);
      break;
    case Ref:
      Mark_Push(b->ref.var_assoc);
      Mark_Push(b->ref.sel_list);
      break;
    case Sel:
      Mark_Push(b->sel.at_index);
      Mark_Push(b->sel.to_index);
      Mark_Push(b->sel.sel_next);
      break;
    case List:
      Mark_Push(b->list.info);
      Mark_Push(b->list.next);
      break;
    case Tree:
      Mark_Push(b->tree.tleft);
      Mark_Push(b->tree.tright);
      break;
    case HTree:
      Mark_Push(b->htree.htleft);
      Mark_Push(b->htree.htright);
      break;
    case AST:
      Mark_Push(b->ast.AST_More);
      if (Role_Of_Kind(b->ast.AST_Kind) == Tree_Role::Mark) Mark_Push(b->ast.AST_1);
      break;
    case Set_Array:
    case Tuple_Array:
      for (int32_t i = 0, n = Array_Len(p); i < n; i++) Mark_Push(b->array.data[i]);
      break;
    default: tv_assert(!"markable kind");
  }
}

void Release_Dead(IPtr p) {
  Block* b = B(p);
  if (b->header.kind == File && b->file.file_value) {
    File_Close_Dead(b->file.file_value);
    b->file.file_value = 0;
  } else if (b->header.kind == AST && Role_Of_Kind(b->ast.AST_Kind) == Tree_Role::Leaf) {
    Text_Release(static_cast<int32_t>(b->ast.AST_1));
  } else if (b->header.kind == Atom && b->atom.atom_value == Wide_Atom) {
    heap_state.wide_atoms.erase(p);
  }
}

}  // namespace

namespace {

void Drain_Mark_Stack() {
  while (collector.mark_sp) Mark_Children(collector.mark_stack[--collector.mark_sp]);
}

// After an overflow of the marking stack: the children of every marked block are marked,
// pass after pass over the store, until a pass leaves no marked block unpushed.
void Rescan_Marked() {
  while (collector.mark_overflow) {
    collector.mark_overflow = false;
    auto rescan = [](IPtr p) {
      Block* b = B(p);
      if ((b->header.mark & Mark_Live) && !(Leaf_Kinds >> b->header.kind & 1)) {
        Mark_Children(p);
        Drain_Mark_Stack();
      }
    };
    for (IPtr seg = store.Store; seg; seg = Next_Seg(seg))
      for (IPtr p = List_Space(seg), end = p + Seg_Space; p < end;
           p += static_cast<IPtr>(B(p)->header.size))
        rescan(p);
    for (const Large_Seg& l : arena_state.large) rescan(l.block);
  }
}

}  // namespace

void Mark_All(IPtr p) {
  Mark_Push(p);
  Drain_Mark_Stack();
  Rescan_Marked();
}

static void Mark_Root(const IPtr* root) {
  if (root) Mark_All(*root);
}

static void Mark_Roots() {
  const Store_Roots& r = collector.roots;
  Mark_All(bindings.Environment);  // the current environment
  Mark_Globals();                  // bindings of global identifiers
  // the operand stack, bottom slot excluded
  for (IPtr* s = stack.Top; s > stack.AStack; s--) Mark_All(*s);
  Mark_Root(r.code);       // the code being executed
  Mark_Root(r.new_code);   // the code being built
  Mark_Root(r.live_ast);   // live syntax trees
  Mark_Root(r.last_line);  // source line of the running statement
  Mark_Root(r.func_list);  // function sources being captured
  for (IPtr p : store.reserve_blocks) Mark_All(p);  // the reserve held for an exhaustion
}

void Register_Roots(const Store_Roots& roots) { collector.roots = roots; }

void GC(int32_t needed) { Collect(needed, true, true); }

void Remember_Block(IPtr b) {
  if (b < Const_Area) return;
  B(b)->header.mark |= Mark_Remembered;
  collector.remembered.push_back(b);
}

// ---------------------------------------------------------------------------------------
// Generations

namespace {

// A full collection is due once the old data has grown by this factor since the last one
// (and past Old_Floor), so that full collections cost in proportion to the allocation
// between them; young ones cost what they find alive of what was made since.
constexpr int64_t Old_Growth = 2;
constexpr int64_t Old_Floor = 8 * Seg_Space;

// Near the memory limit every collection is full, so that what fits under the limit, the
// exhaustion report and its reserve are those of a store collected whole: within Near_Room
// of the limit, or once the old data passes half of it.
constexpr int64_t Near_Room = 8 << 20;

// A forced collection (stress testing) decides nothing about the limit: it is young also
// near the limit, so that the barriers and young collections are tested under any limit.
bool Limit_Near() {
  return static_cast<int64_t>(store.max_mem) - store.current_mem < Near_Room ||
         2 * collector.old_bytes > store.max_mem;
}

bool Full_Due(bool decide) {
  const Collector_State& c = collector;
  if (decide && Limit_Near()) return true;
  // The statistics of !gc_debug are those of a collection of everything; an open file
  // that became old is closed by the next collection once nothing refers to it.
  return switches.gc_debug || c.old_files ||
         c.old_bytes > Old_Growth * std::max(c.old_at_full, Old_Floor);
}

// Before a full collection: every block young again, nothing remembered.
void Clear_Marks() {
  constexpr uint8_t keep = static_cast<uint8_t>(~(Mark_Live | Mark_Remembered));
  for (IPtr seg = store.Store; seg; seg = Next_Seg(seg))
    for (IPtr p = List_Space(seg), end = p + Seg_Space; p < end;
         p += static_cast<IPtr>(B(p)->header.size))
      B(p)->header.mark &= keep;
  for (const Large_Seg& l : arena_state.large) B(l.block)->header.mark &= keep;
  collector.remembered.clear();
  collector.scanned.clear();
}

// A young collection also marks from the old blocks changed since the last collection and
// from the old blocks of the kinds always scanned.
// The remembered set is emptied when what it leads to becomes old.
void Mark_Changed(bool promote) {
  Collector_State& c = collector;
  for (IPtr p : c.remembered) {
    if (promote) B(p)->header.mark &= static_cast<uint8_t>(~Mark_Remembered);
    Mark_Children(p);
    Drain_Mark_Stack();
  }
  if (promote) c.remembered.clear();
  for (IPtr p : c.scanned) {
    Mark_Children(p);
    Drain_Mark_Stack();
  }
  Rescan_Marked();
}

}  // namespace

void Forget_Young_In(const std::vector<IPtr>& segs) {
  std::vector<Young_Space>& y = collector.young;
  auto in = [&](const Young_Space& s) {
    auto it = std::upper_bound(segs.begin(), segs.end(), s.at);
    return it != segs.begin() && s.at < *(it - 1) + Seg_Stride;
  };
  y.erase(std::remove_if(y.begin(), y.end(), in), y.end());
}

void Reset_Generations() {
  Collector_State& c = collector;
  c.remembered.clear();
  c.scanned.clear();
  c.young.clear();
  c.old_seg = c.old_bytes = c.old_at_full = 0;
  c.any_old = c.old_files = false;
}

// ---------------------------------------------------------------------------------------
// Sweeping and growth

namespace {

// The free space a collection leaves, in percent of the live data in segments.
constexpr int64_t Free_Percent = 100;

struct Sweep_Totals {
  int32_t marked = 0, unmarked = 0, biggest = 0, inuse = 0, reclaimed = 0;
};

// How a collection treats what it finds alive: everything was marked again (full), the new
// blocks that live become old (young), or they stay new (a forced collection that keeps
// them so, to test the barriers over more than one allocation).
enum class Pass { full, full_sticky, young, keep_young };

// Turns each run of dead blocks of [start, end) into one free stretch, which new blocks
// will fill; the marks of live blocks stay (they are old now) unless they are kept young.
void Sweep_Space(IPtr start, IPtr end, Pass pass, Sweep_Totals& t,
                 std::vector<Young_Space>& young) {
  IPtr run = 0;  // the first dead block since the last live one
  int32_t run_size = 0;
  auto end_run = [&] {
    if (!run_size) return;
    Free_Push(run, run_size);
    if (pass == Pass::young || pass == Pass::full_sticky) young.push_back({run, run_size});
    t.biggest = std::max(t.biggest, run_size);
    run_size = 0;
  };
  for (IPtr p = start; p < end;) {
    Block* b = B(p);
    int16_t size = b->header.size;
    if (b->header.mark & Mark_Live) {
      end_run();
      t.marked++;
      t.inuse += size;
      int8_t k = b->header.kind;
      if (pass == Pass::keep_young || pass == Pass::full)
        b->header.mark &= static_cast<uint8_t>(~Mark_Live);
      else if (Always_Scanned >> k & 1) collector.scanned.push_back(p);
      else if (pass == Pass::young && k == File && b->file.file_value) collector.old_files = true;
    } else {
      t.unmarked++;
      t.reclaimed += size;
      int8_t k = b->header.kind;
      if (k == File || k == AST || k == Atom) Release_Dead(p);
      if (b->header.mark & Mark_Side) Release_Side_Record(p);
      if (!run_size) run = p;
      run_size += size;
    }
    p += static_cast<IPtr>(size);
  }
  end_run();
}

// One collection: of everything when full (every segment swept), else of the blocks made
// since the last one (only the space handed out since is swept). In a young collection the
// totals count the new blocks only.
Sweep_Totals Collect_Pass(Pass pass) {
  const bool full = pass == Pass::full;
  Collector_State& c = collector;
  store.collections++;  // what is remembered of block addresses ends here
  Forget_Lookups();
  if (store.gc_stress > 0 && (pass != Pass::keep_young || c.forced_passes % 8 == 0)) {
    // A missed write barrier shows here, within eight forced collections of the store and
    // before the block it refers to is made old.
    const char* why;
    if (!Check_Generations(&why)) Assert_Fail(why, __FILE__, __LINE__);
  }
  // Near the limit a full collection leaves every block new, as the next will be full too:
  // it then need not clear the marks first.
  if (full && !Limit_Near()) pass = Pass::full_sticky;
  if (full && c.any_old) Clear_Marks();
  if (full) c.remembered.clear(), c.scanned.clear();
  c.old_files = false;
  Mark_Roots();
  if (!full) Mark_Changed(pass == Pass::young);

  Free_Clear();
  Sweep_Totals t;
  std::vector<Young_Space> spaces;
  spaces.swap(c.young);
  c.young.reserve(spaces.size() + 16);
  if (full) {
    for (IPtr seg = store.Store; seg; seg = Next_Seg(seg)) {
      Sweep_Space(List_Space(seg), List_Space(seg) + Seg_Space, pass, t, c.young);
      if (pass == Pass::full) c.young.push_back({List_Space(seg), Seg_Space});
    }
  } else {
    for (const Young_Space& y : spaces)
      Sweep_Space(y.at, y.at + static_cast<IPtr>(y.bytes), pass, t, c.young);
    if (pass == Pass::keep_young) c.young.swap(spaces);  // the new blocks lie there still
  }
  Trim_Idle_Regions();
  const int32_t seg_part = t.inuse;
  // Large blocks: kept while marked, their segments released once dead.
  // Kept in place: a collection allocates nothing outside the store.
  size_t kept = 0;
  int64_t large_live = 0;
  for (Large_Seg& l : arena_state.large) {
    Block* b = B(l.block);
    if (b->header.mark & Mark_Live) {
      if ((pass == Pass::keep_young && !l.old) || pass == Pass::full) {
        if (pass == Pass::full) {
          t.marked++;
          t.inuse += static_cast<int32_t>(l.bytes);
          large_live += l.bytes;
          l.old = false;
        }
        b->header.mark &= static_cast<uint8_t>(~Mark_Live);
        arena_state.large[kept++] = l;
        continue;
      }
      large_live += l.bytes;
      if (full || !l.old) {
        t.marked++;
        t.inuse += static_cast<int32_t>(l.bytes);
        if (Always_Scanned >> b->header.kind & 1) c.scanned.push_back(l.block);
      }
      l.old = true;
      arena_state.large[kept++] = l;
    } else {
      t.unmarked++;
      Release_Dead(l.block);
      store.current_mem -= static_cast<int32_t>(l.bytes);
      Give_Region(l.block, Round16(l.bytes));
    }
  }
  arena_state.large.resize(kept);
  heap_state.large_made = 0;
  // The old bytes also stand for the live data after a full collection that leaves every
  // block new (the growth rule's measure).
  if (full) {
    c.old_seg = seg_part;
    c.full_passes++;
  } else {
    if (pass == Pass::young) c.old_seg = (c.any_old ? c.old_seg : 0) + seg_part;
    c.young_passes++;
  }
  if (pass != Pass::keep_young) c.any_old = pass != Pass::full;
  c.old_bytes = c.old_seg + large_live;
  if (full) c.old_at_full = c.old_bytes;
  heap_state.live = c.old_bytes;
  hooks.collect(Store_Event::Collected,
                static_cast<int32_t>(std::min<int64_t>(c.old_bytes, INT32_MAX)));

  if (switches.gc_debug) {
    Print_Stat("bytes\t reclaimed = %ld   in use = %ld\n", static_cast<long>(t.reclaimed),
               static_cast<long>(t.inuse));
    Print_Stat("blocks reclaimed = %ld   in use = %ld\n", static_cast<long>(t.unmarked),
               static_cast<long>(t.marked));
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
  return t;
}

}  // namespace

// A collection; a forced one (stress testing) skips the decision to grow. A young
// collection that leaves too little room under the limit is followed by a full one, so
// that the limit and its report are those of a store collected whole.
void Collect(int32_t needed, bool decide, bool full) {
  Signals_Held held;
  full = full || Full_Due(decide);
  // Forced collections keep what they find alive young but every Keep_Young_Passes-th, so
  // that a store into an old block without its barrier is seen while the block it refers
  // to is still new.
  constexpr uint64_t Keep_Young_Passes = 64;
  Pass pass = full                                                           ? Pass::full
              : decide || ++collector.forced_passes % Keep_Young_Passes == 0 ? Pass::young
                                                                             : Pass::keep_young;
  Sweep_Totals t = Collect_Pass(pass);
  if (!decide) return;
  // Free space that the allocations since the last collection left behind was in pieces
  // too small for what they asked: it does not count as room for the next interval.
  int64_t unused = std::max<int64_t>(0, collector.left_free - store.handed_out);
  store.handed_out = 0;
  auto collect_all = [&] {
    full = true;
    t = Collect_Pass(Pass::full);
  };
  if (needed > Seg_Space) {
    // A large request needs room under the limit, not free-list space; what the growth
    // rule took in advance is given back for it, as far as it is wholly free.
    auto over = [&] {
      return static_cast<int64_t>(store.current_mem) + ((needed + 1) & ~1) - store.max_mem;
    };
    if (!full && over() > 0) collect_all();
    collector.left_free = t.reclaimed;
    if (over() > 0) Release_Free_Segments(over());
    if (over() > 0) Exhausted();
    return;
  }
  int64_t free = t.reclaimed;
  if (!(needed <= t.biggest && t.reclaimed >= Seg_Space)) {
    if (!full && static_cast<int64_t>(store.current_mem) + Seg_Charge > store.max_mem) {
      collect_all();
      free = t.reclaimed;
    }
    if (!(needed <= t.biggest && t.reclaimed >= Seg_Space)) {
      if (!Add_Segment()) Out_Of_Room();
      free += Seg_Space;
    }
  }
  collector.left_free = free;
  // Beyond that rule the store grows, within the limit, until the free space it can use
  // is Free_Percent of the live data: the next collection then waits for as much
  // allocation as there is data to mark, and a program that builds a large value does
  // constant collection work per allocation instead of re-marking it every few segments.
  // Near the limit it takes at most half of what the limit leaves beyond the live data,
  // so that large blocks keep room; unusable pieces are made up for only up to three
  // times the target.
  int64_t target = std::min(collector.old_seg * Free_Percent / 100,
                            (static_cast<int64_t>(store.max_mem) - collector.old_bytes) / 2);
  int64_t usable = free - std::min(unused, free);
  while (usable < target && free < 3 * target && Add_Segment()) {
    free += Seg_Space;
    usable += Seg_Space;
  }
  collector.left_free = free;
  Hold_Reserve(free);
}
