// SPDX-License-Identifier: GPL-3.0-or-later
// Stack and constant instructions, branches, and the helpers the other handlers share.
#include "op_aux.h"

#include "../common/check.h"
#include "../common/stack.h"
#include "../data/manager.h"
#include "exec.h"
#include "instr.h"

void Jump_To(IPtr label) {
  tv_assert(Kind(label) == Label);
  machine.PC.ep_ptr = B(label)->lab.lab_value;
  machine.PC.ep_offset = 0;
}

void opCont() {
  machine.PC.ep_ptr = B(machine.PC.ep_ptr)->code.cnext;
  machine.PC.ep_offset = 0;
}

void opNoOp() {}
void opPop() { stack.Top--; }
void opDup() {
  IPtr v = *stack.Top;
  Push(v);
}
void opSwap() {
  IPtr v = Opnd(0);
  Opnd(0) = Opnd(1);
  Opnd(1) = v;
}

void opPNil() { Push(Nil); }
void opPTrue() { Push(ITRUE); }
void opPFalse() { Push(IFALSE); }
void opPOM() { Push(OM); }
void opPNP() { Push(NonPrint); }
void opPAtom() {
  IPtr a = New_Block(Atom, 0);
  Push(a);
}

void opCons() {
  tv_assert(Opnd(1) && Kind(Opnd(0)) == List);
  IPtr cell = New_List(Opnd(1), Opnd(0));
  stack.Top--;
  *stack.Top = cell;
}

// Rev ends a collecting former: its list is the former's own accumulator, made by Cons in
// this former and held by nothing else once loaded (its hidden variable is cleared next),
// so it is turned around in place. Nothing is allocated, so no collection or poll comes
// between.
void opRev() {
  tv_assert(Kind(*stack.Top) == List);
  IPtr done = Nil;
  for (IPtr l = *stack.Top; l != Nil;) {
    IPtr next = B(l)->list.next;
    Write_Barrier(l);
    B(l)->list.next = done;
    done = l;
    l = next;
  }
  *stack.Top = done;
}

void opBr() {
  IPtr label = *stack.Top--;
  Jump_To(label);
}
