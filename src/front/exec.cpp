// The execution loop: walks the code chain from PC, runs the instruction bytes of code
// blocks through the handlers of Inst_Map and handles joins, constants, labels and source
// lines itself. The stack-overflow test is made before every step, so handlers may use 30
// spare slots.
#include "exec.h"

#include <array>

#include "../common/check.h"
#include "../common/errors.h"
#include "../data/manager.h"
#include "../vm/instr.h"
#include "../vm/mc_io.h"
#include "debug.h"

namespace {

// No emitted byte lies outside the instruction table; a stray one is a broken chain.
[[noreturn]] void opBroken() {
  Assert_Fail("op < Num_Instructions && Inst_Map[op].Action != nullptr", __FILE__, __LINE__);
}

// The handlers by opcode byte, generated from the instruction list: the loop indexes it
// with any byte and needs no test of its own.
using Action = void (*)();
constexpr auto Actions = [] {
  std::array<Action, 256> a{};
  a.fill(opBroken);
#define TAVRO_ACTION(n, name, handler) a[n] = handler;
  TAVRO_INSTRUCTIONS(TAVRO_ACTION)
#undef TAVRO_ACTION
  return a;
}();

void Trace(const char* text) {
  if (!switches.trace_debug) return;
  snprintf(printer.io_temp, IO_Temp_Size, "%s", text);
  mcEputs();
}

[[gnu::cold]] void Trace_Instruction(int op) {
  tv_assert(op < Num_Instructions && Inst_Map[op].Action != nullptr);
  snprintf(printer.io_temp, IO_Temp_Size, "* %s\n", Inst_Map[op].Name);
  mcEputs();
}

[[noreturn, gnu::cold]] void Refuse_Step() { Report("Error", "Stack Overflow"); }

// The element after b, past any joins: a join only leads on, so stepping over it here
// changes nothing a later step could see.
inline void Next_Element(Block* b) {
  IPtr next = b->f.cnext;
  while (next != Nil && Kind(next) == Join) next = B(next)->join.cnext;
  machine.PC.ep_ptr = next;
  machine.PC.ep_offset = 0;
}

// Runs the instructions of code block b from PC on, one after another, until one of them
// moves PC to another element: Cont at the end (done here), a branch, a call or a return.
inline void Run_Code(Block* b, IPtr* const limit) {
  const IPtr here = machine.PC.ep_ptr;
  for (;;) {
    int op = b->code.code[machine.PC.ep_offset];
    machine.PC.ep_offset++;
    if (switches.trace_debug) Trace_Instruction(op);
    if (op == I_Cont) return Next_Element(b);
    Actions[op]();
    if (machine.PC.ep_ptr != here) return;
    if (machine.Top >= limit) Refuse_Step();
  }
}

}  // namespace

void Execute() {
  // A nested run (read, the debugger's evaluate) must not lose the level of the outer one.
  int16_t outer_level = machine.call_level;
  driver.Executing = 1;
  machine.call_level = 0;
  IPtr* const limit = machine.AStack + Stack_Limit;
  while (machine.PC.ep_ptr != Nil) {
    if (machine.Top >= limit) Refuse_Step();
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
        // Unchecked: the test at the top of the loop leaves the reserve free, and a second
        // test here slowed tight loops measurably.
        *++machine.Top = b->f.Fcdata;
        if (switches.trace_debug) {
          Trace("* Push Const = ");
          mcPrint(*machine.Top, stdout, 1);
          mcFlush(stdout);
        }
        Next_Element(B(machine.PC.ep_ptr));
        break;
      }
      case Source:
        parser.Last_Line = b->f.Fcdata;
        Next_Element(b);
        Single_Step_Check();
        break;
      default: {
        int k = b->header.kind;
        snprintf(printer.io_temp, IO_Temp_Size, "Bad code block Kind = %d(0x%x)\n", k, k);
        mcEputs();
        tv_assert(!"code chain element of a known kind");
      }
    }
  }
  driver.Executing = 0;
  machine.call_level = outer_level;
}
