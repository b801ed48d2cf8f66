// SPDX-License-Identifier: GPL-3.0-or-later
// The instruction set: one list from which the opcodes, the handler declarations, the
// instruction table and the listing names are all generated, so they cannot drift apart.
// Stack effects read from deeper to top; L is a Label pushed just before the instruction.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "exec.h"

// X(opcode, name, handler). Opcodes 0, 39, 41 and 42 are unused and never emitted.
#define TAVRO_INSTRUCTIONS(X)                                                               \
  X(1, Div, opDiv)               /* a b -> r            integer division */               \
  X(2, Eq, opEq)                 /* a b -> bool */                                         \
  X(3, Exp, opExp)               /* a b -> r            power */                          \
  X(4, Ge, opGe)                 /* a b -> bool */                                         \
  X(5, Gt, opGt)                 /* a b -> bool */                                         \
  X(6, Impl, opImpl)             /* a b -> bool         implication */                    \
  X(7, In, opIn)                 /* x s -> bool         membership */                     \
  X(8, Le, opLe)                 /* a b -> bool */                                         \
  X(9, Lt, opLt)                 /* a b -> bool */                                         \
  X(10, Minus, opMinus)          /* a b -> r            difference */                     \
  X(11, Mod, opMod)              /* a b -> r            remainder */                      \
  X(12, Ne, opNe)                /* a b -> bool */                                         \
  X(13, Negate, opNegate)        /* a -> r              unary minus */                    \
  X(14, Not, opNot)              /* a -> bool */                                           \
  X(15, Notin, opNotin)          /* x s -> bool */                                         \
  X(16, Plus, opPlus)            /* a b -> r            sum, union, concatenation */      \
  X(17, Slash, opSlash)          /* a b -> r            division */                       \
  X(18, Subset, opSubset)        /* a b -> bool */                                         \
  X(19, Times, opTimes)          /* a b -> r            product, intersection */          \
  X(20, With, opWith)            /* s x -> r            add element / component */        \
  X(21, Less, opLess)            /* s x -> r            remove element */                 \
  X(22, And, opAnd)              /* a b -> bool         strict conjunction */             \
  X(23, Or, opOr)                /* a b -> bool         strict disjunction */             \
  X(24, Br, opBr)                /* L ->                jump */                           \
  X(25, Br_False, opBr_False)    /* c L ->              jump if c is false */             \
  X(26, Br_True, opBr_True)      /* c L ->              jump if c is true */              \
  X(27, Cont, opCont)            /* --                  on to the next chain element */   \
  X(28, Cnt2, opCnt2)            /* lo hi -> list */                                       \
  X(29, Cnt3, opCnt3)            /* lo nx hi -> list */                                    \
  X(30, Count, opCount)          /* x -> n              #x */                             \
  X(31, Print, opPrint)          /* list f -> */                                           \
  X(32, PrintF, opPrintF)        /* list f -> */                                           \
  X(33, Read, opRead)            /* targets f -> */                                        \
  X(34, ReadF, opReadF)          /* targets f -> */                                        \
  X(35, Pop, opPop)              /* x -> */                                                \
  X(36, Cons, opCons)            /* x list -> list' */                                     \
  X(37, Dup, opDup)              /* x -> x x */                                            \
  X(38, Swap, opSwap)            /* a b -> b a */                                          \
  X(40, PNil, opPNil)            /* -> Nil */                                              \
  X(43, PTrue, opPTrue)          /* -> true */                                             \
  X(44, PFalse, opPFalse)        /* -> false */                                            \
  X(45, POM, opPOM)              /* -> OM */                                               \
  X(46, PAtom, opPAtom)          /* -> atom             a new atom */                     \
  X(47, Mk_Tuple, opMk_Tuple)    /* list -> tuple */                                       \
  X(48, Mk_Set, opMk_Set)        /* list -> set */                                         \
  X(49, Mk_Iter, opMk_Iter)      /* rest lhs src -> it  x in s */                          \
  X(50, Mk_FIter, opMk_FIter)    /* rest lhs src -> it  y = f(x) */                        \
  X(51, Mk_MIter, opMk_MIter)    /* rest lhs src -> it  y = f{x} */                        \
  X(52, Mk_2Cnt, opMk_2Cnt)      /* rest lhs lo hi -> it */                                \
  X(53, Mk_3Cnt, opMk_3Cnt)      /* rest lhs lo nx hi -> it */                             \
  X(54, Mk_Closure, opMk_Closure) /* L src -> func */                                      \
  X(55, Mk_Env, opMk_Env)        /* args ->             inline: three 0-ended id lists */  \
  X(56, Cl_Iter, opCl_Iter)      /* chain -> */                                            \
  X(57, Env_Extend, opEnv_Extend) /* --                 inline: identifier */             \
  X(58, Env_Pop, opEnv_Pop)      /* -- */                                                  \
  X(59, Iter_Next, opIter_Next)  /* it L -> it, or -> rest and jump to L */                \
  X(60, Slice, opSlice)          /* b lo hi -> r */                                        \
  X(61, SMap, opSMap)            /* f arg -> r          application, calls */             \
  X(62, MMap, opMMap)            /* f arg -> r          image set */                      \
  X(63, Return, opReturn)        /* ... v -> */                                            \
  X(64, Assign, opAssign)        /* ref v -> */                                            \
  X(65, PRef, opPRef)            /* -> ref              inline: identifier */             \
  X(66, Load, opLoad)            /* ref -> v */                                            \
  X(67, Frome, opFrome)          /* ref ref -> */                                          \
  X(68, Fromb, opFromb)          /* ref ref -> */                                          \
  X(69, From, opFrom)            /* ref ref -> */                                          \
  X(70, Rev, opRev)              /* list -> list' */                                       \
  X(71, Origin, opOrig)          /* a b -> tuple        new origin */                     \
  X(72, Iter_Load, opIter_Load)  /* it -> v */                                             \
  X(73, PNP, opPNP)              /* -> NonPrint */                                         \
  X(74, LookUp, opLookUp)        /* list -> ref         computed name */                  \
  X(75, NoOp, opNoOp)            /* --                  never emitted */

// Opcodes, prefixed so that they do not collide with the block kinds.
enum Opcode : uint8_t {
#define TAVRO_OPCODE(n, name, handler) I_##name = n,
  TAVRO_INSTRUCTIONS(TAVRO_OPCODE)
#undef TAVRO_OPCODE
};

// One more than the highest opcode: the size of the tables indexed by opcode.
constexpr int Num_Instructions = 1 + std::max({
#define TAVRO_OPNUM(n, name, handler) n,
    TAVRO_INSTRUCTIONS(TAVRO_OPNUM)
#undef TAVRO_OPNUM
});

// Every handler works on the operand stack and the program counter only.
#define TAVRO_HANDLER(n, name, handler) void handler();
TAVRO_INSTRUCTIONS(TAVRO_HANDLER)
#undef TAVRO_HANDLER

// A byte that is no instruction: a broken chain (an assertion).
[[noreturn]] void opBroken();

struct Definition {
  void (*Action)();
  const char* Name;
};
// The instruction table, built from the list at compile time and indexed by any opcode
// byte, so that the execution loop needs no test of its own: opcodes 0 ... 75 as listed,
// the unused ones (0, 39, 41, 42) and every byte past them with opBroken and "?".
inline constexpr auto Inst_Map = [] {
  std::array<Definition, 256> table{};
  table.fill(Definition{opBroken, "?"});
#define TAVRO_ENTRY(n, name, handler) table[n] = Definition{handler, #name};
  TAVRO_INSTRUCTIONS(TAVRO_ENTRY)
#undef TAVRO_ENTRY
  return table;
}();
static_assert(Inst_Map[0].Action == opBroken && Inst_Map[39].Action == opBroken &&
              Inst_Map[I_NoOp].Action == opNoOp && Num_Instructions == 76);

inline bool Is_Instruction(int op) {
  return op >= 0 && op < Num_Instructions && Inst_Map[op].Action != opBroken;
}
void Init_Operations();

// The name of an opcode for listings and traces.
const char* Inst_Name(int op);

// PRef followed by Load, as one step of decoded code: the value pushed without the
// reference that Load would take it from. Never in the trace (decoded code is not traced).
void opPRef_Load();
// PRef t; PRef t; Load; PRef x; Load; With; Assign (t := t with x) as one step of decoded
// code: the component appended in place where the tuple is held by t alone.
void opWith_Assign();
// e appended to, or put into, the tuple or set v that a variable holds alone (its holders
// Held_Once), in place; e is not v, nor OM. False, having changed nothing, where the
// tuple's tree is not one that can be changed so.
bool With_Held(IPtr v, IPtr e);

// Assign where decoded code pushed the binding itself in place of a reference to it (a
// plain assignment to a variable): the reference made, then Assign.
void opAssign_Binding();
// The value of binding a, as Load takes it (a tuple or set loaded counts as held more,
// and carries its watched identifier).
IPtr Load_Value(IPtr a);
// The value of binding a for a selection from it (a(k)) that nothing but the selection
// takes: as Load_Value, but a tuple or set of an identifier that is not watched is not
// counted as held more, since the component or image the selection leaves holds none of it.
IPtr Peek_Value(IPtr a);
// Load_Value's work is only the read for values that carry no holders and no watch mark.
inline bool Plain_Load(IPtr v) {
  switch (Kind(v)) {
    case Tuple:
    case Set:
    case Tree:
    case HTree:
    case String:
    case Func:
    case Predef: return false;
    default: return true;
  }
}

// Reads the inline operand word at the next even offset of the running code block, low
// byte first. Inline: PRef reads one at almost every variable use.
inline int16_t Code_Word() {
  int16_t at = static_cast<int16_t>((machine.PC.ep_offset + 1) & ~1);
  const uint8_t* code = B(machine.PC.ep_ptr)->code.code + at;
  machine.PC.ep_offset = static_cast<int16_t>(at + 2);
  return static_cast<int16_t>(static_cast<uint16_t>(code[0] | (code[1] << 8)));
}
