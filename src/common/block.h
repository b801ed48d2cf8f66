// SPDX-License-Identifier: GPL-3.0-or-later
// Value blocks: the kind codes, the header and every variant of the store's blocks.
// Blocks live in one arena and are referred to by 32-bit byte offsets (IPtr); the
// layouts are packed to 2-byte alignment so their sizes are those the store charges.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

using IPtr = uint32_t;
using C_Int = int16_t;
// Flags are 16-bit integers used as 0/1, as the rest of the system expects.
using flag = int16_t;
using C_Instr = int8_t;
using C_Pos = int32_t;  // 32-bit tuple lengths, indices and origins
using C_Real = double;

// X(code, name, variant, size): every block kind with its variant and the variant size
// the store charges; size 0 for the kinds whose size grows with an element count (the
// store computes those) and for the two that are never allocated (Undef, Free).
#define TAVRO_BLOCK_KINDS(X)                                            \
  X(1, Atom, Atom_Block, 2)                                             \
  X(2, Boolean, Bool_Block, 2)                                          \
  X(3, Integer, Int_Block, 2)                                           \
  X(4, Bignum, BN_Block, 0)           /* 2n + 6 */                      \
  X(5, Real, Real_Block, 8)                                             \
  X(6, Rational, Rational_Block, 8)                                     \
  X(7, Set, Set_Block, 8)                                               \
  X(8, String, Str_Block, 0)          /* n + 6 rounded down to even */  \
  X(9, Tuple, Tuple_Block, 12)                                          \
  X(10, Undef, Undef_Block, 0)        /* the constants only */          \
  X(11, Code, C_Block, 0)             /* n + 11 rounded down to even */ \
  X(12, Join, J_Block, 4)                                               \
  X(13, Push_Label, F_Block, 8)                                         \
  X(14, Push_Const, F_Block, 8)                                         \
  X(15, Source, F_Block, 8)                                             \
  X(16, Func, Close_Block, 20)                                          \
  X(17, Assoc, Assoc_Block, 6)                                          \
  X(18, Predef, Pd_Block, 12)                                           \
  X(19, Label, Lab_Block, 4)                                            \
  X(20, Iter, Iter_Block, 16)                                           \
  X(21, Ref, Ref_Block, 8)                                              \
  X(22, Sel, Sel_Block, 14)                                             \
  X(23, Free, Free_Block, 0)          /* the store's own */             \
  X(24, List, List_Block, 8)                                            \
  X(25, Tree, Tree_Block, 14)                                           \
  X(26, HTree, HTree_Block, 16)                                         \
  X(27, AST, AST_Block, 14)                                             \
  X(28, File, File_Block, 8)                                            \
  X(29, Set_Array, Array_Block, 0)    /* 4n + 6 */                      \
  X(30, Tuple_Array, Array_Block, 0)  /* 4n + 6 */

enum Type_Tags : int8_t {
#define TAVRO_KIND_TAG(code, name, variant, size) name = code,
  TAVRO_BLOCK_KINDS(TAVRO_KIND_TAG)
#undef TAVRO_KIND_TAG
};
// The highest kind code; 0 and codes above it are never a block's kind.
constexpr int Max_Kind = std::max({
#define TAVRO_KIND_CODE(code, name, variant, size) code,
    TAVRO_BLOCK_KINDS(TAVRO_KIND_CODE)
#undef TAVRO_KIND_CODE
});

#pragma pack(push, 2)

struct Block_Head {
  int8_t kind;
  uint8_t mark;
  int16_t size;  // bytes occupied, header included; Large_Size for a block with a segment of its own
};
constexpr int16_t Large_Size = -1;

// The mark byte: bit 0 is the collector's mark, kept by the blocks that survived a collection
// (bits 3 and 4: see Mark_Side, Mark_Remembered); bits 1 and 2 count the
// holders of a block (none, one, more), kept for tuples and sets and the nodes of their trees,
// never counted down. A tree node counts the nodes, tuples, sets and closures that hold it. A tuple
// or a set counts one only while a variable holds it alone, having been given it by an assignment
// to a component or an image; one read out of a variable or held anywhere else counts more. Such an
// assignment may change the value in place where the value and every node on the path count one.
constexpr uint8_t Mark_Live = 1;
// Bit 3: the block has a record kept beside the store (a long bin's index), which the sweep
// releases when the block dies.
constexpr uint8_t Mark_Side = 1 << 3;
// Bit 4: the block is old (it keeps Mark_Live between collections) and has been changed since
// the last collection: it is on the collector's remembered set (Write_Barrier, data/store.h).
constexpr uint8_t Mark_Remembered = 1 << 4;
constexpr int Holders_Shift = 1;
constexpr uint8_t Holders_Mask = 3 << Holders_Shift;
enum Holders_Count : uint8_t { Held_None = 0, Held_Once = 1, Held_More = 2 };

struct Atom_Block { C_Int atom_value; };
struct Bool_Block { C_Int boolean_value; };
struct Int_Block { C_Int integer_value; };
struct BN_Block { C_Int sign; C_Int length; C_Int digits[1]; };
struct Real_Block { C_Real real_value; };
struct Rational_Block { IPtr numV; IPtr denV; };
struct Set_Block { C_Int id_watched; IPtr set_value; C_Int set_hash; };
struct Str_Block { C_Int id_watched; char string_value[2]; };
struct Tuple_Block { C_Int id_watched; C_Pos tuple_origin; IPtr tuple_value; C_Int tuple_hash; };
struct Undef_Block { C_Instr OM_value; };
struct C_Block { IPtr cnext; uint8_t code[2]; };
struct J_Block { IPtr cnext; };
struct F_Block { IPtr cnext; IPtr Fcdata; };
struct Close_Block { C_Int id_watched; IPtr cl_code; IPtr cl_env; IPtr cl_override; IPtr cl_src; C_Int cl_cnt; };
struct Assoc_Block { C_Int var_index; IPtr var_value; };
// A predefined function names its entry of the function table; no native pointer lives in the store.
struct Pd_Block { C_Int id_watched; int32_t pd_code; C_Int arg_count; int32_t pd_name; };
struct Lab_Block { IPtr lab_value; };
struct Iter_Block { IPtr i_LHS; IPtr i_Values; IPtr i_Rest; C_Int i_cnt; C_Instr i_kind; };
struct Ref_Block { IPtr var_assoc; IPtr sel_list; };
struct Sel_Block { C_Instr sel_is; IPtr at_index; IPtr to_index; IPtr sel_next; };
struct Free_Block { IPtr next_free; };
struct List_Block { IPtr info; IPtr next; };
struct Tree_Block { IPtr tleft; IPtr tright; C_Pos len; C_Int hgt; };
struct HTree_Block { IPtr htleft; IPtr htright; C_Int hmax; C_Pos hlen; C_Int hhgt; };
// For the literal-text kinds AST_1 holds an index into the text table, not a reference.
struct AST_Block { IPtr AST_More; IPtr AST_1; IPtr AST_2; C_Int AST_Kind; };
// file_value is a slot of the open-file table (0 = closed); see files.h.
struct File_Block { int32_t file_value; C_Int file_eof; C_Instr file_mode; C_Instr file_last; };
struct Array_Block { C_Int len; IPtr data[1]; };

struct Block {
  Block_Head header;
  union {
    Atom_Block atom;
    Bool_Block boolean;
    Int_Block integer;
    BN_Block bn;
    Real_Block real;
    Rational_Block rat;
    Set_Block set;
    Str_Block str;
    Tuple_Block tuple;
    Undef_Block undef;
    C_Block code;
    J_Block join;
    F_Block f;
    Close_Block close;
    Assoc_Block assoc;
    Pd_Block pd;
    Lab_Block lab;
    Iter_Block iter;
    Ref_Block ref;
    Sel_Block sel;
    Free_Block free;
    List_Block list;
    Tree_Block tree;
    HTree_Block htree;
    AST_Block ast;
    File_Block file;
    Array_Block array;
  };
};

#pragma pack(pop)

static_assert(sizeof(Block_Head) == 4);
// Each fixed-size variant is exactly as large as the store charges for it.
#define TAVRO_KIND_SIZE(code, name, variant, size) \
  static_assert(size == 0 || sizeof(variant) == size, #variant " of kind " #name);
TAVRO_BLOCK_KINDS(TAVRO_KIND_SIZE)
#undef TAVRO_KIND_SIZE

// The arena that holds every block; an IPtr is a byte offset into it.
extern char* arena;
inline Block* B(IPtr p) { return reinterpret_cast<Block*>(arena + p); }
inline int Kind(IPtr p) { return B(p)->header.kind; }

// Static constants at fixed offsets at the start of the arena, compared by identity.
constexpr IPtr Const_Stride = 32;
constexpr IPtr OM = 1 * Const_Stride;
constexpr IPtr NonPrint = 2 * Const_Stride;
constexpr IPtr ITRUE = 3 * Const_Stride;
constexpr IPtr IFALSE = 4 * Const_Stride;
constexpr IPtr Nil = 5 * Const_Stride;
constexpr IPtr NilT = 6 * Const_Stride;
constexpr IPtr NilHT = 7 * Const_Stride;
constexpr IPtr BigOne = 8 * Const_Stride;
constexpr IPtr BigTwo = 9 * Const_Stride;
constexpr IPtr BigTen = 10 * Const_Stride;
constexpr IPtr Const_Area = 12 * Const_Stride;  // first byte after the constants

// The holders of a tuple, a set or a tree node (the constants count none and are never
// changed).
inline int Holders(IPtr p) { return (B(p)->header.mark & Holders_Mask) >> Holders_Shift; }
inline void Set_Holders(IPtr p, Holders_Count n) {
  if (p < Const_Area) return;
  uint8_t& m = B(p)->header.mark;
  m = static_cast<uint8_t>((m & ~Holders_Mask) | n << Holders_Shift);
}
// p is held once more: by a node or a value if p is a tree node, by anything if a tuple or
// a set.
inline void Hold(IPtr p) {
  int k = Kind(p);
  if (k == Tuple || k == Set) Set_Holders(p, Held_More);
  else if (k == Tree || k == HTree) Set_Holders(p, Holders(p) == Held_None ? Held_Once : Held_More);
}

// Convenience readers used everywhere.
inline C_Int Int_Val(IPtr p) { return B(p)->integer.integer_value; }
inline char* Str_Val(IPtr p) { return B(p)->str.string_value; }
inline C_Int* BN_Digits(IPtr p) { return B(p)->bn.digits; }
