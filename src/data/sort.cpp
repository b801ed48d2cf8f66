// SPDX-License-Identifier: GPL-3.0-or-later
// The printing order and the sorted copies behind ordered printing. Numbers come first,
// then the other kinds by kind code. Two OMs are equal; two files, and two blocks of any
// internal kind, are ordered by their place in the store, which is stable while they live.
#include "sort.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "../common/check.h"
#include "../common/hooks.h"
#include "../common/stack.h"
#include "manager.h"
#include "micro.h"

int lt(IPtr a, IPtr b) {
  bool na = is_num(a), nb = is_num(b);
  if (na && nb) return mcLt(a, b);
  if (na || nb) return na;
  int ka = Kind(a), kb = Kind(b);
  if (ka != kb) return ka < kb;
  switch (ka) {
    case Atom: return Atom_Serial(a) < Atom_Serial(b);
    case Boolean: return B(a)->boolean.boolean_value < B(b)->boolean.boolean_value;
    case String: return strcmp(Str_Val(a), Str_Val(b)) < 0;
    case Func: return B(a)->close.cl_cnt < B(b)->close.cl_cnt;
    case Predef:
      return strcmp(hooks.predefined_name(B(a)->pd.pd_name),
                    hooks.predefined_name(B(b)->pd.pd_name)) < 0;
    case Set_Array: {
      int32_t la = Array_Len(a), lb = Array_Len(b);
      if (la != lb) return la < lb;
      return lex(a, b);
    }
    case Tuple_Array: return lex(a, b);
    case Undef: return 0;
    default: return a < b;
  }
}

int lex(IPtr a, IPtr b) {
  Depth_Guard guard;
  int32_t la = Array_Len(a), lb = Array_Len(b);
  for (int32_t i = 0; i < la && i < lb; i++) {
    Walk_Step();
    IPtr x = B(a)->array.data[i], y = B(b)->array.data[i];
    if (lt(x, y)) return 1;
    if (lt(y, x)) return 0;
  }
  return la < lb;
}

// Position p's children are 2p and 2p + 1, so position 0 has the one child 1.
void heapify(IPtr* base, int32_t first, int32_t stop) {
  int32_t p = first;
  for (;;) {
    Walk_Step();
    int32_t m = p;
    if (p > 0 && 2 * p < stop && lt(base[m], base[2 * p])) m = 2 * p;  // 0 is not its own child
    if (2 * p + 1 < stop && lt(base[m], base[2 * p + 1])) m = 2 * p + 1;
    if (m == p) return;
    std::swap(base[p], base[m]);
    p = m;
  }
}

void sort(IPtr* base, int32_t count) {
  for (int32_t i = count / 2; i >= 0; i--) heapify(base, i, count);
  for (int32_t n = count - 1; n >= 1; n--) {
    std::swap(base[0], base[n]);
    heapify(base, 0, n);
  }
}

// The entries are sorted in an aligned copy; the block keeps them all reachable meanwhile.
void Sort_Array(IPtr arr) {
  int32_t n = Array_Len(arr);
  std::vector<IPtr> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) v[i] = B(arr)->array.data[i];
  sort(v.data(), n);
  Write_Barrier(arr);
  for (int32_t i = 0; i < n; i++) B(arr)->array.data[i] = v[i];
}

// An array of x's elements (a set in traversal order) or components, not yet copied.
static IPtr Flat_Copy(IPtr x) {
  bool set = Kind(x) == Set;
  IPtr tree = B(x)->tuple.tuple_value;
  if (set) tree = B(x)->set.set_value;
  IPtr arr = New_Block(set ? Set_Array : Tuple_Array, mcLen(x));
  Elem_Walk w(tree);
  IPtr e;
  for (int32_t i = 0; w.Next(&e); i++) {
    Write_Barrier(arr);
    B(arr)->array.data[i] = e;
  }
  return arr;
}

static bool Copied(IPtr x) { return Kind(x) == Set || Kind(x) == Tuple; }

// Depth-first with an explicit stack: the arrays being filled are chained in one slot,
// so nesting of any depth is copied without recursion.
static IPtr Copy_Walk(IPtr x) {
  Slot_Frame frame;
  IPtr* frames = Push_Slot();
  std::vector<int32_t> next{0};
  *frames = Flat_Copy(x);
  *frames = New_List(*frames, Nil);
  for (;;) {
    IPtr a = B(*frames)->list.info;
    int32_t i = next.back();
    if (i < Array_Len(a)) {
      IPtr e = B(a)->array.data[i];
      if (Copied(e)) {
        IPtr* c = Push_Slot();
        *c = Flat_Copy(e);
        *frames = New_List(*c, *frames);
        stack.Top = c - 1;
        next.push_back(0);
      } else {
        next.back()++;
      }
      continue;
    }
    if (Kind(a) == Set_Array) Sort_Array(a);
    *frames = B(*frames)->list.next;
    next.pop_back();
    if (next.empty()) return a;
    IPtr parent = B(*frames)->list.info;
    Write_Barrier(parent);
    B(parent)->array.data[next.back()] = a;
    next.back()++;
  }
}

IPtr PrintCopy(IPtr x) {
  if (!Copied(x)) return x;
  // The positions live outside the store: running out of memory there is the store's report.
  try {
    return Copy_Walk(x);
  } catch (const std::bad_alloc&) {
    Memory_Exhausted();
  }
}
