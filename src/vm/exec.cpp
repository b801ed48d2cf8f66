// SPDX-License-Identifier: GPL-3.0-or-later
// The execution loop: walks the code chain from PC, runs the instruction bytes of code
// blocks through the handlers of Inst_Map and handles joins, constants, labels and source
// lines itself. The stack-overflow test is made before every step, so handlers may use 30
// spare slots.
//
// Two walks with one effect. The plain walk takes the chain element by element as it is
// stored. The decoded walk takes runs: a stretch of the chain decoded once into steps
// (handlers, constants, labels, source lines; joins left out) kept in a table beside the
// store. Every step sets PC as the plain walk would have it, so handlers, the collector's
// root and a hand-over to the plain walk find the same machine. A run is decoded again
// after a collection (a swept block's place may hold new code). The trace, code the
// decoder does not take, and nested runs (read, the debugger's evaluate) walk plainly.
#include "exec.h"
#include "decoded.h"

#include <array>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/hooks.h"
#include "../common/interrupt.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "instr.h"
#include "mc_io.h"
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
inline void Poll_Point() { Heartbeat(); }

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
    off = After_Operands(code, op, off + 1, end);
    if (off < 0) break;
    if (op == I_PRef) {
      if (int past = With_Assign_End(code, at, end); past > 0) {
        act = opWith_Assign;
        off = past;
      } else if (off < end && code[off] == I_Load) {
        act = opPRef_Load;
        off++;
      }
    }
    r.steps[n++] = Step{act, e, Nil, Nil, static_cast<int16_t>(at), Step_Kind::Op};
    // Nothing after a jump or a return runs in order.
    if (op == I_Br || op == I_Return) {
      r.steps[n++] = Step{nullptr, e, e, Nil, static_cast<int16_t>(off), Step_Kind::Stop};
      return Block_End::Jump;
    }
  }
  n = first;
  return Block_End::Unfit;
}

// Decodes the chain from element start into run r, up to the next unconditional jump or
// return, the run's end, or an element the decoder leaves to the plain walk.
void Decode(IPtr start, Run& r) {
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

// Runs decoded runs from PC (an element, offset 0) until the plain walk must go on: the
// chain's end, code the decoder left to it, or the trace, which a step that can run other
// code (a handler, the collector's poll, the debugger) may have switched on.
void Run_Decoded(IPtr* const limit) {
  const Step* s = Run_At(machine.PC.ep_ptr).steps;
  for (;; s++) {
    if (s->kind == Step_Kind::Op) {
      if (stack.Top >= limit) Refuse_Step();
      machine.PC.ep_ptr = s->elem;
      machine.PC.ep_offset = static_cast<int16_t>(s->offset + 1);
      s->act();
      // PC is where the plain walk goes on, Cont perhaps.
      if (machine.PC.ep_ptr == s->elem) {
        if (switches.trace_debug) return;
        continue;
      }
      // A jump, call or return: on in the run of its target.
      if (machine.PC.ep_ptr == Nil || machine.PC.ep_offset != 0 || switches.trace_debug) return;
      Spend_Step();
      s = Run_At(machine.PC.ep_ptr).steps - 1;
      continue;
    }
    switch (s->kind) {
      case Step_Kind::Op: break;
      case Step_Kind::Const:
        if (stack.Top >= limit) Refuse_Step();
        *++stack.Top = s->data;
        break;
      case Step_Kind::Label: {
        if (stack.Top >= limit) Refuse_Step();
        machine.PC.ep_ptr = s->elem;
        machine.PC.ep_offset = 0;
        // A branch that takes the label at once needs no Label block. A condition that is
        // not a boolean is left to the branch itself, for its report.
        const Step* n = s + 1;
        int taken = -1;
        if (n->kind == Step_Kind::Op) {
          if (n->act == opBr) taken = 1;
          else if ((n->act == opBr_False || n->act == opBr_True) && Kind(*stack.Top) == Boolean)
            taken = (B(*stack.Top)->boolean.boolean_value != 0) == (n->act == opBr_True);
        }
        if (taken < 0) {
          if (s->label_epoch == store.collections) Poll_Point();
          if (s->label_epoch != store.collections) {
            s->label = New_Label(s->data);
            s->label_epoch = store.collections;
          }
          Push(s->label);
          if (switches.trace_debug) return Hand_Over(s + 1);
          break;
        }
        Poll_Point();
        if (n->act != opBr) stack.Top--;
        if (!taken) {
          machine.PC.ep_ptr = n->elem;
          machine.PC.ep_offset = static_cast<int16_t>(n->offset + 1);
          s = n;
          if (switches.trace_debug) return;
          break;
        }
        machine.PC.ep_ptr = s->data;
        machine.PC.ep_offset = 0;
        if (machine.PC.ep_ptr == Nil || switches.trace_debug) return;
        Spend_Step();
        s = Run_At(machine.PC.ep_ptr).steps - 1;
        break;
      }
      case Step_Kind::Line:
        if (stack.Top >= limit) Refuse_Step();
        machine.Last_Line = s->data;
        machine.PC.ep_ptr = s->next;
        machine.PC.ep_offset = 0;
        hooks.single_step();
        if (switches.trace_debug) return;
        break;
      case Step_Kind::Next:
        Spend_Step();
        s = Run_At(s->data).steps - 1;
        break;
      case Step_Kind::Stop: return Hand_Over(s);
    }
  }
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
