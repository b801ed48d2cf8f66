// SPDX-License-Identifier: GPL-3.0-or-later
// The code emitter: instruction bytes go into the buffer Working_Code and are flushed into
// exactly sized code blocks; constants, labels and source lines become blocks of their own.
// Invariant: after every flush Tail_Code is a join block whose cnext is Nil.
#include "emitter.h"

#include <cstdio>
#include <cstring>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/switches.h"
#include "../data/manager.h"
#include "../data/mp.h"
#include "../vm/exec.h"
#include "parse.h"
#include "tokens.h"

namespace {

void List_Text(const char* fmt, unsigned long a = 0, unsigned long b = 0) {
  if (!switches.instruction_printing) return;
  snprintf(report.io_temp, IO_Temp_Size, fmt, a, b);
  mcEputs();
}

unsigned long Id(IPtr p) { return static_cast<unsigned long>(p); }

uint8_t* Buffer() { return B(parser.Working_Code)->code.code; }

// Links a block after Tail_Code and makes it the tail.
void Append(IPtr p) {
  B(parser.Tail_Code)->code.cnext = p;
  parser.Tail_Code = p;
}

// A fresh join block at the end of the chain.
void Append_Join() {
  IPtr j = New_Block(Join, 0);
  Append(j);
  List_Text("Join %lx\n", Id(j));
}

// A constant, label or source-line block followed by a join; the datum rides in a slot.
IPtr Append_F(int kind, IPtr datum) {
  Slot_Frame frame;
  Push(datum);
  IPtr f = New_Block(kind, 0);
  B(f)->f.Fcdata = datum;
  Append(f);
  return f;
}

void Put_Word(int16_t w) {
  if (machine.PC.ep_offset & 1) machine.PC.ep_offset++;
  uint16_t u = static_cast<uint16_t>(w);
  Buffer()[machine.PC.ep_offset] = static_cast<uint8_t>(u & 0xFF);
  Buffer()[machine.PC.ep_offset + 1] = static_cast<uint8_t>(u >> 8);
  machine.PC.ep_offset = static_cast<int16_t>(machine.PC.ep_offset + 2);
  tv_assert(machine.PC.ep_offset <= Max_Code + 2 * Gen_Mult);
}

void Out_Operand(int op, int16_t n) {
  Emit(op);
  Put_Word(n);
  if (switches.instruction_printing) {
    snprintf(report.io_temp, IO_Temp_Size, "ref = %d\n", n);
    mcEputs();
  }
  if (machine.PC.ep_offset >= Max_Code) Flush_Code();
}

}  // namespace

void Start_Code() {
  parser.Working_Code = New_Block(Code, Code_Room);
  B(parser.Working_Code)->code.cnext = Nil;
  machine.PC.ep_ptr = parser.Working_Code;
  machine.PC.ep_offset = 0;
  parser.New_Code = parser.Tail_Code = New_Block(Join, 0);
  List_Text("Start code at %lx\n", Id(parser.New_Code));
}

void Stop_Code() { Flush_Code(); }

void Flush_Code() {
  tv_assert(machine.PC.ep_offset <= Max_Code + 2 * Gen_Mult);
  int n = machine.PC.ep_offset;
  if (n == 0) return;
  IPtr c = New_Block(Code, n + 1);
  memcpy(B(c)->code.code, Buffer(), static_cast<size_t>(n));
  B(c)->code.code[n] = I_Cont;
  Append(c);
  List_Text("Flush %lx\t", Id(c));
  Append_Join();
  machine.PC.ep_ptr = parser.Working_Code;
  machine.PC.ep_offset = 0;
}

IPtr Make_Join() {
  Flush_Code();
  return parser.Tail_Code;
}

void Emit(int op) {
  tv_assert(machine.PC.ep_ptr == parser.Working_Code && parser.Working_Code != Nil);
  if (machine.PC.ep_offset + 1 >= Max_Code) Flush_Code();
  if (switches.instruction_printing) {
    snprintf(report.io_temp, IO_Temp_Size, "%d\t%s\n", machine.PC.ep_offset, Inst_Name(op));
    mcEputs();
  }
  Buffer()[machine.PC.ep_offset++] = static_cast<uint8_t>(op);
}

void Emit_Op(int kind) {
  static constexpr struct {
    int kind;
    Opcode op;
  } ops[] = {
      {TK_AT, I_Origin},   {TK_IFF, I_Eq},       {TK_IMPL, I_Impl},     {TK_OR, I_Or},
      {TK_AND, I_And},     {TK_IN, I_In},        {TK_NOTIN, I_Notin},   {TK_SUBSET, I_Subset},
      {TK_LT, I_Lt},       {TK_LE, I_Le},        {TK_EQ, I_Eq},         {TK_NE, I_Ne},
      {TK_GT, I_Gt},       {TK_GE, I_Ge},        {TK_PLUS, I_Plus},     {TK_MINUS, I_Minus},
      {TK_WITH, I_With},   {TK_LESS, I_Less},    {TK_TIMES, I_Times},   {TK_SLASH, I_Slash},
      {TK_MOD, I_Mod},     {TK_DIV, I_Div},      {TK_POWER, I_Exp},
  };
  for (const auto& e : ops) {
    if (e.kind == kind) {
      Emit(e.op);
      return;
    }
  }
  tv_assert(!"operator kind in Emit_Op");
}

void Out_Ref(int16_t n) { Out_Operand(I_PRef, n); }
void Out_Env(int16_t n) { Out_Operand(I_Env_Extend, n); }
void Out_Word(int16_t w) { Put_Word(w); }
int Code_Fill() { return machine.PC.ep_offset; }

void Out_Const(IPtr v) {
  // A fresh value lives only in this slot until its block is linked into the chain.
  Slot_Frame frame;
  Push(v);
  Flush_Code();
  List_Text("Push Const\t");
  Append_F(Push_Const, v);
  Append_Join();
}

void Out_Integer(const char* text) {
  if (switches.instruction_printing) {
    mcEprintf("int = %s\n", text);
  }
  Out_Const(mpStrToInt(text));
}

void Out_Real(double x) {
  if (switches.instruction_printing) {
    snprintf(report.io_temp, IO_Temp_Size, "real = %g\n", x);
    mcEputs();
  }
  Out_Const(New_Real(x));
}

void Out_String(const char* s) {
  if (switches.instruction_printing) {
    mcEprintf("string = \"%s\"\n", s);
  }
  Out_Const(New_String(s));
}

void Out_SRC(IPtr src) {
  Slot_Frame frame;
  Push(src);
  Flush_Code();
  List_Text("Source code:\t");
  Append_F(Source, src);
  Append_Join();
}

IPtr Out_Label(IPtr target) {
  Flush_Code();
  IPtr label = Append_F(Push_Label, target);  // linked into the chain, hence kept alive
  List_Text("at %lx Push %lx\t", Id(label), Id(target));
  Append_Join();
  return label;
}

void Fix_Label(IPtr label, IPtr target) {
  tv_assert(Kind(label) == Push_Label);
  B(label)->f.Fcdata = target;
  List_Text("Fixup at %lx to be %lx\n", Id(label), Id(target));
}
