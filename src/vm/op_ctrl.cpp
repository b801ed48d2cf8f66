// Variables, scopes, function values and calls: references and loads, bindings pushed
// and popped on Environment, closures, parameter binding at entry and Return.
// A call replaces the function value on the stack by a return record (a Func block).
#include <cstdio>
#include <string>

#include "../common/check.h"
#include "../common/errors.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/symbol.h"
#include "exec.h"
#include "instr.h"
#include "mc_io.h"
#include "op_aux.h"

namespace {

void Trace_Id(const char* what, int16_t i) {
  snprintf(printer.io_temp, IO_Temp_Size, "%s -- ", what);
  mcEputs();
  Print_Id(i);
  mcputc('\n');
}

IPtr New_Ref(IPtr assoc) {
  // assoc is reachable from Environment or the global table.
  IPtr r = New_Block(Ref, 0);
  B(r)->ref.var_assoc = assoc;
  B(r)->ref.sel_list = Nil;
  return r;
}

// A new binding {i, v} in front of Environment; v rides in a slot.
void Bind(int16_t i, IPtr v) {
  Slot_Frame frame;
  Push(v);
  IPtr* a = Push_Slot();
  *a = New_Block(Assoc, 0);
  B(*a)->assoc.var_index = i;
  B(*a)->assoc.var_value = v;
  machine.Environment = New_List(*a, machine.Environment);
}

void Watch_Text(const std::string& head, IPtr v) {
  mcPutString(head.c_str());
  mcPrint(v, stdout, switches.verbose);
  mcFlush(stdout);
}

}  // namespace

// A hidden variable (a former's accumulator, an insertion's operands) is only ever loaded
// and assigned through its reference, never selected from, so its references never change
// and one serves every push of it until the next collection, which may free it (and reuse
// the binding's address). A former then makes no reference block per step.
namespace {
struct Hidden_Ref {
  IPtr assoc = 0, ref = 0;
  uint64_t epoch = UINT64_MAX;
};
Hidden_Ref hidden_ref;
}  // namespace

[[gnu::noinline]] static IPtr Hidden_Ref_Of(IPtr a) {
  Hidden_Ref& h = hidden_ref;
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
  for (IPtr l = *machine.Top; l != Nil; l = B(l)->list.next) {
    IPtr part = B(l)->list.info;
    if (Kind(part) == Integer) name += std::to_string(Int_Val(part));
    else if (Kind(part) == String) name += Str_Val(part);
    else Report("Error", "@ requires strings and small integers");
  }
  int16_t i = find_id(name.c_str());
  IPtr r = New_Ref(Get_Assoc(i));
  *machine.Top = r;
}

// The value of binding a, as Load takes it.
static IPtr Load_Value(IPtr a) {
  int16_t i = B(a)->assoc.var_index;
  IPtr v = B(a)->assoc.var_value;
  Hold(v);
  Set_Id_Watched(v, Watched(i) ? i : 0);
  return v;
}

void opLoad() {
  tv_assert(Kind(*machine.Top) == Ref);
  IPtr a = B(*machine.Top)->ref.var_assoc;
  IPtr v = Load_Value(a);
  *machine.Top = v;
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

// t := t with x, where the tuple t holds is held by t alone and x is not that tuple: x is
// appended in place. False, having changed nothing but what the Loads would, otherwise.
static bool Append_In_Place(int16_t t, int16_t x) {
  IPtr a = Get_Assoc(t);
  IPtr v = B(a)->assoc.var_value;
  if (Kind(v) != Tuple || Holders(v) != Held_Once || Watched(B(a)->assoc.var_index)) return false;
  IPtr b = Get_Assoc(x);
  IPtr e = B(b)->assoc.var_value;
  if (e == v || Kind(e) == Undef) return false;
  Set_Id_Watched(v, 0);
  e = Load_Value(b);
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
  // The instructions one by one; a new tuple made by With, which only t takes, is held
  // by t alone.
  machine.PC.ep_offset = start;
  opPRef();
  machine.PC.ep_offset++;
  opPRef_Load();
  machine.PC.ep_offset++;
  opPRef_Load();
  machine.PC.ep_offset++;
  bool fresh = Kind(Opnd(1)) == Tuple;
  opWith();
  IPtr r = *machine.Top;
  machine.PC.ep_offset++;
  opAssign();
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
  machine.Top -= 2;
}

void opEnv_Extend() {
  int16_t i = Code_Word();
  if (switches.trace_debug) Trace_Id("Extend by", i);
  Bind(i, OM);
}

void opEnv_Pop() {
  tv_assert(machine.Environment != Nil);
  machine.Environment = B(machine.Environment)->list.next;
}

void opMk_Closure() {
  tv_assert(Kind(Opnd(1)) == Label);
  machine.func_cnt++;
  IPtr f = New_Block(Func, 0);
  Block* b = B(f);
  b->close.cl_code = B(Opnd(1))->lab.lab_value;
  tv_assert(Kind(b->close.cl_code) == Join);
  b->close.cl_env = machine.Environment;
  b->close.cl_src = Opnd(0);
  b->close.cl_cnt = machine.func_cnt;
  machine.Top--;
  *machine.Top = f;
}

// Binds one parameter to the head of the remaining arguments (a slot) and advances it.
static void Bind_Argument(const char* what, int16_t i, IPtr* rest) {
  if (switches.trace_debug) Trace_Id(what, i);
  IPtr v = B(*rest)->list.info;
  Bind(i, v);
  *rest = B(*rest)->list.next;
  if (Watched(i)) Watch_Text(std::string("! parameter ") + Id_String(i) + " := ", v);
}

void opMk_Env() {
  IPtr* rest = machine.Top;  // the argument list, consumed in place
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
  machine.Top--;
}

void opReturn() {
  machine.call_level--;
  IPtr v = *machine.Top--;
  while (!mcIsEmpty() && Kind(*machine.Top) == Iter) machine.Top--;
  if (mcIsEmpty() || Kind(*machine.Top) != Func) Report("Error", "Return at top level");
  IPtr r = *machine.Top;
  *machine.Top = v;
  machine.PC.ep_ptr = B(r)->close.cl_code;
  machine.PC.ep_offset = 0;
  machine.Environment = B(r)->close.cl_env;
  parser.Last_Line = B(r)->close.cl_src;
  int16_t w = B(r)->close.id_watched;
  if (w) {
    Slot_Frame frame;
    Push(r);
    Watch_Text(std::string("! ") + Id_String(w) + " returns: ", v);
  }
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
  IPtr* f = machine.Top - 1;
  IPtr* arg = machine.Top;
  if (B(*f)->close.cl_override != Nil) {
    IPtr* key = Push_Slot();
    *key = *arg;
    if (Kind(*key) == List) *key = New_Tuple(*key, 1);
    IPtr image = OM;
    if (Override_Image(B(*f)->close.cl_override, *key, &image) == 1) {
      machine.Top = f;
      *f = image;
      return 0;
    }
    machine.Top = arg;
  }
  if (Kind(*arg) != List) *arg = New_List(*arg, Nil);
  IPtr r = New_Block(Func, 0);
  Block* rb = B(r);
  rb->close.cl_env = machine.Environment;
  rb->close.cl_code = B(machine.PC.ep_ptr)->code.cnext;
  rb->close.cl_src = parser.Last_Line;
  rb->close.id_watched = B(*f)->close.id_watched;
  machine.call_level++;
  machine.PC.ep_ptr = B(*f)->close.cl_code;
  machine.PC.ep_offset = 0;
  tv_assert(Kind(machine.PC.ep_ptr) == Join);
  machine.Environment = B(*f)->close.cl_env;
  *f = r;
  return 1;
}
