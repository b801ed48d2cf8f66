// SPDX-License-Identifier: GPL-3.0-or-later
// Variables and scopes: references and loads, assignment, and the bindings pushed and
// popped on Environment. Calls and returns are the calling convention's (call.cpp).
#include <cstdio>
#include <string>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/symbol.h"
#include "exec.h"
#include "instr.h"
#include "mc_io.h"
#include "op_aux.h"

void Trace_Id(const char* what, int16_t i) {
  snprintf(report.io_temp, IO_Temp_Size, "%s -- ", what);
  mcEputs();
  Print_Id(i);
  mcputc('\n');
}

namespace {

IPtr New_Ref(IPtr assoc) {
  // assoc is reachable from Environment or the global table.
  IPtr r = New_Block(Ref, 0);
  B(r)->ref.var_assoc = assoc;
  B(r)->ref.sel_list = Nil;
  return r;
}

}  // namespace

// A new binding {i, v} in front of Environment; v rides in a slot.
void Bind(int16_t i, IPtr v) {
  Slot_Frame frame;
  Push(v);
  IPtr* a = Push_Slot();
  *a = New_Block(Assoc, 0);
  B(*a)->assoc.var_index = i;
  B(*a)->assoc.var_value = v;
  bindings.Environment = New_List(*a, bindings.Environment);
}

void Watch_Text(const std::string& head, IPtr v) {
  mcPutString(head.c_str());
  mcPrint(v, stdout, switches.verbose);
  mcFlush(stdout);
}

// A hidden variable (a former's accumulator, an insertion's operands) is only ever loaded
// and assigned through its reference, never selected from, so its references never change
// and one serves every push of it until the next collection, which may free it (and reuse
// the binding's address). A former then makes no reference block per step.
[[gnu::noinline]] static IPtr Hidden_Ref_Of(IPtr a) {
  Hidden_Ref& h = machine.hidden_ref;
  if (h.epoch != store.collections || h.assoc != a) {
    IPtr r = New_Ref(a);
    h = {a, r, store.collections};
  }
  tv_assert(B(h.ref)->ref.sel_list == Nil);
  return h.ref;
}

void opPRef() {
  int16_t i = Code_Word();
  if (i < 0) return Push(Hidden_Ref_Of(Get_Assoc(i)));
  IPtr r = New_Ref(Get_Assoc(i));
  Push(r);
}

void opLookUp() {
  std::string name;
  for (IPtr l = *stack.Top; l != Nil; l = B(l)->list.next) {
    IPtr part = B(l)->list.info;
    if (Kind(part) == Integer) name += std::to_string(Int_Val(part));
    else if (Kind(part) == String) name += Str_Val(part);
    else Report("Error", "@ requires strings and small integers");
  }
  int16_t i = find_id(name.c_str());
  IPtr r = New_Ref(Get_Assoc(i));
  *stack.Top = r;
}

IPtr Load_Value(IPtr a) {
  int16_t i = B(a)->assoc.var_index;
  IPtr v = B(a)->assoc.var_value;
  Hold(v);
  Set_Id_Watched(v, Watched(i) ? i : 0);
  return v;
}

IPtr Peek_Value(IPtr a) {
  IPtr v = B(a)->assoc.var_value;
  if ((Kind(v) != Set && Kind(v) != Tuple) || Watched(B(a)->assoc.var_index)) return Load_Value(a);
  Set_Id_Watched(v, 0);
  return v;
}

void opLoad() {
  tv_assert(Kind(*stack.Top) == Ref);
  IPtr a = B(*stack.Top)->ref.var_assoc;
  IPtr v = Load_Value(a);
  *stack.Top = v;
  if (switches.trace_debug) {
    Trace_Id("Loading", B(a)->assoc.var_index);
    show(" = ", stdout);
    mcPrint(v, stdout, switches.verbose);
    mcFlush(stdout);
  }
}

void opPRef_Load() {
  int16_t i = Code_Word();
  machine.PC.ep_offset++;  // past the Load
  Push(Load_Value(Get_Assoc(i)));
}

// t := t with x, where the tuple or set t holds is held by t alone and x is not that value:
// x is appended, or put in, in place. False, having changed nothing but what the Loads
// would, otherwise.
static bool Append_In_Place(int16_t t, int16_t x) {
  IPtr a = Get_Assoc(t);
  IPtr v = B(a)->assoc.var_value;
  int k = Kind(v);
  if ((k != Tuple && k != Set) || Holders(v) != Held_Once || Watched(B(a)->assoc.var_index))
    return false;
  IPtr b = Get_Assoc(x);
  IPtr e = B(b)->assoc.var_value;
  if (e == v || Kind(e) == Undef) return false;
  Set_Id_Watched(v, 0);
  return With_Held(v, Load_Value(b));
}

bool With_Held(IPtr v, IPtr e) {
  if (Kind(v) == Set) return mcWith_Held(v, e);
  IPtr tree = B(v)->tuple.tuple_value;
  return mcUpdate_Held(v, tree == NilT ? 0 : mcTLen(tree), e);
}

void opWith_Assign() {
  const int16_t start = machine.PC.ep_offset;
  const int16_t t = Code_Word();
  machine.PC.ep_offset++;  // the second PRef of t
  Code_Word();
  machine.PC.ep_offset += 2;  // Load, PRef
  const int16_t x = Code_Word();
  machine.PC.ep_offset += 3;  // Load, With, Assign
  const int16_t end = machine.PC.ep_offset;
  if (Append_In_Place(t, x)) return;
  // The instructions one by one; a new tuple or set made by With, which only t takes, is
  // held by t alone.
  machine.PC.ep_offset = start;
  opPRef();
  machine.PC.ep_offset++;
  opPRef_Load();
  machine.PC.ep_offset++;
  opPRef_Load();
  machine.PC.ep_offset++;
  IPtr old = Opnd(1);
  bool tuple = Kind(old) == Tuple;
  opWith();
  IPtr r = *stack.Top;
  machine.PC.ep_offset++;
  opAssign();
  bool fresh = tuple || (Kind(r) == Set && r != old);
  if (fresh && B(Get_Assoc(t))->assoc.var_value == r) Set_Holders(r, Held_Once);
  tv_assert(machine.PC.ep_offset == end);
}

void opAssign() {
  if (switches.trace_debug) {
    mcPrint(Opnd(1), stdout, switches.verbose);
    show(" := ", stdout);
    mcPrint(Opnd(0), stdout, switches.verbose);
    mcFlush(stdout);
  }
  mcAssign(Opnd(1), Opnd(0));
  stack.Top -= 2;
}

void opAssign_Binding() {
  Opnd(1) = New_Ref(Opnd(1));
  opAssign();
}

void opEnv_Extend() {
  int16_t i = Code_Word();
  if (switches.trace_debug) Trace_Id("Extend by", i);
  Bind(i, OM);
}

void opEnv_Pop() {
  tv_assert(bindings.Environment != Nil);
  bindings.Environment = B(bindings.Environment)->list.next;
}
