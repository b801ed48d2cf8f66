// SPDX-License-Identifier: GPL-3.0-or-later
// The code generator: walks a syntax tree and emits code for the stack machine through the
// emitter. Owns the scope bookkeeping (identifiers bound by iterators, formers, quantifiers
// and where-clauses) and the kind of body being generated.
#pragma once

#include <cstdint>

#include "../common/block.h"
#include "../data/micro.h"
#include "ast.h"
#include "tokens.h"

// Entry points of the driver, after Start_Code and before Stop_Code.
void w_Prog(IPtr t);                  // a whole program (kind 321)
void w_Expr(IPtr t);                  // leaves the value of expression t on the stack
void w_Stmt(IPtr t, int need_expr);   // one statement, marks included

// Scope bookkeeping (the state itself, bound_list, bounded and nesting, is reset with the
// trees by AST_Reset).
void Bound(int16_t id);
void CheckBound(IPtr t);

// The walkers. Lists arrive reversed (last element first), as the parser builds them.
void w_Expr_List(IPtr list, int any_list);
void w_Sel(IPtr sel);
void w_DEREF(IPtr t);
void w_Former(IPtr body);
void w_Iter(IPtr list, IPtr* next_label, IPtr* exit_br);
void w_Quantifier(IPtr t);
void w_Insert(IPtr t);
void w_Where(IPtr t);
// bind: 1 bind as a new local, 2 unbind, 3 push a reference, 4 (lists) readf formats.
void w_LHS(IPtr t, int bind);
void w_LHS_List(IPtr list, int any_list, int bind);

void w_Stmt_List(IPtr list, int need_expr);
void w_Assign(IPtr t);
void w_If(IPtr t, int need_expr);
void w_While(IPtr t);
void w_For(IPtr t);
void w_Func(IPtr t);

// Shared by the generator's own files.
namespace cg {

// Tree kinds the walkers dispatch on, by what the node means (a pair, or a token's number).
enum : int16_t {
  K_Pair = AST_Pair, K_Count = TK_HASH, K_Paren = TK_LPAREN, K_Query = TK_QUERY, K_At = TK_AT,
  K_Tuple = TK_LBRACKET, K_Set = TK_LBRACE, K_Ident = TK_ID, K_Int = TK_INTEGER,
  K_Str = TK_STRING, K_Float = TK_FLOAT, K_Mark = TK_STMT, K_Assign = TK_ASSIGN,
  K_Where = TK_WHERE, K_Such = TK_COLON, K_Iff = TK_IFF, K_Impl = TK_IMPL, K_Or = TK_OR,
  K_And = TK_AND, K_Not = TK_NOT, K_In = TK_IN, K_Ge = TK_GE, K_Plus = TK_PLUS,
  K_Minus = TK_MINUS, K_With = TK_WITH, K_Exp = TK_POWER, K_Insert = TK_PERCENT,
  K_ExprStmt = TK_EXPR_STMT, K_Range = TK_DOTDOT, K_Tilde = TK_TILDE, K_Choose = TK_CHOOSE,
  K_Elseif = TK_ELSEIF, K_Exists = TK_EXISTS, K_False = TK_FALSE, K_For = TK_FOR,
  K_Forall = TK_FORALL, K_From = TK_FROM, K_Fromb = TK_FROMB, K_Frome = TK_FROME,
  K_Func = TK_FUNC, K_If = TK_IF, K_Local = TK_LOCAL, K_Newat = TK_NEWAT, K_OM = TK_OM,
  K_Print = TK_PRINT, K_Printf = TK_PRINTF, K_Proc = TK_PROC, K_Program = TK_PROGRAM,
  K_Read = TK_READ, K_Readf = TK_READF, K_Return = TK_RETURN, K_True = TK_TRUE,
  K_Value = TK_VALUE, K_While = TK_WHILE, K_MapIter = TK_SIMPLE_ITER, K_Select = TK_APPLY,
  K_Iterator = TK_ITER, K_Deref = TK_PREFIX_AT,
};

// Number of elements of a list of pairs.
int List_Length(IPtr list);
// A "Syntax" report and the jump.
[[noreturn]] void Syntax(const char* message);
// The label target of a forward branch: here, where the code emitted next begins.
void Fix_Here(IPtr label);
// Emits the label and the branch of a backward jump.
void Jump_Back(IPtr target);

// The recursion of the walkers is bounded by a Depth_Guard on parser.gen_depth at
// nesting_limits.walk (common/stack.h): deeply nested input ends in an error, not a crash.

// The loop head of an iterator node(333, simple iterators, condition): the iterators'
// set-up and advance, then the condition, whose failure tries the next element.
void Iterator_Head(IPtr iter, IPtr* next, IPtr* exit);

}  // namespace cg
