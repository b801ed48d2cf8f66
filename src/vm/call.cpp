// SPDX-License-Identifier: GPL-3.0-or-later
// The calling convention: closures, a call's return record, the binding of parameters at
// entry, and Return. A call replaces the function value on the stack by a return record
// (a Func block holding the caller's environment, code and source line); Return puts
// them back. An override table of a function value answers a call without entering it.
#include <cstdio>
#include <string>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/store.h"
#include "../data/symbol.h"
#include "exec.h"
#include "instr.h"
#include "mc_io.h"
#include "op_aux.h"

void opMk_Closure() {
  tv_assert(Kind(Opnd(1)) == Label);
  machine.func_cnt++;
  machine.closures_made++;
  IPtr f = New_Block(Func, 0);
  Block* b = B(f);
  b->close.cl_code = B(Opnd(1))->lab.lab_value;
  tv_assert(Kind(b->close.cl_code) == Join);
  b->close.cl_env = bindings.Environment;
  b->close.cl_src = Opnd(0);
  b->close.cl_cnt = machine.func_cnt;
  stack.Top--;
  *stack.Top = f;
}

// Binds one parameter to the head of the remaining arguments (a slot) and advances it. A
// single argument comes as itself, without a list (Call_Func); past the end the head is
// the OM at the head of Nil.
static void Bind_Argument(const char* what, int16_t i, IPtr* rest) {
  if (switches.trace_debug) Trace_Id(what, i);
  const bool list = Kind(*rest) == List;
  IPtr v = *rest;
  if (list) v = B(*rest)->list.info;
  Bind(i, v);
  if (list) *rest = B(*rest)->list.next;
  else *rest = Nil;
  if (Watched(i)) Watch_Text(std::string("! parameter ") + Id_String(i) + " := ", v);
}

void opMk_Env() {
  IPtr* rest = stack.Top;  // the arguments, consumed in place
  for (int16_t i = Code_Word(); i != 0; i = Code_Word()) {
    if (*rest == Nil) Report("Error", "Too few arguments");
    Bind_Argument("Parameter", i, rest);
  }
  // Missing optional arguments are the OM at the head of Nil.
  for (int16_t i = Code_Word(); i != 0; i = Code_Word()) Bind_Argument("Opt", i, rest);
  if (*rest != Nil) Report("Error", "Too many arguments");
  for (int16_t i = Code_Word(); i != 0; i = Code_Word()) {
    if (switches.trace_debug) Trace_Id("Local", i);
    Bind(i, OM);
  }
  stack.Top--;
}

namespace {

// The records kept are those of the blocks standing since the last collection.
[[gnu::always_inline]] inline void Records_Epoch() {
  if (machine.records_epoch == store.collections) return;
  machine.records_epoch = store.collections;
  machine.call_records.clear();
  machine.spares = 0;
  machine.param_frame_count = 0;
  machine.spare_cell_count = 0;
}

// A return record: one given back since the last collection, else a new block.
IPtr Return_Record() {
  Records_Epoch();
  IPtr r = machine.spares > 0 ? machine.spare_records[--machine.spares] : New_Block(Func, 0);
  Records_Epoch();  // New_Block may have collected
  if (machine.call_records.size() < 4096) machine.call_records.push_back(r);
  return r;
}

}  // namespace

namespace {

// A binding's value set anew: the one place where a spare cell's binding, which the
// collector may have marked as old, takes a new value.
inline void Rebind(IPtr cell, IPtr v) { B(B(cell)->list.info)->assoc.var_value = v; }

// A new binding of parameter i to v in front of Environment: a spare cell that binds i in
// front of the same chain (the cell Bind would make, but for the value), else Bind's.
void Bind_Parameter(int16_t i, IPtr v) {
  Records_Epoch();
  const IPtr env = bindings.Environment;
  if (machine.spare_cell_count > 0) {
    IPtr c = machine.spare_cells[--machine.spare_cell_count];
    if (B(c)->list.next == env && B(B(c)->list.info)->assoc.var_index == i) {
      Rebind(c, v);
      bindings.Environment = c;
      return;
    }
  }
  Bind(i, v);
}

// Frame f's call is returning with its environment at env. No function value was made
// during it and no cell was left in front of its parameters', so nothing reachable holds
// those cells or their bindings any more: references to a binding live on the stack only
// (and in iterators, whose targets the loops bind anew), and return records made inside
// have all returned. They become spare, the first parameter's on top.
void Spare_Cells(const Machine_State::Param_Frame& f, IPtr env) {
  if (f.closures != machine.closures_made || env != f.cell) return;
  if (machine.spare_cell_count + f.cells > static_cast<int16_t>(machine.spare_cells.size())) return;
  IPtr* at = machine.spare_cells.data() + machine.spare_cell_count;
  if (f.cells == 2) *at++ = env;
  *at = f.cells == 2 ? B(env)->list.next : env;
  machine.spare_cell_count = static_cast<int16_t>(machine.spare_cell_count + f.cells);
}

}  // namespace

void Bind_Call_Parameters(int n, int16_t i1, IPtr v1, int16_t i2, IPtr v2) {
  if (n > 0) Bind_Parameter(i1, v1);
  if (n > 1) Bind_Parameter(i2, v2);
  Records_Epoch();
  IPtr r = stack.Top[-1];  // the call's return record, under the arguments
  const int16_t k = machine.param_frame_count;
  if (n == 0 || Kind(r) != Func || k >= static_cast<int16_t>(machine.param_frames.size())) return;
  machine.param_frames[k] = {r, bindings.Environment, machine.closures_made,
                             static_cast<int8_t>(n)};
  machine.param_frame_count = static_cast<int16_t>(k + 1);
  B(r)->close.cl_cnt = machine.param_frame_count;
}

namespace {

// The call of return record r ends with its environment at env. Its frame, if it has one,
// is the one its cl_cnt names (which a return record does not use otherwise); frames above
// it are of calls a report abandoned (r's call has ended every call inside it): they go too.
[[gnu::always_inline]] inline void Take_Back_Cells(IPtr r, IPtr env) {
  const int16_t k = B(r)->close.cl_cnt;
  if (k <= 0 || k > machine.param_frame_count) return;
  const Machine_State::Param_Frame& f = machine.param_frames[k - 1];
  if (f.record != r) return;
  machine.param_frame_count = static_cast<int16_t>(k - 1);
  Spare_Cells(f, env);
}

}  // namespace

// r, taken off the stack by Return, is held by nothing if it is the record the innermost
// call made (a report may have left others unreturned): the next call may take it again.
// The call's environment was env.
void Give_Back_Record(IPtr r, IPtr env) {
  Records_Epoch();
  Take_Back_Cells(r, env);
  if (machine.call_records.empty() || machine.call_records.back() != r) return;
  machine.call_records.pop_back();
  if (machine.spares < static_cast<int16_t>(machine.spare_records.size()))
    machine.spare_records[machine.spares++] = r;
}

void opReturn() {
  machine.call_level--;
  IPtr v = *stack.Top--;
  while (!mcIsEmpty() && Kind(*stack.Top) == Iter) stack.Top--;
  if (mcIsEmpty() || Kind(*stack.Top) != Func) Report("Error", "Return at top level");
  IPtr r = *stack.Top, env = bindings.Environment;
  *stack.Top = v;
  machine.PC.ep_ptr = B(r)->close.cl_code;
  machine.PC.ep_offset = 0;
  bindings.Environment = B(r)->close.cl_env;
  machine.Last_Line = B(r)->close.cl_src;
  int16_t w = B(r)->close.id_watched;
  if (w) {
    Slot_Frame frame;
    Push(r);
    Watch_Text(std::string("! ") + Id_String(w) + " returns: ", v);
  }
  Give_Back_Record(r, env);
}

namespace {

// The images of the key in an override table: 1 with the single image in *image, else the
// number found (0 or more than one).
int Override_Image(IPtr table, IPtr key, IPtr* image) {
  IPtr h = mcImages(table, key);
  if (h == NilHT) return 0;
  if (Kind(h) == HTree) return B(h)->htree.hlen == 1 ? 1 : 2;
  if (Kind(h) == List) {  // a bin of equal hashes
    if (B(h)->list.next != Nil) return 2;
    *image = B(h)->list.info;
    return 1;
  }
  *image = h;
  return 1;
}

}  // namespace

int Call_Func() {
  IPtr* f = stack.Top - 1;
  IPtr* arg = stack.Top;
  if (B(*f)->close.cl_override != Nil) {
    IPtr* key = Push_Slot();
    *key = *arg;
    if (Kind(*key) == List) *key = New_Tuple(*key, 1);
    IPtr image = OM;
    if (Override_Image(B(*f)->close.cl_override, *key, &image) == 1) {
      stack.Top = f;
      *f = image;
      return 0;
    }
    stack.Top = arg;
  }
  // A single argument stays as it is: Mk_Env takes it so, and nothing else sees it.
  IPtr r = Return_Record();
  Block* rb = B(r);
  rb->close.cl_override = Nil;
  rb->close.cl_cnt = 0;
  rb->close.cl_env = bindings.Environment;
  rb->close.cl_code = B(machine.PC.ep_ptr)->code.cnext;
  rb->close.cl_src = machine.Last_Line;
  rb->close.id_watched = B(*f)->close.id_watched;
  machine.call_level++;
  machine.PC.ep_ptr = B(*f)->close.cl_code;
  machine.PC.ep_offset = 0;
  tv_assert(Kind(machine.PC.ep_ptr) == Join);
  bindings.Environment = B(*f)->close.cl_env;
  *f = r;
  return 1;
}
