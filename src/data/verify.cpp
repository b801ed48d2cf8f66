// SPDX-License-Identifier: GPL-3.0-or-later
// The heap verifier, for tests and the debug build: the tiling of every segment, the
// free lists against the free blocks, the marks, the large segments, and every reference
// a block holds pointing at a live block of a kind its field may hold.
// It only reads the store; a failure's text stays in verifier.verify_why until the next.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "../common/tree_kinds.h"
#include "store_internal.h"

Verifier_State verifier;

namespace {

// The kinds a reference field may point at, as a bit set; Nil_Only admits the constant Nil
// where other Lists may not stand.
using Kinds = uint32_t;
constexpr Kinds Of(int k) { return 1u << k; }
constexpr Kinds Nil_Only = 1u << 31;
constexpr Kinds Any_Kind = ~Of(Free) & ((Of(Max_Kind) << 1) - 2);
constexpr Kinds Value = Of(Atom) | Of(Boolean) | Of(Integer) | Of(Bignum) | Of(Real) |
                        Of(Rational) | Of(Set) | Of(String) | Of(Tuple) | Of(Undef) | Of(Func) |
                        Of(Predef) | Of(File);
constexpr Kinds Elem = Value | Of(Ref);  // tuples of references are assignment targets
constexpr Kinds Chain =
    Of(Code) | Of(Join) | Of(Push_Label) | Of(Push_Const) | Of(Source) | Nil_Only;
constexpr Kinds Hash_Node = Of(HTree) | Of(List) | Elem;  // a List is a bin of equal hashes
// Arrays are also the work tables of the built-ins, which may hold lists, and the stacks
// of walks (mcWalk_Start), which hold tree nodes.
constexpr Kinds Array_Entry =
    Elem | Of(Set_Array) | Of(Tuple_Array) | Of(List) | Of(Tree) | Of(HTree);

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
    case Code:
    case Join: f("cnext", b->code.cnext, Chain); break;
    // A constant may be a function's lines (a List), which its closure takes as cl_src.
    case Push_Label:
    case Push_Const:
    case Source: {
      f("cnext", b->f.cnext, Chain);
      int k = b->header.kind;
      f("Fcdata", b->f.Fcdata,
        k == Push_Label   ? Chain
        : k == Push_Const ? Value | Of(List)
                          : Of(String) | Nil_Only);
      break;
    }
    case Func:
      f("cl_code", b->close.cl_code, Chain);
      f("cl_src", b->close.cl_src, Of(String) | Of(List));  // a line, or a function's lines
      f("cl_override", b->close.cl_override, Hash_Node);    // the pairs assigned f(x) := y
      f("cl_env", b->close.cl_env, Of(List));
      break;
    case Assoc:  // a hidden variable of a former holds the List it collects
      f("var_value", b->assoc.var_value, b->assoc.var_index < 0 ? Value | Of(List) : Value);
      break;
    case Label: f("lab_value", b->lab.lab_value, Chain); break;
    case Iter:
      f("i_LHS", b->iter.i_LHS, Elem);
      f("i_Values", b->iter.i_Values, Of(List) | Of(Undef) | Of(Tuple_Array));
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
      if (Role_Of_Kind(b->ast.AST_Kind) == Tree_Role::Mark)
        f("AST_1", b->ast.AST_1, Of(AST) | Of(String) | Of(List));
      break;
    case Set_Array:
    case Tuple_Array:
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

bool Failed(const char** why, const std::string& text) {
  verifier.verify_why = text;
  *why = verifier.verify_why.c_str();
  return false;
}

}  // namespace

bool Verify_Store(const char** why) {
  *why = nullptr;
  Start_Map& live = verifier.live;
  live.Reset(arena_state.arena_brk);
  std::vector<IPtr> frees;
  for (IPtr c = OM; c <= BigTen; c += Const_Stride) live.Set(c);
  for (IPtr seg = store.Store; seg; seg = Next_Seg(seg)) {
    IPtr start = List_Space(seg), end = start + Seg_Space;
    IPtr p = start;
    while (p < end) {
      int16_t s = B(p)->header.size;
      if (s < 8 || (s & 1)) return Failed(why, "block size below 8 or odd");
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
  for (const Large_Seg& l : arena_state.large) {
    Block* b = B(l.block);
    if (b->header.size != Large_Size) return Failed(why, "large block without the large size");
    int k = b->header.kind;
    if (k < 1 || k > Max_Kind || k == Free) return Failed(why, "bad kind of a large block");
    if (k == Bignum && (BN_Len(l.block) < 0 || BN_Len(l.block) > BN_Room(l.block)))
      return Failed(why, "bignum longer than its block");
    live.Set(l.block);
  }
  std::sort(frees.begin(), frees.end());
  size_t sided = 0;
  for (IPtr seg = store.Store; seg; seg = Next_Seg(seg)) {
    IPtr end = List_Space(seg) + Seg_Space;
    for (IPtr p = List_Space(seg); p < end; p += B(p)->header.size)
      if (Kind(p) != Free && (B(p)->header.mark & Mark_Side)) sided++;
  }
  if (sided != Side_Record_Count()) return Failed(why, "side records and marked blocks differ");
  if (const char* side_why; !Check_Side_Records(&side_why)) return Failed(why, side_why);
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
  for (const Large_Seg& l : arena_state.large) {
    if (!bad.empty()) break;
    check(l.block);
  }
  if (!bad.empty()) return Failed(why, bad);
  return Check_Generations(why);
}

// Calls f on every block that is not free, in the segments and the large ones.
template <class F>
static void Each_Block(F&& f) {
  for (IPtr seg = store.Store; seg; seg = Next_Seg(seg)) {
    IPtr end = List_Space(seg) + Seg_Space;
    for (IPtr p = List_Space(seg); p < end; p += B(p)->header.size)
      if (Kind(p) != Free) f(p);
  }
  for (const Large_Seg& l : arena_state.large) f(l.block);
}

bool Check_Generations(const char** why) {
  *why = nullptr;
  const Collector_State& c = collector;
  // Both lists hold each block once: their lengths are compared with the marks' counts.
  size_t remembered = 0, scanned = 0;
  std::string bad;
  Each_Block([&](IPtr p) {
    if (!bad.empty()) return;
    uint8_t mark = B(p)->header.mark;
    int k = Kind(p);
    if (mark & Mark_Remembered) {
      remembered++;
      if (!(mark & Mark_Live)) bad = "a remembered block that is not old";
      return;
    }
    if (!(mark & Mark_Live)) return;
    if (Always_Scanned >> k & 1) {
      scanned++;
      return;
    }
    Each_Ref(p, [&](const char* field, IPtr q, Kinds) {
      if (!bad.empty() || q < Const_Area || (B(q)->header.mark & Mark_Live)) return;
      char text[160];
      snprintf(text, sizeof text,
               "old block refers to a new one (a write barrier missed): %s at %lu: %s refers to "
               "%s at %lu",
               Kind_Name(k), static_cast<unsigned long>(p), field, Kind_Name(Kind(q)),
               static_cast<unsigned long>(q));
      bad = text;
    });
  });
  if (bad.empty()) {
    for (IPtr p : c.remembered)
      if (!(B(p)->header.mark & Mark_Remembered)) bad = "the remembered set holds a block not marked so";
    for (IPtr p : c.scanned)
      if (!(B(p)->header.mark & Mark_Live) || !(Always_Scanned >> Kind(p) & 1))
        bad = "the scanned list holds a block that is not an old one of its kinds";
  }
  if (bad.empty() && remembered != c.remembered.size())
    bad = "a remembered block off the remembered set";
  if (bad.empty() && scanned != c.scanned.size())
    bad = "an old block of the kinds always scanned missing from the scanned list";
  if (!bad.empty()) return Failed(why, bad);
  return true;
}
