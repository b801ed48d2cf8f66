// The execution loop: walks the code chain from PC, runs the instruction bytes of code
// blocks through Inst_Map and handles joins, constants, labels and source lines itself.
// The stack-overflow test is made before every step, so handlers may use 30 spare slots.
#include "exec.h"

#include "../common/check.h"
#include "../common/errors.h"
#include "../data/manager.h"
#include "../vm/instr.h"
#include "../vm/mc_io.h"
#include "debug.h"

namespace {

void Trace(const char* text) {
  if (!switches.trace_debug) return;
  snprintf(printer.io_temp, IO_Temp_Size, "%s", text);
  mcEputs();
}

void Run_Instruction(Block* b) {
  int op = b->code.code[machine.PC.ep_offset];
  machine.PC.ep_offset++;
  // No emitted byte lies outside the table; a stray one is a broken chain.
  tv_assert(op < Num_Instructions && Inst_Map[op].Action != nullptr);
  if (switches.trace_debug) {
    snprintf(printer.io_temp, IO_Temp_Size, "* %s\n", Inst_Map[op].Name);
    mcEputs();
  }
  Inst_Map[op].Action();
}

// The element after b, past any joins: a join only leads on, so stepping over it here
// changes nothing a later step could see.
void Next_Element(Block* b) {
  IPtr next = b->f.cnext;
  while (next != Nil && Kind(next) == Join) next = B(next)->join.cnext;
  machine.PC.ep_ptr = next;
  machine.PC.ep_offset = 0;
}

}  // namespace

void Execute() {
  // A nested run (read, the debugger's evaluate) must not lose the level of the outer one.
  int16_t outer_level = machine.call_level;
  driver.Executing = 1;
  machine.call_level = 0;
  while (machine.PC.ep_ptr != Nil) {
    if (machine.Top >= machine.AStack + Stack_Limit) Report("Error", "Stack Overflow");
    Block* b = B(machine.PC.ep_ptr);
    switch (b->header.kind) {
      case Code: {
        // The block's instructions run one after another until one of them moves PC to
        // another element (Cont at the end, a branch, a call or a return).
        IPtr here = machine.PC.ep_ptr;
        for (;;) {
          Run_Instruction(b);
          if (machine.PC.ep_ptr != here) break;
          if (machine.Top >= machine.AStack + Stack_Limit) Report("Error", "Stack Overflow");
        }
        break;
      }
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
