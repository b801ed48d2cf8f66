// SPDX-License-Identifier: GPL-3.0-or-later
// The execution loop: walks the code chain from PC, runs the instruction bytes of code
// blocks through the handlers of Inst_Map and handles joins, constants, labels and source
// lines itself. The stack-overflow test is made before every step, so handlers may use 30
// spare slots.
//
// Two walks with one effect. The plain walk takes the chain element by element as it is
// stored. The decoded walk takes runs: a stretch of the chain decoded once into steps
// (handlers, constants, labels, source lines; joins left out; the pairs run most fused)
// kept in a table beside the store, and run by a threaded loop (Run_Decoded). Before every
// handler PC and Top are set as the plain walk would have them, so handlers, the
// collector's roots and a hand-over to the plain walk find the same machine. A run is
// decoded again after a collection (a swept block's place may hold new code). The trace,
// code the decoder does not take, and nested runs (read, the debugger's evaluate) walk
// plainly.
#include "exec.h"
#include "decoded.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/hooks.h"
#include "../common/interrupt.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/mp.h"
#include "../data/symbol.h"
#include "instr.h"
#include "iter.h"
#include "mc_io.h"
#include "op_aux.h"
#include "signals.h"

Machine_State machine;
Decoder_State decoder;

namespace {

void Trace(const char* text) {
  if (!switches.trace_debug) return;
  snprintf(report.io_temp, IO_Temp_Size, "%s", text);
  mcEputs();
}

[[gnu::cold]] void Trace_Instruction(int op) {
  tv_assert(Is_Instruction(op));
  snprintf(report.io_temp, IO_Temp_Size, "* %s\n", Inst_Map[op].Name);
  mcEputs();
}

[[noreturn, gnu::cold]] void Refuse_Step() { Report("Error", "Stack Overflow"); }

// The machine's interrupt poll point, at a branch or call that decoded code takes without
// the allocation the plain walk would make: it beats the allocator's heartbeat in place of
// that allocation (the one interrupt poll is the store's, store.h).
// Inline while the beat only counts: Heartbeat polls at every 302nd and on an interrupt.
inline void Poll_Point() {
  if (store.poll_count > 300 || interrupt_state.BreakOutOfProcessing) [[unlikely]]
    return Heartbeat();
  store.poll_count++;
}

// Fuzzing builds count the steps that can repeat (a jump, call or return, and every chain
// element the plain walk takes); at the end of the budget the run ends as interrupted.
#ifdef TAVRO_STEP_BUDGET
inline void Spend_Step() {
  if (machine.step_budget < 0) return;
  if (machine.step_budget == 0) on_int(Abandon_Interrupt);
  machine.step_budget--;
}
#else
inline void Spend_Step() {}
#endif

// The element a step moves on to from one whose cnext is next: joins only lead on, so
// they are stepped over, except the chain's last, where the stack is still tested.
inline IPtr Past_Joins(IPtr next) {
  while (next != Nil && Kind(next) == Join && B(next)->join.cnext != Nil)
    next = B(next)->join.cnext;
  return next;
}

inline void Next_Element(Block* b) {
  machine.PC.ep_ptr = Past_Joins(b->f.cnext);
  machine.PC.ep_offset = 0;
}

// ---------------------------------------------------------------------------------------
// The plain walk

// Runs the instructions of code block b from PC on, one after another, until one of them
// moves PC to another element: Cont at the end (done here), a branch, a call or a return.
inline void Run_Code(Block* b, IPtr* const limit) {
  const IPtr here = machine.PC.ep_ptr;
  for (;;) {
    int op = b->code.code[machine.PC.ep_offset];
    machine.PC.ep_offset++;
    if (switches.trace_debug) Trace_Instruction(op);
    if (op == I_Cont) return Next_Element(b);
    Inst_Map[op].Action();
    if (machine.PC.ep_ptr != here) return;
    if (stack.Top >= limit) Refuse_Step();
  }
}

// The element at PC; for a code block, its instructions until PC leaves it.
void Plain_Step(IPtr* const limit) {
  Spend_Step();
  if (stack.Top >= limit) Refuse_Step();
  Block* b = B(machine.PC.ep_ptr);
  switch (b->header.kind) {
    case Code: Run_Code(b, limit); break;
    case Join: Next_Element(b); break;
    case Push_Label:
      mcPLabel(b->f.Fcdata);
      Next_Element(B(machine.PC.ep_ptr));
      Trace("* Push Label\n");
      break;
    case Push_Const: {
      // Unchecked: the test before the step leaves the reserve free, and a second test
      // here slowed tight loops measurably.
      *++stack.Top = b->f.Fcdata;
      if (switches.trace_debug) {
        Trace("* Push Const = ");
        mcPrint(*stack.Top, stdout, 1);
        mcFlush(stdout);
      }
      Next_Element(B(machine.PC.ep_ptr));
      break;
    }
    case Source:
      machine.Last_Line = b->f.Fcdata;
      Next_Element(b);
      hooks.single_step();
      break;
    default: {
      int k = b->header.kind;
      snprintf(report.io_temp, IO_Temp_Size, "Bad code block Kind = %d(0x%x)\n", k, k);
      mcEputs();
      tv_assert(!"code chain element of a known kind");
    }
  }
}

// ---------------------------------------------------------------------------------------
// The decoded walk

// Bytes of the code block b: where its instruction bytes end.
inline int Code_End(IPtr b) { return Block_Bytes(b) - 8; }

// The offset after the inline operands of op, whose opcode byte ends at off; -1 when they
// would pass end. Only PRef and Env_Extend (one word) and Mk_Env (three 0-ended lists)
// carry any.
int After_Operands(const uint8_t* code, int op, int off, int end) {
  auto word = [&]() {
    off = (off + 1) & ~1;
    if (off + 2 > end) return -1;
    int w = code[off] | (code[off + 1] << 8);
    off += 2;
    return w;
  };
  if (op == I_PRef || op == I_Env_Extend) return word() < 0 ? -1 : off;
  if (op == I_Mk_Env) {
    for (int list = 0; list < 3; list++) {
      int w;
      while ((w = word()) > 0) {
      }
      if (w < 0) return -1;
    }
  }
  return off;
}

// Where PRef t; PRef t; Load; PRef x; Load; With; Assign starts at offset at (t := t with
// x, all in one block), the offset after it; else -1.
int With_Assign_End(const uint8_t* code, int at, int end) {
  int off = at, t = 0;
  auto ref = [&](int* id) {
    if (off >= end || code[off] != I_PRef) return false;
    off = (off + 2) & ~1;
    if (off + 2 > end) return false;
    *id = static_cast<int16_t>(code[off] | (code[off + 1] << 8));
    off += 2;
    return true;
  };
  auto op = [&](int o) { return off < end && code[off++] == o; };
  int t2 = 0, x = 0;
  if (!ref(&t) || !ref(&t2) || t2 != t || !op(I_Load) || !ref(&x) || !op(I_Load) || !op(I_With) ||
      !op(I_Assign))
    return -1;
  return off;
}

// What a code block adds to a run.
enum class Block_End { Cont, Jump, Unfit };

// The identifier word of the PRef whose opcode byte is at offset at.
int16_t PRef_Word(const uint8_t* code, int at) {
  int w = (at + 2) & ~1;
  return static_cast<int16_t>(static_cast<uint16_t>(code[w] | (code[w + 1] << 8)));
}

// Mk_Env at offset at with up to two parameters, no optional ones and no locals (f(x),
// f(x, y), f()): a Bind_Params step.
void Plain_Params(const uint8_t* code, int at, Step& s) {
  int off = at + 1, ids[4], n = 0;
  auto word = [&]() {
    off = (off + 1) & ~1;
    int w = static_cast<int16_t>(static_cast<uint16_t>(code[off] | (code[off + 1] << 8)));
    off += 2;
    return w;
  };
  for (int w; (w = word()) != 0;) {
    if (n == 2) return;
    ids[n++] = w;
  }
  if (word() != 0 || word() != 0) return;
  s.kind = Step_Kind::Bind_Params;
  s.params = static_cast<int8_t>(n);
  s.id = static_cast<int16_t>(n > 0 ? ids[0] : 0);
  s.id2 = static_cast<int16_t>(n > 1 ? ids[1] : 0);
}

// Adds the instructions of code block e before its Cont to r.steps from n on. Unfit: they
// do not fit in the run (n is left as it was), or the block is not one the emitter makes.
Block_End Add_Code(IPtr e, Run& r, int& n) {
  const int first = n, end = Code_End(e);
  const uint8_t* code = B(e)->code.code;
  for (int off = 0;;) {
    int op = off < end ? code[off] : -1;
    if (op == I_Cont) return Block_End::Cont;
    if (op < 0 || n >= Run_Steps - 1) break;
    const int at = off;
    Action act = Inst_Map[op].Action;
    Step_Kind kind = Step_Kind::Op;
    off = After_Operands(code, op, off + 1, end);
    if (off < 0) break;
    if (op == I_PRef) {
      if (int past = With_Assign_End(code, at, end); past > 0) {
        act = opWith_Assign;
        off = past;
      } else if (off < end && code[off] == I_Load) {
        act = opPRef_Load;
        kind = Step_Kind::Load_Var;
        off++;
      }
    }
    Step& s = r.steps[n++];
    s = Step{act, e, Nil, Nil, static_cast<int16_t>(at), kind};
    if (op == I_PRef) s.id = PRef_Word(code, at);
    if (op == I_Mk_Env) Plain_Params(code, at, s);
    // Nothing after a jump or a return runs in order.
    if (op == I_Br || op == I_Return) {
      r.steps[n++] = Step{nullptr, e, e, Nil, static_cast<int16_t>(off), Step_Kind::Stop};
      return Block_End::Jump;
    }
  }
  n = first;
  return Block_End::Unfit;
}

// The instructions of two operands and one result (a b -> r), which a constant pushed just
// before them can feed as the right operand; and those of one (a -> r).
bool Binary(Action a) {
  for (Action b :
       {opPlus, opMinus, opTimes, opSlash, opDiv,  opMod, opExp,   opEq,     opNe,   opLt,  opLe,
        opGt,   opGe,    opAnd,   opOr,    opImpl, opIn,  opNotin, opSubset, opWith, opLess})
    if (a == b) return true;
  return false;
}
bool Unary(Action a) { return a == opNegate || a == opNot || a == opCount; }

// The step kind the loop runs an instruction as.
Step_Kind Inline_Kind(Action a) {
  using K = Step_Kind;
  static constexpr std::pair<Action, Step_Kind> own[] = {
      {opPlus, K::Add}, {opMinus, K::Sub}, {opTimes, K::Mul}, {opMod, K::Rem},
      {opLt, K::Lt},    {opLe, K::Le},     {opGt, K::Gt},     {opGe, K::Ge},
      {opEq, K::Eq},    {opNe, K::Ne},     {opSMap, K::Call}, {opReturn, K::Ret}};
  for (const auto& [act, kind] : own)
    if (act == a) return kind;
  return K::Op;
}

// PRef x at step k, then steps that only push values and combine them, then Assign: the
// reference is taken by nothing but the Assign, which stores into the binding directly
// (x := e for an expression of variables, constants and operators). Those steps keep the
// binding in the reference's slot, where nothing looks at it, and none hands over to the
// plain walk.
void Mark_Target(Step* st, int k) {
  int depth = 1, j = k + 1;
  for (;; j++) {
    const Step& t = st[j];
    if (t.kind == Step_Kind::Const || t.kind == Step_Kind::Load_Var) depth++;
    else if (t.kind >= Step_Kind::Add || (t.kind == Step_Kind::Op && Binary(t.act))) {
      // An operator that would take the reference itself is no part of such code.
      if ((depth -= !t.konst) < 2) return;
    } else if (t.kind == Step_Kind::Op && Unary(t.act) && !t.konst) continue;
    else if (t.kind == Step_Kind::Op && t.act == opAssign) break;
    else return;
  }
  if (depth != (st[j].konst ? 1 : 2)) return;
  st[k].kind = Step_Kind::Target_Var;
  st[j].kind = Step_Kind::Store_Var;
  for (int b = k + 1; b < j; b++) st[b].bare = true;
}

// From step k: variables and constants combined by sums, differences, products and
// remainders, perhaps ending in a comparison, that leave one value (c + (i * j) mod 7,
// (x * y + k) mod 301 = 0): the step becomes an Expr step, which computes them all in 64
// bits without the blocks of the values in between, or else runs them one by one.
constexpr int Expr_Depth = 8;
void Mark_Expr(Step* st, int k, int w) {
  int depth = 0, most = 0, end = -1, ops = 0;
  for (int j = k; j < w; j++) {
    const Step& t = st[j];
    if (t.kind == Step_Kind::Const || t.kind == Step_Kind::Load_Var) {
      if (++depth > Expr_Depth) break;
      most = std::max(most, depth);
      continue;
    }
    if (t.kind < Step_Kind::Add || depth < (t.konst ? 1 : 2)) break;
    depth -= !t.konst;
    // One operator alone runs as fast by its own step.
    if (++ops >= 2 && depth == 1) end = j;
    if (t.kind >= Step_Kind::Lt) break;  // a comparison ends it
  }
  if (end <= k) return;
  st[k].own = st[k].kind;
  st[k].kind = Step_Kind::Expr;
  st[k].expr_len = static_cast<int8_t>(end - k);
  st[k].expr_depth = static_cast<int8_t>(most);
}

// The fused steps, chosen by the instruction pairs the benchmarks and the language tests
// run most (counted over the plain walk).
void Fuse(Run& r) {
  Step* st = r.steps;
  int w = 0;
  for (int k = 0;; k++) {
    Step s = st[k];
    const bool last = s.kind == Step_Kind::Stop || s.kind == Step_Kind::Next;
    // Push_Const c; Op, for an operator of two operands (or Assign): one step, the right
    // operand c taken from the step (PRef x; Load; Push_Const 1; Plus is i + 1).
    if (s.kind == Step_Kind::Const && st[k + 1].kind == Step_Kind::Op &&
        (Binary(st[k + 1].act) || st[k + 1].act == opAssign)) {
      const IPtr c = s.data;
      s = st[++k];
      s.data = c;
      s.konst = true;
    }
    // Plus, Minus, Times, Mod and the comparisons: short integers in the loop itself.
    if (s.kind == Step_Kind::Op) s.kind = Inline_Kind(s.act);
    st[w++] = s;
    if (last) break;
  }
  for (int k = 0; k < w; k++) {
    if (st[k].kind == Step_Kind::Op && st[k].act == opPRef && st[k].id > 0) Mark_Target(st, k);
    // A comparison; Push_Label; Br_False (or Br_True): the jump without the boolean.
    if (st[k].kind >= Step_Kind::Lt && st[k + 1].kind == Step_Kind::Label &&
        st[k + 2].kind == Step_Kind::Op &&
        (st[k + 2].act == opBr_False || st[k + 2].act == opBr_True))
      st[k].branch = true;
  }
  // PRef x; PRef x; Load; Push_Const c; Plus (or Minus); Assign: x := x + c in one step.
  for (int k = 0; k + 3 < w; k++)
    if (st[k].kind == Step_Kind::Target_Var && st[k + 1].kind == Step_Kind::Load_Var &&
        st[k + 1].id == st[k].id &&
        (st[k + 2].kind == Step_Kind::Add || st[k + 2].kind == Step_Kind::Sub) && st[k + 2].konst &&
        st[k + 3].kind == Step_Kind::Store_Var && !st[k + 3].konst) {
      st[k].own = st[k].kind;
      st[k].kind = Step_Kind::Bump;
    }
  for (int k = 0; k < w; k++) {
    if (st[k].kind == Step_Kind::Const || st[k].kind == Step_Kind::Load_Var) Mark_Expr(st, k, w);
    if (st[k].kind == Step_Kind::Expr) k += st[k].expr_len;
  }
  // A variable's value that only an operator of the loop's own takes (i <= n, x + 1) is
  // copied nowhere: the operator keeps neither operand (or its handler counts itself).
  for (int k = 0; k + 1 < w; k++) {
    if (st[k].kind != Step_Kind::Load_Var) continue;
    const Step& t = st[k + 1];
    if (t.kind >= Step_Kind::Add && t.konst) st[k].pure = true;
    if ((t.kind == Step_Kind::Load_Var || t.kind == Step_Kind::Const) && k + 2 < w &&
        st[k + 2].kind >= Step_Kind::Add && !st[k + 2].konst) {
      st[k].pure = true;
      if (t.kind == Step_Kind::Load_Var) st[k + 1].pure = true;
    }
  }
  // PRef s; PRef s; Load; an expression of variables other than s, constants and the
  // loop's operators; With; Assign (s := s with i * 7 mod p): s's value is taken by the With
  // alone, and no code runs between the two that could change or keep it, so a set or tuple
  // held by s alone takes the new element in place (With_Held). s := s with x, a variable,
  // is opWith_Assign's.
  for (int k = 0; k + 3 < w; k++) {
    if (st[k].kind != Step_Kind::Target_Var || st[k + 1].kind != Step_Kind::Load_Var ||
        st[k + 1].id != st[k].id)
      continue;
    int j = k + 2;
    bool other = true;
    for (; j < w; j++) {
      const Step& t = st[j];
      if (t.kind == Step_Kind::Load_Var) other = other && t.id != st[k].id;
      else if (t.kind != Step_Kind::Const && t.kind != Step_Kind::Expr && t.kind < Step_Kind::Add)
        break;
    }
    if (other && j + 1 < w && j > k + 2 - st[j].konst && st[j].kind == Step_Kind::Op &&
        st[j].act == opWith && st[j + 1].kind == Step_Kind::Store_Var && !st[j + 1].konst) {
      st[k + 1].kind = Step_Kind::Peek_Var;
      st[j].kind = Step_Kind::With_Held;
    }
  }
  // PRef m; Load; then a key that is a variable or a constant; SMap (m(k)): the map's value
  // is taken by the selection alone, and no code runs between the two that could change or
  // keep it, so m held by its variable alone stays so (m(k) := m(k) + 1 changes m in place).
  for (int k = 0; k + 2 < w; k++)
    if (st[k].kind == Step_Kind::Load_Var &&
        (st[k + 1].kind == Step_Kind::Load_Var || st[k + 1].kind == Step_Kind::Const) &&
        st[k + 2].kind == Step_Kind::Call)
      st[k].kind = Step_Kind::Peek_Var;
}

// Decodes the chain from element start into run r, up to the next unconditional jump or
// return, the run's end, or an element the decoder leaves to the plain walk.
void Decode_Steps(IPtr start, Run& r) {
  r.start = start;
  r.decoded = store.collections + 1;
  int n = 0;
  auto add = [&](Step_Kind k, IPtr e, IPtr data, IPtr next = Nil) {
    r.steps[n++] = Step{nullptr, e, data, next, 0, k};
  };
  for (IPtr e = start;;) {
    if (e == Nil) return add(Step_Kind::Stop, Nil, Nil);
    if (n >= Run_Steps - 1) return add(Step_Kind::Next, e, e);
    Block* b = B(e);
    switch (b->header.kind) {
      case Join:
        if (b->join.cnext == Nil) return add(Step_Kind::Stop, e, e);
        break;
      case Push_Const: add(Step_Kind::Const, e, b->f.Fcdata); break;
      case Push_Label: add(Step_Kind::Label, e, b->f.Fcdata); break;
      case Source: add(Step_Kind::Line, e, b->f.Fcdata, Past_Joins(b->f.cnext)); break;
      case Code:
        switch (Add_Code(e, r, n)) {
          case Block_End::Cont: break;
          case Block_End::Jump: return;
          // A block too long for any run walks plainly; another starts the next run.
          case Block_End::Unfit: return add(n ? Step_Kind::Next : Step_Kind::Stop, e, e);
        }
        break;
      default: return add(Step_Kind::Stop, e, e);
    }
    e = b->f.cnext;
  }
}

void Decode(IPtr start, Run& r) {
  Decode_Steps(start, r);
  Fuse(r);
}

const Run& Run_At(IPtr e) {
  Run& r = decoder.runs[(e * 2654435761u) >> 23 & (Run_Slots - 1)];
  if (r.start != e || r.decoded != store.collections + 1) Decode(e, r);
  return r;
}

// The plain walk goes on where step s would have been taken.
void Hand_Over(const Step* s) {
  machine.PC.ep_ptr = s->elem;
  machine.PC.ep_offset = s->offset;
}

// The binding identifier s->id denotes now: the one found last while Environment and the
// lookups' epoch are the same (Binding_Known); else the cells in front of the chain
// searched last, the function's parameters and locals in front of the chain it captured,
// decide (Get_Assoc's search, which may allocate: Top is written back before).
inline bool Binding_Known(const Step* s) {
  const Binding_Cache& c = s->binding;
  return c.env == bindings.Environment && c.epoch == base_lookups.lookup_epoch &&
         c.base == bindings.Base_Env;
}
[[gnu::noinline]] void Search_Binding(const Step* s) {
  const IPtr env = bindings.Environment, base = bindings.Base_Env;
  bool from_base = false;
  for (IPtr e = env; e != Nil && B(B(e)->list.info)->assoc.var_index != s->id;
       e = B(e)->list.next) {
    if (e == base) {
      from_base = true;
      break;
    }
  }
  IPtr a = Get_Assoc(s->id);
  s->binding = {bindings.Environment, base, a, base_lookups.lookup_epoch, from_base};
}
[[gnu::always_inline]] inline void Find_Binding(const Step* s) {
  Binding_Cache& c = s->binding;
  const IPtr env = bindings.Environment, base = bindings.Base_Env;
  if (c.epoch == base_lookups.lookup_epoch && c.base == base) {
    for (IPtr e = env; e != Nil; e = B(e)->list.next) {
      if (e == c.env || (e == base && c.from_base)) {
        c.env = env;
        return;
      }
      if (e == base) break;
      IPtr a = B(e)->list.info;
      if (B(a)->assoc.var_index == s->id) {
        c.env = env;
        c.assoc = a;
        c.from_base = false;
        return;
      }
    }
  }
  Search_Binding(s);
}

// The binding step s names; Top (top) is written back first where the search may allocate.
inline IPtr Binding_Of(const Step* s, IPtr* top) {
  if (!Binding_Known(s)) {
    stack.Top = top;
    Find_Binding(s);
  }
  return s->binding.assoc;
}

// Whether x, the value of the binding step s (Bump, Store_Var) stores into, is the block s
// stored there last, made by the loop for it, with no step since that may have copied a
// value and no collection: the binding alone holds it.
inline bool Held_Alone(const Step* s, IPtr x) {
  return x == s->made && s->made_copies == machine.copies && s->made_epoch == store.collections;
}
// The store of a new value into binding a by the loop's own steps.
inline void Store_Binding(IPtr a, IPtr v) { B(a)->assoc.var_value = v; }

// A function value loaded where nothing is watched: Load_Value's work is to clear the
// identifier it was loaded from, which is most often clear already.
inline bool Plain_Func(IPtr v) {
  if (Kind(v) != Func || symbols.watching) return false;
  if (B(v)->close.id_watched) B(v)->close.id_watched = 0;
  return true;
}

// The value and the length in digits of an Integer or of a Bignum of up to three digits,
// as mpShort counts them (an Integer has one digit, or none if it is 0).
inline bool Short_Leaf(IPtr v, int64_t* x, int32_t* len) {
  if (!mpShort_Value(v, x)) return false;
  *len = Kind(v) == Integer ? *x != 0 : B(v)->bn.length;
  return true;
}
// The length an intermediate value r would have as the block its step makes.
inline int32_t Short_Len(int64_t r) {
  uint64_t m = r < 0 ? -static_cast<uint64_t>(r) : static_cast<uint64_t>(r);
  if (m < static_cast<uint64_t>(mp_base)) return m != 0;
  int32_t n = 0;
  for (; m; m >>= mp_shift) n++;
  return n;
}

// Labels as values where the compiler has them (GCC, Clang): each step jumps straight to
// the code of the next; else (or with TAVRO_SWITCH_LOOP defined) one switch.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(TAVRO_SWITCH_LOOP)
#define TAVRO_THREADED 1
#endif

// Runs decoded runs from PC (an element, offset 0) until the plain walk must go on: the
// chain's end, code the decoder left to it, or the trace, which a step that can run other
// code (a handler, the collector's poll, the debugger) may have switched on.
//
// PC and Top live in s (the step, which names PC's element and offset) and top through
// the loop. Top is written back before every call that may allocate, report or run other
// code, and read again after it; PC before every handler. Between handlers PC may lag
// behind within the run: the run is a stretch of one chain, so the element it names
// still reaches the code being run, for the collector.
void Run_Decoded(IPtr* const limit) {
  machine.copies++;  // the plain walk before counted nothing
  const Step* s = Run_At(machine.PC.ep_ptr).steps;
  IPtr* top = stack.Top;
  const Step* n;  // a branch's step
  // The block an operator of the loop's own made last, while only the stack holds it (till
  // a store, a load, a handler, a call or a return).
  IPtr fresh = Nil;
  int taken;      // whether it jumps; -1: it is not taken over
#define SYNC() (stack.Top = top)
#define RELOAD() (top = stack.Top)
#ifdef TAVRO_THREADED
  static void* const targets[] = {
#define TAVRO_STEP_TARGET(k) &&step_##k,
      TAVRO_STEP_KINDS(TAVRO_STEP_TARGET)
#undef TAVRO_STEP_TARGET
  };
#define STEP(k) step_##k
#define DISPATCH() goto* targets[static_cast<int>(s->kind)]
#else
#define STEP(k) case Step_Kind::k
#define DISPATCH() goto dispatch
#endif
#define NEXT()  \
  do {          \
    s++;        \
    DISPATCH(); \
  } while (0)
  // The small-integer operands of an inline step: the right one on the stack or the step's
  // constant; else its handler does the work.
#define OPERANDS(a, b)                  \
  IPtr b = s->konst ? s->data : top[0]; \
  IPtr a = s->konst ? top[0] : top[-1]; \
  if (top + s->konst >= limit) goto refuse
  // Integers of up to 42 bits compared in the loop.
#define COMPARE(k, rel)                                                 \
  STEP(k) : {                                                           \
    OPERANDS(a, b);                                                     \
    bool r;                                                             \
    if (Kind(a) == Integer && Kind(b) == Integer) {                     \
      r = Int_Val(a) rel Int_Val(b);                                    \
    } else {                                                            \
      int64_t x, y;                                                     \
      if (!mpShort_Value(a, &x) || !mpShort_Value(b, &y)) goto handler; \
      r = x rel y;                                                      \
    }                                                                   \
    top -= !s->konst;                                                   \
    if (s->branch) {                                                    \
      top--;                                                            \
      s++;                                                              \
      n = s + 1;                                                        \
      taken = r == (n->act == opBr_True);                               \
      goto branch;                                                      \
    }                                                                   \
    *top = r ? ITRUE : IFALSE;                                          \
    NEXT();                                                             \
  }
  // Sums, differences and products of integers of up to 42 bits in the loop (mpShort past
  // the small ones).
#define SUM(k, op, short_op)                                                                 \
  STEP(k) : {                                                                                \
    OPERANDS(a, b);                                                                          \
    SYNC();                                                                                  \
    IPtr r;                                                                                  \
    if (Kind(a) == Integer && Kind(b) == Integer) r = New_Integer(Int_Val(a) op Int_Val(b)); \
    else if (!is_big(a) || !is_big(b) || !(r = mpShort(a, b, short_op))) goto handler;       \
    top -= !s->konst;                                                                        \
    *top = fresh = r;                                                                        \
    NEXT();                                                                                  \
  }

#ifdef TAVRO_THREADED
#define DISPATCH_OWN() goto* targets[static_cast<int>(s->own)]
  DISPATCH();
#else
  Step_Kind kind;
#define DISPATCH_OWN() \
  do {                 \
    kind = s->own;     \
    goto dispatch_as;  \
  } while (0)
dispatch:
  kind = s->kind;
dispatch_as:
  switch (kind) {
#endif
  STEP(Op) : {
  handler:
    // An instruction's handler, with the constant pushed that the step took over.
    machine.copies++;
    fresh = Nil;
    if (top + s->konst >= limit) goto refuse;
    if (s->konst) *++top = s->data;
    machine.PC.ep_ptr = s->elem;
    machine.PC.ep_offset = static_cast<int16_t>(s->offset + 1);
    SYNC();
    s->act();
    RELOAD();
    // PC is where the plain walk goes on, Cont perhaps.
    if (machine.PC.ep_ptr == s->elem) {
      if (switches.trace_debug && !s->bare) return;
      NEXT();
    }
    // A jump, call or return: on in the run of its target. A call polls.
    if (machine.PC.ep_ptr == Nil || machine.PC.ep_offset != 0 || switches.trace_debug) return;
    if (s->act == opSMap) Poll_Point();
    Spend_Step();
    s = Run_At(machine.PC.ep_ptr).steps;
    DISPATCH();
  }
  STEP(With_Held) : {
    // With of s := s with e, s's set or tuple taken by a Peek_Var (Fuse): e goes in in place
    // where s holds it alone; else With makes the new value, and s, which takes it, holds
    // that alone.
    OPERANDS(v, e);
    machine.copies++;
    fresh = Nil;
    const IPtr a = top[s->konst ? -1 : -2];
    const int16_t id = B(a)->assoc.var_index;
    const bool held = B(a)->assoc.var_value == v && !Watched(id);
    if (s->konst) *++top = e;
    machine.PC.ep_ptr = s->elem;
    machine.PC.ep_offset = static_cast<int16_t>(s->offset + 1);
    SYNC();
    const bool done = held && (Kind(v) == Set || Kind(v) == Tuple) && Holders(v) == Held_Once &&
                      e != v && Kind(e) != Undef && With_Held(v, e);
    if (!done) opWith();
    RELOAD();
    if (done) {
      top--;
      NEXT();
    }
    const IPtr r = *top;
    if (held && r != v && (Kind(r) == Set || Kind(r) == Tuple)) Set_Holders(r, Held_Once);
    NEXT();
  }
  STEP(Const) : {
    if (top >= limit) goto refuse;
    fresh = Nil;
    *++top = s->data;
    NEXT();
  }
  STEP(Load_Var) : {
    // PRef i; Load: the value pushed without the reference block.
    if (top >= limit) goto refuse;
    machine.copies += !s->pure;
    fresh = Nil;
    const IPtr a = Binding_Of(s, top);
    IPtr v = B(a)->assoc.var_value;
    *++top = Plain_Load(v) || Plain_Func(v) ? v : Load_Value(a);
    NEXT();
  }
  STEP(Peek_Var) : {
    // A Load_Var whose value only the selection two steps on takes.
    if (top >= limit) goto refuse;
    machine.copies++;
    fresh = Nil;
    const IPtr a = Binding_Of(s, top);
    IPtr v = B(a)->assoc.var_value;
    *++top = Plain_Load(v) ? v : Peek_Value(a);
    NEXT();
  }
  STEP(Target_Var) : {
    // PRef i for a plain assignment: the binding itself in the reference's slot.
    if (top >= limit) goto refuse;
    const IPtr a = Binding_Of(s, top);
    *++top = a;
    NEXT();
  }
  STEP(Store_Var) : {
    // Its Assign: the value stored into the binding; a watched one is reported through
    // a reference, as Assign does.
    if (top + s->konst >= limit) goto refuse;
    if (s->konst) *++top = s->data;
    IPtr a = top[-1];
    if (Watched(B(a)->assoc.var_index)) {
      machine.copies++;
      machine.PC.ep_ptr = s->elem;
      machine.PC.ep_offset = static_cast<int16_t>(s->offset + 1);
      SYNC();
      opAssign_Binding();
      RELOAD();
      if (switches.trace_debug) return;
      NEXT();
    }
    Store_Binding(a, *top);
    // A block only the stack held is held by the binding alone now (Held_Alone).
    s->made = *top == fresh ? fresh : Nil;
    s->made_copies = machine.copies;
    s->made_epoch = store.collections;
    fresh = Nil;
    top -= 2;
    NEXT();
  }
  STEP(Call) : {
    // SMap of a function value that is not watched: the call itself, and on in the run of
    // the body; an override table's answer stays in the run.
    if (top >= limit) goto refuse;
    machine.copies++;
    fresh = Nil;
    IPtr f = top[-1];
    if (Kind(f) != Func || B(f)->close.id_watched) goto handler;
    machine.PC.ep_ptr = s->elem;
    machine.PC.ep_offset = static_cast<int16_t>(s->offset + 1);
    SYNC();
    const int entered = Call_Func();
    RELOAD();
    if (!entered) NEXT();
    Poll_Point();
    Spend_Step();
    s = Run_At(machine.PC.ep_ptr).steps;
    DISPATCH();
  }
  STEP(Bind_Params) : {
    // Mk_Env of up to two parameters with the arguments they take (a single one comes
    // without its list); anything else, and watched identifiers, to the handler, which
    // reports a wrong count.
    if (top >= limit) goto refuse;
    machine.copies++;
    IPtr args = *top, v1 = OM, v2 = OM;
    if (symbols.watching) goto handler;
    if (Kind(args) != List) {
      if (s->params != 1) goto handler;
      v1 = args;
    } else {
      int count = 0;
      for (IPtr l = args; l != Nil && count <= 2; l = B(l)->list.next, count++)
        (count == 0 ? v1 : v2) = B(l)->list.info;
      if (count != s->params) goto handler;
    }
    SYNC();
    Bind_Call_Parameters(s->params, s->id, v1, s->id2, v2);
    top--;
    NEXT();
  }
  STEP(Expr) : {
    // An expression all at once (Mark_Expr). Where an operand is not a short integer, a
    // value passes 64 bits, a divisor is not a small integer other than 0, or the stack
    // could overflow on the way, its steps run one by one, the first as its own kind.
    if (top + s->expr_depth >= limit) DISPATCH_OWN();
    int64_t val[Expr_Depth], r = 0;
    int32_t len[Expr_Depth], la = 0, lb = 0;
    int d = 0;
    bool truth = false;
    const Step* const last = s + s->expr_len;
    Step_Kind k = s->own;
    for (const Step* e = s;; k = (++e)->kind) {
      if (k == Step_Kind::Const || k == Step_Kind::Load_Var) {
        IPtr v = e->data;
        if (k == Step_Kind::Load_Var) v = B(Binding_Of(e, top))->assoc.var_value;
        if (!Short_Leaf(v, &val[d], &len[d])) DISPATCH_OWN();
        d++;
        continue;
      }
      int64_t y;
      if (e->konst) {
        if (!Short_Leaf(e->data, &y, &lb)) DISPATCH_OWN();
      } else {
        d--;
        y = val[d];
        lb = len[d];
      }
      const int64_t x = val[d - 1];
      la = len[d - 1];
      bool over = false;
      switch (k) {
        case Step_Kind::Add: over = __builtin_add_overflow(x, y, &r); break;
        case Step_Kind::Sub: over = __builtin_sub_overflow(x, y, &r); break;
        case Step_Kind::Mul: over = __builtin_mul_overflow(x, y, &r); break;
        case Step_Kind::Rem: {
          if (y == 0 || y >= mp_base || y <= -mp_base) DISPATCH_OWN();
          const int64_t m = y < 0 ? -y : y;
          r = x % m;
          if (r < 0) r += m;
          break;
        }
        case Step_Kind::Lt: truth = x < y; break;
        case Step_Kind::Le: truth = x <= y; break;
        case Step_Kind::Gt: truth = x > y; break;
        case Step_Kind::Ge: truth = x >= y; break;
        case Step_Kind::Eq: truth = x == y; break;
        case Step_Kind::Ne: truth = x != y; break;
        default: DISPATCH_OWN();
      }
      if (over) DISPATCH_OWN();
      if (e == last) break;
      val[d - 1] = r;
      len[d - 1] = Short_Len(r);
    }
    if (k >= Step_Kind::Lt) {
      // As the comparison does: a branch taken at once, or the boolean.
      s = last;
      if (s->branch) {
        s++;
        n = s + 1;
        taken = truth == (n->act == opBr_True);
        goto branch;
      }
      *++top = truth ? ITRUE : IFALSE;
      NEXT();
    }
    // The block of the last operator's result, as its step makes it (mpShort).
    if (k == Step_Kind::Mul && la + lb > 4) DISPATCH_OWN();
    SYNC();
    // x := e where the binding alone holds x's block: the block takes the value.
    IPtr v = Nil;
    if (last[1].kind == Step_Kind::Store_Var && !last[1].konst && Kind(*top) == Assoc) {
      const IPtr a = *top, x = B(a)->assoc.var_value;
      if (Held_Alone(last + 1, x) && !Watched(B(a)->assoc.var_index) && mpShort_Rewrite(x, r))
        v = x;
    }
    if (v == Nil) v = mpShort_Result(r, k == Step_Kind::Mul ? la + lb + 1 : std::max(la, lb) + 1);
    *++top = fresh = v;
    s = last;
    NEXT();
  }
  STEP(Bump) : {
    // x := x + c (or - c) for an integer x that is not watched; else the four steps.
    if (top + 1 >= limit) DISPATCH_OWN();
    const IPtr a = Binding_Of(s, top), x = B(a)->assoc.var_value, c = s[2].data;
    const bool add = s[2].kind == Step_Kind::Add;
    if (!is_big(x) || !is_big(c) || Watched(B(a)->assoc.var_index)) DISPATCH_OWN();
    SYNC();
    // The sum of up to 42 bits in 64. Where the binding alone holds x, x's block takes it;
    // else a new block, made inline.
    int64_t xv, cv;
    int32_t lx, lc;
    if (!Short_Leaf(x, &xv, &lx) || !Short_Leaf(c, &cv, &lc)) DISPATCH_OWN();
    const int64_t v = add ? xv + cv : xv - cv;
    IPtr r = x;
    if (!Held_Alone(s, x) || !mpShort_Rewrite(x, v))
      r = Kind(x) == Integer && Kind(c) == Integer ? New_Integer(static_cast<int32_t>(v))
                                                   : mpShort_Result(v, std::max(lx, lc) + 1);
    Store_Binding(a, r);
    s->made = r;
    s->made_copies = machine.copies;
    s->made_epoch = store.collections;
    s += 4;
    DISPATCH();
  }
  STEP(Ret) : {
    // Return past the iterator states of loops left, to a return record that is not
    // watched; the caller's code, environment and line back, and on in the run there.
    if (top >= limit) goto refuse;
    machine.copies++;
    fresh = Nil;
    IPtr* r = top - 1;
    while (r > stack.AStack && Kind(*r) == Iter) r--;
    if (r == stack.AStack || Kind(*r) != Func || B(*r)->close.id_watched) goto handler;
    const IPtr record = *r, env = bindings.Environment;
    *r = *top;
    top = r;
    machine.call_level--;
    machine.PC.ep_ptr = B(record)->close.cl_code;
    machine.PC.ep_offset = 0;
    bindings.Environment = B(record)->close.cl_env;
    machine.Last_Line = B(record)->close.cl_src;
    SYNC();
    Give_Back_Record(record, env);
    if (machine.PC.ep_ptr == Nil || switches.trace_debug) return;
    Spend_Step();
    s = Run_At(machine.PC.ep_ptr).steps;
    DISPATCH();
  }
  SUM(Add, +, Short_Op::add)
  SUM(Sub, -, Short_Op::sub)
  SUM(Mul, *, Short_Op::times)
  STEP(Rem) : {
    // The remainder is never negative; by 0 the handler reports.
    OPERANDS(a, b);
    SYNC();
    IPtr r;
    if (Kind(a) == Integer && Kind(b) == Integer && Int_Val(b) != 0) {
      int32_t m = std::abs(static_cast<int32_t>(Int_Val(b))), x = Int_Val(a) % m;
      r = New_Integer(x < 0 ? x + m : x);
    } else if (!is_big(a) || !is_big(b) || !(r = mpShort(a, b, Short_Op::rem))) {
      goto handler;
    }
    top -= !s->konst;
    *top = fresh = r;
    NEXT();
  }
  COMPARE(Lt, <)
  COMPARE(Le, <=)
  COMPARE(Gt, >)
  COMPARE(Ge, >=)
  COMPARE(Eq, ==)
  COMPARE(Ne, !=)
  STEP(Label) : {
    if (top >= limit) goto refuse;
    machine.PC.ep_ptr = s->elem;
    machine.PC.ep_offset = 0;
    // A branch that takes the label at once needs no Label block. A condition that is
    // not a boolean is left to the branch itself, for its report.
    n = s + 1;
    taken = -1;
    if (n->kind == Step_Kind::Op) {
      if (n->act == opBr) taken = 1;
      else if ((n->act == opBr_False || n->act == opBr_True) && Kind(*top) == Boolean)
        taken = (B(*top)->boolean.boolean_value != 0) == (n->act == opBr_True);
    }
    SYNC();
    // Push_Label; Iter_Next over a range of small integers, a set or a tuple: the step
    // without the label.
    if (taken < 0 && n->act == opIter_Next && Kind(*top) == Iter && Plain_Iter_Step(*top)) {
      s = n;
      if (switches.trace_debug) {
        machine.PC.ep_ptr = s->elem;
        machine.PC.ep_offset = static_cast<int16_t>(s->offset + 1);
        return;
      }
      NEXT();
    }
    if (taken < 0) {
      if (s->label_epoch == store.collections) Poll_Point();
      if (s->label_epoch != store.collections) {
        s->label = New_Label(s->data);
        s->label_epoch = store.collections;
      }
      Push(s->label);
      RELOAD();
      if (switches.trace_debug) return Hand_Over(s + 1);
      NEXT();
    }
    // Push_Label; Br (or a conditional branch on a boolean): the jump without the label.
    if (n->act != opBr) top--;
    goto branch;
  }
  // Label s, branch n, taken or not (top past the condition).
branch:
  Poll_Point();
  SYNC();
  if (!taken) {
    machine.PC.ep_ptr = n->elem;
    machine.PC.ep_offset = static_cast<int16_t>(n->offset + 1);
    s = n;
    if (switches.trace_debug) return;
    NEXT();
  }
  machine.PC.ep_ptr = s->data;
  machine.PC.ep_offset = 0;
  if (machine.PC.ep_ptr == Nil || switches.trace_debug) return;
  Spend_Step();
  s = Run_At(machine.PC.ep_ptr).steps;
  DISPATCH();
  STEP(Line) : {
    if (top >= limit) goto refuse;
    machine.Last_Line = s->data;
    machine.PC.ep_ptr = s->next;
    machine.PC.ep_offset = 0;
    if (switches.single_step) {
      machine.copies++;
      SYNC();
      hooks.single_step();
      RELOAD();
      if (switches.trace_debug) return;
    }
    NEXT();
  }
  STEP(Next) : {
    SYNC();
    Spend_Step();
    s = Run_At(s->data).steps;
    DISPATCH();
  }
  STEP(Stop) : {
    SYNC();
    return Hand_Over(s);
  }
#ifndef TAVRO_THREADED
}
#endif
refuse : SYNC();
Refuse_Step();
#undef DISPATCH_OWN
#undef SUM
#undef COMPARE
#undef OPERANDS
#undef NEXT
#undef DISPATCH
#undef STEP
#undef RELOAD
#undef SYNC
}

// The level of calls is the run's own: the outer run's (a read's or the debugger's nested
// run is inside another) comes back however this one ends, a report included.
struct Call_Level_Guard {
  int16_t outer = machine.call_level;
  Call_Level_Guard() = default;
  ~Call_Level_Guard() { machine.call_level = outer; }
  Call_Level_Guard(const Call_Level_Guard&) = delete;
  Call_Level_Guard& operator=(const Call_Level_Guard&) = delete;
};

}  // namespace

void Execute() {
  Call_Level_Guard level;
  machine.Executing = 1;
  machine.call_level = 0;
  Depth_Guard nested(decoder.run_depth);
  IPtr* const limit = stack.AStack + Stack_Limit;
  while (machine.PC.ep_ptr != Nil) {
    if (decoder.run_depth == 1 && machine.PC.ep_offset == 0 && !switches.trace_debug) {
      Run_Decoded(limit);
      if (machine.PC.ep_ptr == Nil) break;
    }
    Plain_Step(limit);
  }
  machine.Executing = 0;
}
