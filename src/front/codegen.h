// The code generator: walks a syntax tree and emits code for the stack machine through the
// emitter. Owns the scope bookkeeping (identifiers bound by iterators, formers, quantifiers
// and where-clauses) and the kind of body being generated.
#pragma once

#include <cstdint>

#include "../common/block.h"
#include "ast.h"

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

// Tree kinds the walkers dispatch on (token numbers; 0 is a list pair).
enum : int16_t {
  K_Pair = 0, K_Count = 35, K_Paren = 40, K_Query = 63, K_At = 64, K_Tuple = 91, K_Set = 123,
  K_Ident = 257, K_Int = 258, K_Str = 259, K_Float = 260, K_Mark = 263, K_Assign = 264,
  K_Where = 265, K_Such = 266, K_Iff = 267, K_Or = 269, K_And = 270, K_Not = 271, K_In = 272,
  K_Ge = 280, K_Plus = 282, K_Minus = 283, K_With = 284, K_Exp = 290, K_Insert = 291,
  K_ExprStmt = 293, K_Range = 294, K_Tilde = 295, K_Choose = 299, K_Elseif = 302,
  K_Exists = 304, K_False = 305, K_For = 306, K_Forall = 307, K_From = 308, K_Fromb = 309,
  K_Frome = 310, K_Func = 311, K_If = 312, K_Local = 313, K_Newat = 314, K_OM = 316,
  K_Print = 318, K_Printf = 319, K_Proc = 320, K_Program = 321, K_Read = 322, K_Readf = 323,
  K_Return = 324, K_True = 326, K_Value = 327, K_While = 328, K_MapIter = 331, K_Select = 332,
  K_Iterator = 333, K_Deref = 334,
};

// Number of elements of a list of pairs.
int List_Length(IPtr list);
// A "Syntax" report and the jump.
[[noreturn]] void Syntax(const char* message);
// The label target of a forward branch: here, where the code emitted next begins.
void Fix_Here(IPtr label);
// Emits the label and the branch of a backward jump.
void Jump_Back(IPtr target);

// Bounds the recursion of the walkers: deeply nested input ends in an error, not a crash.
struct Depth_Guard {
  Depth_Guard();
  ~Depth_Guard();
};

// The loop head of an iterator node(333, simple iterators, condition): the iterators'
// set-up and advance, then the condition, whose failure tries the next element.
void Iterator_Head(IPtr iter, IPtr* next, IPtr* exit);

}  // namespace cg
