// SPDX-License-Identifier: GPL-3.0-or-later
// Decoded code: the runs the execution loop decodes a stretch of the chain into, once,
// and the decoder's record. Only the execution loop (exec.cpp) includes this.
#pragma once

#include <array>
#include <cstdint>

#include "../common/block.h"

using Action = void (*)();

// Op: an instruction; Const, Label, Line: the elements; Next: the run goes on in the run
// of the element `data`; Stop: the plain walk goes on at (data, offset). The rest are
// instructions the loop does itself, falling back on the handler `act` where the operands
// are not the ones it takes (see exec.cpp): Load_Var (PRef i; Load), Peek_Var (a Load_Var
// whose value only the selection two steps on takes), Target_Var (PRef i whose reference
// only a plain Assign takes, Store_Var); Call, SMap of a function value
// that is not watched; Bind_Params, Mk_Env of up to two parameters and nothing else; Ret,
// Return to a call that is not watched; Expr, the first step of an expression of
// variables, constants and the operators below, all of it at once; Bump, x := x + c or
// x := x - c in one step; sums,
// differences, products, remainders and comparisons of short integers. Any instruction of two
// operands may take its right one from the constant `data` pushed just before it (`konst`).
// clang-format off
#define TAVRO_STEP_KINDS(X)                             \
  X(Op) X(Const) X(Label) X(Line) X(Next) X(Stop)       \
  X(Load_Var) X(Peek_Var) X(Target_Var) X(Store_Var)   \
  X(Call) X(Bind_Params) X(Ret) X(Expr) X(Bump) X(With_Held) \
  /* from Add on: operators, as Mark_Target counts */   \
  X(Add) X(Sub) X(Mul) X(Rem) X(Lt) X(Le) X(Gt) X(Ge) X(Eq) X(Ne)
// clang-format on
enum class Step_Kind : uint8_t {
#define TAVRO_STEP_KIND(k) k,
  TAVRO_STEP_KINDS(TAVRO_STEP_KIND)
#undef TAVRO_STEP_KIND
};

// A binding found by Get_Assoc, in the chain env: the same while the identifier table's
// lookup epoch stands (a sweep, a cell appended or Base_Env moved starts another), for env
// and for every chain that is env with cells in front that do not bind the identifier;
// found in Base_Env (from_base), for every chain that reaches Base_Env so.
struct Binding_Cache {
  IPtr env = 0, base = 0, assoc = 0;
  uint32_t epoch = 0;  // no epoch is 0
  bool from_base = false;
};

struct Step {
  Step() = default;
  Step(Action a, IPtr e, IPtr d, IPtr n, int16_t off, Step_Kind k)
      : act(a), elem(e), data(d), next(n), offset(off), kind(k) {}
  Action act = nullptr;  // Op: the handler
  IPtr elem = 0;         // the element the plain walk would be at
  IPtr data = 0;         // Const, Label, Line: the element's Fcdata; Next, Stop: where to go on
  IPtr next = 0;         // Line: the element after it
  int16_t offset = 0;    // Op: its opcode byte's offset; Stop: where the plain walk starts
  Step_Kind kind = Step_Kind::Stop;
  bool konst = false;  // the right operand is data
  bool bare = false;
  bool pure = false;    // Load_Var: only an operator of the loop's own takes the value
  bool branch = false;  // a comparison whose result only the branch after its label takes
  // Expr, Bump: the step's own kind; Expr: the steps after it that the expression spans,
  // and the most values they stack.
  Step_Kind own = Step_Kind::Stop;
  int8_t expr_len = 0,
         expr_depth = 0;  //
                          // between a Target_Var and its Store_Var: no hand-over to the plain walk
  int16_t id = 0;         // Load_Var, Peek_Var, Target_Var: the identifier; Bind_Params: 1st
  int16_t id2 = 0;      // Bind_Params: the second parameter
  int8_t params = 0;    // Bind_Params: how many
  // Label: the Label block every push of it serves (blocks are never changed) until the
  // next collection, which may free it; made at the first push after each collection.
  mutable IPtr label = 0;
  mutable uint64_t label_epoch = UINT64_MAX;
  mutable Binding_Cache binding;  // Load_Var, Peek_Var, Target_Var
  // Bump, Store_Var: the block made by the loop that it stored into the binding last (Nil:
  // none), the copy count (machine.copies) and the collection count then: while the
  // binding holds it and neither count moved, the binding alone holds it.
  mutable IPtr made = 0;
  mutable uint64_t made_copies = 0, made_epoch = UINT64_MAX;
};

constexpr int Run_Steps = 48;
constexpr int Run_Slots = 512;  // a power of two

struct Run {
  IPtr start = 0;        // no element lies at 0
  uint64_t decoded = 0;  // the collection count when it was decoded, plus one
  Step steps[Run_Steps];
};

struct Decoder_State {
  std::array<Run, Run_Slots> runs;
  // Only the outermost run decodes: a nested one must not overwrite the steps the run it
  // interrupted goes on with.
  int16_t run_depth = 0;
};
extern Decoder_State decoder;
