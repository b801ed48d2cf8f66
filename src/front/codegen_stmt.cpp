// SPDX-License-Identifier: GPL-3.0-or-later
// Code generation for statements, function literals and programs. A function body is a
// chain of its own whose first code block is the local-variable table read by Mk_Env; the
// table is built after the body, once its anonymous variables are known.
#include <cstdio>
#include <cstring>
#include <vector>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "../data/manager.h"
#include "../data/symbol.h"
#include "../vm/exec.h"
#include "codegen.h"
#include "emitter.h"
#include "parse.h"

using namespace cg;

// ---------------------------------------------------------------------------------------
// Statements

void w_Stmt_List(IPtr list, int need_expr) {
  if (need_expr && List_Length(list) > 1) Syntax("Statement list found where expression expected.");
  for (; list != Nil; list = AST_2(list)) w_Stmt(AST_1(list), need_expr);
}

namespace {

void Return_Stmt(IPtr t) {
  if (parser.nesting == Nesting::prog) Syntax("`return' not in func or proc");
  if (AST_1(t) == Nil) Emit(parser.nesting == Nesting::func ? I_POM : I_PNP);
  else if (parser.nesting == Nesting::proc) Syntax("`return expr' not permitted in proc");
  else w_Expr(AST_1(t));
  Emit(I_Return);
}

// The destination or source of an input or output statement, Nil when absent.
void Optional(IPtr e) {
  if (e == Nil) Emit(I_PNil);
  else w_Expr(e);
}

void Take(IPtr t, int op) {
  w_LHS(AST_1(t), 3);
  w_LHS(AST_2(t), 3);
  Emit(op);
}

void Expression_Stmt(IPtr e, int need_expr) {
  if (AST_Kind(e) == K_If) return w_If(e, need_expr);
  w_Expr(e);
  if (!need_expr) Emit(I_Pop);
}

}  // namespace

void w_Stmt(IPtr t, int need_expr) {
  Depth_Guard guard(parser.gen_depth, nesting_limits.walk);
  for (; t != Nil && AST_Kind(t) == K_Mark; t = AST_2(t))
    if (AST_1(t) != Nil && Kind(AST_1(t)) == String) Out_SRC(AST_1(t));
  if (t == Nil) return;
  int k = AST_Kind(t);
  if (need_expr && k != K_ExprStmt) Syntax("Statement found where expression expected.");
  switch (k) {
    case K_ExprStmt: Expression_Stmt(AST_1(t), need_expr); return;
    case K_Assign: w_Assign(t); return;
    case K_While: w_While(t); return;
    case K_For: w_For(t); return;
    case K_Read: w_LHS_List(AST_1(t), 1, 3); Optional(AST_2(t)); Emit(I_Read); return;
    case K_Readf: w_LHS_List(AST_1(t), 1, 4); Optional(AST_2(t)); Emit(I_ReadF); return;
    case K_Print: w_Expr_List(AST_1(t), 1); Optional(AST_2(t)); Emit(I_Print); return;
    case K_Printf: w_Expr_List(AST_1(t), 1); Optional(AST_2(t)); Emit(I_PrintF); return;
    case K_Return: Return_Stmt(t); return;
    case K_From: Take(t, I_From); return;
    case K_Fromb: Take(t, I_Fromb); return;
    case K_Frome: Take(t, I_Frome); return;
    default: tv_assert(!"statement kind");
  }
}

void w_Assign(IPtr t) {
  w_LHS(AST_1(t), 3);
  w_Expr(AST_2(t));
  Emit(I_Assign);
}

void w_If(IPtr t, int need_expr) {
  IPtr then_part = AST_1(t), rest = AST_2(t);
  w_Expr(AST_1(then_part));
  IPtr test = Out_Label(Nil);
  Emit(I_Br_False);
  w_Stmt_List(AST_2(then_part), need_expr);
  IPtr done = Make_Join();
  IPtr exit = Out_Label(Nil);
  Emit(I_Br);
  for (IPtr b = AST_1(rest); b != Nil; b = AST_2(b)) {
    Fix_Here(test);
    w_Expr(AST_1(AST_1(b)));
    test = Out_Label(Nil);
    Emit(I_Br_False);
    w_Stmt_List(AST_2(AST_1(b)), need_expr);
    Jump_Back(done);
  }
  Fix_Here(test);
  if (AST_2(rest) != Nil) w_Stmt_List(AST_2(rest), need_expr);
  else if (need_expr) Emit(I_POM);
  Fix_Here(exit);
}

void w_While(IPtr t) {
  IPtr start = Make_Join();
  w_Expr(AST_1(t));
  IPtr test = Out_Label(Nil);
  Emit(I_Br_False);
  w_Stmt_List(AST_2(t), 0);
  Jump_Back(start);
  Fix_Here(test);
}

void w_For(IPtr t) {
  IPtr iter = AST_1(t);
  int16_t saved = parser.bounded;
  Emit(I_PNil);
  IPtr next, exit;
  cg::Iterator_Head(iter, &next, &exit);
  w_Stmt_List(AST_2(t), 0);
  Jump_Back(next);
  Fix_Here(exit);
  Emit(I_Cl_Iter);
  parser.bounded = saved;
}

// ---------------------------------------------------------------------------------------
// Function literals

namespace {

// Calls f(x) for every identifier x of the declarations of kind k (0: all) in dcls.
template <typename F>
void Each_Declared(IPtr dcls, int k, F f) {
  for (; dcls != Nil; dcls = AST_2(dcls))
    if (k == 0 || AST_Kind(dcls) == k)
      for (IPtr ids = AST_1(dcls); ids != Nil; ids = AST_2(ids)) f(find_id(Leaf_Text(AST_1(ids))));
}

// A fresh binding of x holding x's current value.
void Copy_Binding(int16_t x) {
  Out_Ref(x);
  Emit(I_Load);
  Out_Env(x);
  Out_Ref(x);
  Emit(I_Swap);
  Emit(I_Assign);
}

void Put_Word(std::vector<uint8_t>& table, int16_t w) {
  uint16_t u = static_cast<uint16_t>(w);
  table.push_back(static_cast<uint8_t>(u & 0xFF));
  table.push_back(static_cast<uint8_t>(u >> 8));
}

void Put_Ids(std::vector<uint8_t>& table, IPtr ids) {
  for (; ids != Nil; ids = AST_2(ids)) Put_Word(table, find_id(Leaf_Text(AST_1(ids))));
}

constexpr size_t Max_Table = 32000;

// Mk_Env with its three 0-ended lists: required parameters, optional parameters, then the
// declared locals and every anonymous variable the body uses. Not bounded by the size of
// an emitted code block: the table gets a block of its own of whatever size it needs.
std::vector<uint8_t> Local_Table(IPtr params, IPtr dcls, int16_t lowest_anon) {
  std::vector<uint8_t> table = {I_Mk_Env, 0};
  Put_Ids(table, AST_1(params));
  Put_Word(table, 0);
  Put_Ids(table, AST_2(params));
  Put_Word(table, 0);
  Each_Declared(dcls, K_Local, [&](int16_t x) { Put_Word(table, x); });
  for (int16_t a = lowest_anon; a < 0; a++) Put_Word(table, a);
  Put_Word(table, 0);
  // The machine reads the table with a 16-bit offset.
  if (table.size() >= Max_Table) Syntax("Too many locals");
  return table;
}

// Replaces the placeholder block after the body's first join by the table.
void Splice_Table(const std::vector<uint8_t>& table) {
  int32_t n = static_cast<int32_t>(table.size());
  IPtr c = New_Block(Code, n + 1);
  memcpy(B(c)->code.code, table.data(), static_cast<size_t>(n));
  B(c)->code.code[n] = I_Cont;
  IPtr placeholder = B(parser.New_Code)->join.cnext;
  tv_assert(Kind(placeholder) == Code);
  B(c)->code.cnext = B(placeholder)->code.cnext;
  B(parser.New_Code)->join.cnext = c;
  if (switches.instruction_printing) {
    snprintf(report.io_temp, IO_Temp_Size, "0\t%s\nFlush %lx\tJoin %lx\n", Inst_Name(I_Mk_Env),
             static_cast<unsigned long>(c), static_cast<unsigned long>(B(c)->code.cnext));
    mcEputs();
  }
}

// The body of a function literal, in a chain of its own whose first join is the target
// of label; the outer chain waits on the operand stack meanwhile.
void Function_Body(IPtr t, IPtr label) {
  IPtr head = AST_1(t), dcls = AST_1(AST_2(t)), stmts = AST_2(AST_2(t));
  Flush_Code();
  Slot_Frame frame;
  Push(parser.New_Code);
  Push(parser.Tail_Code);
  int16_t saved_anons = symbols.Anons;
  Start_Code();
  Fix_Label(label, parser.New_Code);
  Emit(I_Mk_Env);
  Flush_Code();  // placeholder for the table
  w_Stmt_List(stmts, 0);
  Emit(parser.nesting == Nesting::func ? I_POM : I_PNP);
  Emit(I_Return);
  Stop_Code();
  Splice_Table(Local_Table(AST_2(head), dcls, symbols.Anons));
  End_Own_Anonymous(saved_anons);
  tv_assert(stack.Top == frame.base + 2);
  parser.Tail_Code = frame.base[2];
  parser.New_Code = frame.base[1];
  machine.PC.ep_ptr = parser.Working_Code;
  machine.PC.ep_offset = 0;
}

}  // namespace

void w_Func(IPtr t) {
  Nesting saved = parser.nesting;
  parser.nesting = AST_Kind(t) == K_Func ? Nesting::func : Nesting::proc;
  IPtr head = AST_1(t), dcls = AST_1(AST_2(t));
  IPtr body = Out_Label(Nil);
  Each_Declared(dcls, K_Value, Copy_Binding);
  Out_Const(AST_1(head));
  Emit(I_Mk_Closure);
  Each_Declared(dcls, K_Value, [](int16_t) { Emit(I_Env_Pop); });
  Function_Body(t, body);
  parser.nesting = saved;
}

// ---------------------------------------------------------------------------------------
// Programs

void w_Prog(IPtr t) {
  IPtr dcls = AST_1(t);
  for (IPtr d = dcls; d != Nil; d = AST_2(d))
    for (IPtr ids = AST_1(d); ids != Nil; ids = AST_2(ids)) {
      int16_t x = find_id(Leaf_Text(AST_1(ids)));
      if (AST_Kind(d) == K_Value) Copy_Binding(x);
      else Out_Env(x);  // a code block of its own when the block is full: no limit
    }
  parser.nesting = Nesting::prog;
  w_Stmt_List(AST_2(t), 0);
  Each_Declared(dcls, 0, [](int16_t) { Emit(I_Env_Pop); });
}
