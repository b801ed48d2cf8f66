// SPDX-License-Identifier: GPL-3.0-or-later
// Code generation for expressions: literals, variables, operators, selections and calls,
// formers, iterators, quantifiers, insertions, where-expressions and assignment targets.
// Keeps the scope list of bound identifiers; every walker restores what it bound.
#include "codegen.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/stack.h"
#include "../data/manager.h"
#include "../data/symbol.h"
#include "emitter.h"
#include "parse.h"

using namespace cg;

namespace {

// Walks syntax trees recursively and emits code for a stack machine, operands before the
// instruction that uses them. w_Expr leaves one value, w_Former one list, and w_LHS treats a
// target in separate passes that bind its names, push references to assign through, or pop the
// bindings. The scope list is counted by parser.bounded and continues in bound_overflow past
// Bound_Max; leaving a scope just restores the count. A forward jump emits an empty label that is
// filled later, a backward jump uses a place from Make_Join. Expression lists arrive reversed, so
// the last element's code runs first.
int16_t Bound_Entry(int i) {
  return i < Bound_Max ? parser.bound_list[i]
                       : parser.bound_overflow[static_cast<size_t>(i - Bound_Max)];
}

bool Is_Bound(int16_t id) {
  for (int i = 0; i < parser.bounded; i++)
    if (Bound_Entry(i) == id) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Shared helpers

namespace cg {

int List_Length(IPtr list) {
  int n = 0;
  for (; list != Nil; list = AST_2(list)) n++;
  return n;
}

void Syntax(const char* message) { Report("Syntax", message); }

// Ends a forward jump: the hole left by Out_Label(Nil) gets the current place as its target, so
// call this right before emitting the code to be reached.
void Fix_Here(IPtr label) { Fix_Label(label, Make_Join()); }

void Jump_Back(IPtr target) {
  Out_Label(target);
  Emit(I_Br);
}

}  // namespace cg

// ---------------------------------------------------------------------------------------
// Generator state and scopes

void Bound(int16_t id) {
  // A repeated name is not listed again, but Identifier_Target has already emitted its Out_Env, so
  // the later pops still match.
  if (Is_Bound(id)) {
    Warn("Syntax", "warning -- id bound twice in same scope");
    return;
  }
  if (parser.bounded < Bound_Max) {
    parser.bound_list[parser.bounded] = id;
  } else {
    // Leaving a scope lowers only the count, so stale entries may remain here. With bounded at
    // Bound_Max + 2 the vector is cut to 2 entries and the new id lands at index 2.
    parser.bound_overflow.resize(static_cast<size_t>(parser.bounded - Bound_Max));
    parser.bound_overflow.push_back(id);
  }
  parser.bounded++;
}

// Only a selection straight from an identifier is tested, such as f(x) := v; other shapes pass.
// The kind of t comes first because AST_1 of a leaf is a text index, not a node.
void CheckBound(IPtr t) {
  if (AST_Kind(t) != K_Select || AST_Kind(AST_1(t)) != K_Ident) return;
  if (Is_Bound(find_id(Leaf_Text(AST_1(t))))) return;
  Syntax("Error -- id modified before bound in where");
}

// ---------------------------------------------------------------------------------------
// Expressions

namespace {

void Out_Float(IPtr t) {
  double x = 0;
  sscanf(Leaf_Text(t), "%lf", &x);
  // A literal beyond the range of reals would be read as infinity.
  if (!std::isfinite(x)) Report("Error", "Floating point error");
  Out_Real(x);
}

// "a and b", "a or b": the right operand only when needed, and then its value itself.
void Short_Circuit(IPtr t, int branch, int otherwise) {
  w_Expr(AST_1(t));
  // This jump skips b and lands on the constant: "false and b" gives false without running b,
  // while "true and 7" gives 7. Either way one value is left.
  IPtr l1 = Out_Label(Nil);
  Emit(branch);
  w_Expr(AST_2(t));
  IPtr l2 = Out_Label(Nil);
  Emit(I_Br);
  Fix_Here(l1);
  Emit(otherwise);
  Fix_Here(l2);
}

// "a ? b": a unless a is om, then b.
void Default(IPtr t) {
  w_Expr(AST_1(t));
  // The test uses up a copy, so a is still there as the result; when it is om, the Pop removes it
  // to make room for b.
  Emit(I_Dup);
  Emit(I_POM);
  Emit(I_Eq);
  IPtr l = Out_Label(Nil);
  Emit(I_Br_False);
  Emit(I_Pop);
  w_Expr(AST_2(t));
  Fix_Here(l);
}

void Binary_Op(IPtr t) {
  w_Expr(AST_1(t));
  w_Expr(AST_2(t));
  Emit_Op(AST_Kind(t));
}

// Prefix "+" and "-" have no left operand.
void Sign(IPtr t) {
  if (AST_1(t) != Nil) return Binary_Op(t);
  w_Expr(AST_2(t));
  // Prefix "+" emits nothing beyond its operand.
  if (AST_Kind(t) == K_Minus) Emit(I_Negate);
}

void Unary(IPtr e, int op) {
  w_Expr(e);
  Emit(op);
}

// The two ranges depend on the order of the token numbers, so renumbering or inserting kinds can
// change what is accepted.
bool Is_Operator(int k) {
  return k == K_At || k == K_Iff || k == K_Impl || (k >= K_In && k <= K_Ge) ||
         (k >= K_With && k <= K_Exp);
}

}  // namespace

// The depth count is shared with w_Iter and w_LHS, so nesting that alternates between them is
// limited as a whole.
void w_Expr(IPtr t) {
  Depth_Guard guard(parser.gen_depth, nesting_limits.walk);
  int k = AST_Kind(t);
  switch (k) {
    case K_Ident: Out_Ref(find_id(Leaf_Text(t))); Emit(I_Load); return;
    case K_Int: Out_Integer(std::string(Leaf_Text(t)).c_str()); return;
    case K_Str: Out_String(std::string(Leaf_Text(t)).c_str()); return;
    case K_Float: Out_Float(t); return;
    case K_True: Emit(I_PTrue); return;
    case K_False: Emit(I_PFalse); return;
    case K_OM: Emit(I_POM); return;
    case K_Newat: Emit(I_PAtom); return;
    case K_Count: Unary(AST_1(t), I_Count); return;
    // The operand is in field 2, where Prefix puts it; Wrap uses field 1.
    case K_Not: Unary(AST_2(t), I_Not); return;
    case K_Plus: case K_Minus: Sign(t); return;
    case K_And: Short_Circuit(t, I_Br_False, I_PFalse); return;
    case K_Or: Short_Circuit(t, I_Br_True, I_PTrue); return;
    case K_Query: Default(t); return;
    case K_Tuple: w_Former(AST_1(t)); Emit(I_Mk_Tuple); return;
    case K_Set: w_Former(AST_1(t)); Emit(I_Mk_Set); return;
    case K_Select: w_Expr(AST_1(t)); w_Sel(AST_2(t)); return;
    case K_Deref: w_DEREF(t); Emit(I_Load); return;
    case K_Insert: w_Insert(t); return;
    case K_Exists: case K_Forall: case K_Choose: w_Quantifier(t); return;
    case K_Where: w_Where(t); return;
    case K_Func: case K_Proc: w_Func(t); return;
    case K_If: w_If(t, 1); return;
    case K_Tilde: Syntax("~ not permitted");
    default:
      tv_assert(Is_Operator(k));
      Binary_Op(t);
  }
}

// With any_list 0 a single element stays a bare value, so f(a) passes a and f(a, b) passes a list.
// Consing from the last element forward puts the reversed input back in source order; an empty
// list gives Nil.
void w_Expr_List(IPtr list, int any_list) {
  if (!any_list && list != Nil && AST_2(list) == Nil) return w_Expr(AST_1(list));
  Emit(I_PNil);
  for (; list != Nil; list = AST_2(list)) {
    w_Expr(AST_1(list));
    Emit(I_Swap);
    Emit(I_Cons);
  }
}

// The caller has already pushed what is selected from: a value in w_Expr, a reference in w_LHS.
void w_Sel(IPtr sel) {
  switch (AST_Kind(sel)) {
    case K_Paren: case K_ExprStmt:
      w_Expr_List(AST_1(sel), 0);
      Emit(I_SMap);
      Flush_Code();  // a call returns to the block after the one holding SMap
      return;
    case K_Set: w_Expr_List(AST_1(sel), 0); Emit(I_MMap); return;
    case K_Range:
      // A missing bound is pushed as Nil, so I_Slice finds two operands in each case.
      if (AST_1(sel) != Nil) w_Expr(AST_1(sel));
      else Emit(I_PNil);
      if (AST_2(sel) != Nil) w_Expr(AST_2(sel));
      else Emit(I_PNil);
      Emit(I_Slice);
      return;
    default: tv_assert(!"selector kind");
  }
}

// Leaves what I_LookUp finds: w_Expr loads from it, w_LHS uses it as the target.
void w_DEREF(IPtr t) {
  w_Expr(AST_1(t));
  w_Expr_List(AST_2(t), 1);
  Emit(I_Cons);
  Emit(I_LookUp);
}

// ---------------------------------------------------------------------------------------
// Formers and iterators

namespace {

// The values of a range "a .. last" or "a, b .. last"; list is reversed.
void Range_Bounds(IPtr range, int two, int three) {
  IPtr list = AST_1(range);
  int n = List_Length(list);
  if (n > 2) Syntax("Too many expressions before ..");
  // For "1, 3 .. 9" the list holds 3 then 1, so the code pushes 1, 3 and 9.
  if (n == 2) w_Expr(AST_1(AST_2(list)));
  w_Expr(AST_1(list));
  w_Expr(AST_2(range));
  Emit(n == 1 ? two : three);
}

// Each element is consed onto the list in x, which therefore grows backwards and is reversed at
// the end: squares of 1 to 3 build (9 4 1) and give (1 4 9).
void Collecting_Former(IPtr body) {
  IPtr iter = AST_2(body);
  int16_t x = Mk_Var();
  int16_t saved = parser.bounded;
  Out_Ref(x);
  Emit(I_PNil);
  Emit(I_Assign);
  // This Nil goes under the iterators and is paired with the I_Cl_Iter after the loop, as in
  // w_Quantifier and w_Insert.
  Emit(I_PNil);
  IPtr next, exit;
  cg::Iterator_Head(iter, &next, &exit);
  Out_Ref(x);
  w_Expr(AST_1(body));
  Out_Ref(x);
  Emit(I_Load);
  Emit(I_Cons);
  Emit(I_Assign);
  Jump_Back(next);
  Fix_Here(exit);
  Emit(I_Cl_Iter);
  Out_Ref(x);
  Emit(I_Load);
  Emit(I_Rev);
  // The result is already on the stack; x is set to om so that the variable does not keep the
  // list.
  Out_Ref(x);
  Emit(I_POM);
  Emit(I_Assign);
  Free_Var();
  parser.bounded = saved;
}

// "target in e": a range former is counted, never built.
void In_Iterator(IPtr s) {
  IPtr target = AST_1(s), e = AST_2(s);
  // Binding comes before the references, so that the iterator assigns to the new bindings and not
  // to outer ones.
  w_LHS(target, 1);
  w_LHS(target, 3);
  IPtr body = AST_Kind(e) == K_Tuple ? AST_1(e) : Nil;
  if (body != Nil && AST_Kind(body) == K_Range && AST_2(e) == Nil) {
    Range_Bounds(AST_1(e), I_Mk_2Cnt, I_Mk_3Cnt);
    return;
  }
  w_Expr(e);
  Emit(I_Mk_Iter);
}

// "target = f(args)" and "target = f{args}": the pattern [args, target] over the map f.
void Map_Iterator(IPtr s) {
  IPtr target = AST_1(s), rhs = AST_2(s);
  // The order of the tests matters: AST_1(rhs) is a node to inspect only once rhs is known to be a
  // selection.
  if (AST_Kind(rhs) != K_Select || AST_Kind(AST_1(rhs)) != K_Ident ||
      AST_Kind(AST_2(rhs)) == K_ExprStmt)
    Syntax("Bad RHS for Iterator");
  IPtr sel = AST_2(rhs);
  int kind = AST_Kind(sel);
  if (kind != K_Paren && kind != K_Set) Syntax("Bad Selector for Iterator");
  w_LHS_List(AST_1(sel), 0, 1);
  w_LHS_List(AST_1(sel), 0, 3);
  w_LHS(target, 1);
  w_LHS(target, 3);
  // Builds the two-element pattern: y = f(x) gives [x, y], and y = f(a, b) gives [[a, b], y].
  Emit(I_PNil);
  Emit(I_Cons);
  Emit(I_Cons);
  Emit(I_Mk_Tuple);
  w_Expr(AST_1(rhs));
  Emit(kind == K_Paren ? I_Mk_FIter : I_Mk_MIter);
}

}  // namespace

// A false condition branches to next, so the body emitted by the caller runs only for values that
// pass.
void cg::Iterator_Head(IPtr iter, IPtr* next, IPtr* exit) {
  w_Iter(AST_1(iter), next, exit);
  if (AST_2(iter) != Nil) {
    w_Expr(AST_2(iter));
    Out_Label(*next);
    Emit(I_Br_False);
  }
}

void w_Former(IPtr body) {
  if (body == Nil) return Emit(I_PNil);
  switch (AST_Kind(body)) {
    case K_Range: Range_Bounds(body, I_Cnt2, I_Cnt3); return;
    case K_Such: Collecting_Former(body); return;
    default: w_Expr_List(body, 1);
  }
}

void w_Iter(IPtr list, IPtr* next_label, IPtr* exit_br) {
  Depth_Guard guard(parser.gen_depth, nesting_limits.walk);
  IPtr s = AST_1(list);
  switch (AST_Kind(s)) {
    case K_In: In_Iterator(s); break;
    case K_MapIter: Map_Iterator(s); break;
    default: tv_assert(!"simple iterator kind");
  }
  // The returned next label belongs to the innermost iterator and the exit to the outermost. For
  // "x in s, y in t", running out of y advances x, and running out of x leaves the loop.
  IPtr next = Make_Join();
  *exit_br = Out_Label(Nil);
  Emit(I_Iter_Next);
  if (AST_2(list) != Nil) {
    IPtr inner_next, inner_exit;
    w_Iter(AST_2(list), &inner_next, &inner_exit);
    Fix_Label(inner_exit, next);  // an exhausted inner iterator advances the outer one
    next = inner_next;
  }
  *next_label = next;
}

// Falling through the branch means a deciding value was found. Over [1, 2, 3] with x > 1, exists
// stops at 2 with true, forall stops at 1 with false, and choose gives 2. Without such a value the
// results are false, true and om.
void w_Quantifier(IPtr t) {
  int k = AST_Kind(t);
  int16_t saved = parser.bounded;
  Emit(I_PNil);
  IPtr next, exit;
  w_Iter(AST_1(t), &next, &exit);
  w_Expr(AST_2(t));
  Out_Label(next);
  Emit(k == K_Forall ? I_Br_True : I_Br_False);
  if (k == K_Choose) {
    // The value is loaded through a copy of the iterator, then swapped below it so that the
    // iterator can be closed.
    Emit(I_Dup);
    Emit(I_Iter_Load);
    Emit(I_Swap);
    Emit(I_Cl_Iter);
  } else {
    Emit(I_Cl_Iter);
    Emit(k == K_Exists ? I_PTrue : I_PFalse);
  }
  IPtr done = Out_Label(Nil);
  Emit(I_Br);
  Fix_Here(exit);
  Emit(I_Cl_Iter);
  Emit(k == K_Exists ? I_PFalse : k == K_Forall ? I_PTrue : I_POM);
  Fix_Here(done);
  parser.bounded = saved;
}

// ---------------------------------------------------------------------------------------
// Insertion and where-expressions

namespace {

bool Is_Call_Operator(IPtr op) { return AST_Kind(op) == K_Ident || AST_Kind(op) == K_Paren; }

}  // namespace

// The running value stays on the stack through the loop; acc only supplies the first one. Start 10
// with + over [1, 2] goes through 10 and 11 to 13. An operator given as a name or expression is
// evaluated once into fn.
void w_Insert(IPtr t) {
  IPtr op = AST_1(t), start = AST_1(AST_2(t)), s = AST_2(AST_2(t));
  int16_t acc = Mk_Var(), y = Mk_Var(), coll = Mk_Var(), fn = Mk_Var();
  if (Is_Call_Operator(op)) {
    Out_Ref(fn);
    w_Expr(AST_Kind(op) == K_Ident ? op : AST_1(op));
    Emit(I_Assign);
  }
  Out_Ref(coll);
  w_Expr(s);
  Emit(I_Assign);
  Out_Ref(acc);
  if (start == Nil) {
    // Without a start the first value comes from coll itself, which I_From needs as a reference;
    // the loop then loads coll afterwards.
    Out_Ref(coll);
    Emit(I_From);
  } else {
    w_Expr(start);
    Emit(I_Assign);
  }
  Out_Ref(acc);
  Emit(I_Load);
  Emit(I_PNil);
  Out_Env(y);
  Out_Ref(y);
  Out_Ref(coll);
  Emit(I_Load);
  Emit(I_Mk_Iter);
  IPtr next = Make_Join();
  IPtr exit = Out_Label(Nil);
  Emit(I_Iter_Next);
  // Brings the running value above the iterator as the left operand; the swap after the operation
  // puts the iterator back on top for I_Iter_Next.
  Emit(I_Swap);
  Out_Ref(y);
  Emit(I_Load);
  if (Is_Call_Operator(op)) {
    Emit(I_PNil);
    Emit(I_Cons);
    Emit(I_Cons);
    Out_Ref(fn);
    Emit(I_Load);
    Emit(I_Swap);
    Emit(I_SMap);
    Flush_Code();
  } else {
    Emit_Op(AST_Kind(op));
  }
  Emit(I_Swap);
  Jump_Back(next);
  Fix_Here(exit);
  Emit(I_Cl_Iter);
  // fn is reserved even for built-in operators, so four variables are freed on either path.
  for (int i = 0; i < 4; i++) Free_Var();
}

// Both forms of definition keep the target in field 1 and the value in field 2. All names are
// bound before the first value is computed, so definitions see each other's bindings; their values
// are assigned in list order.
void w_Where(IPtr t) {
  int16_t saved = parser.bounded;
  IPtr defs = AST_2(t);
  for (IPtr d = defs; d != Nil; d = AST_2(d)) {
    IPtr def = AST_1(d);
    if (AST_Kind(def) == K_Assign) w_LHS(AST_1(def), 1);
    else CheckBound(AST_1(def));
  }
  for (IPtr d = defs; d != Nil; d = AST_2(d)) {
    w_LHS(AST_1(AST_1(d)), 3);
    w_Expr(AST_2(AST_1(d)));
    Emit(I_Assign);
  }
  w_Expr(AST_1(t));
  // Selection targets bound nothing in the first pass, so only plain assignments are popped.
  for (IPtr d = defs; d != Nil; d = AST_2(d))
    if (AST_Kind(AST_1(d)) == K_Assign) w_LHS(AST_1(AST_1(d)), 2);
  parser.bounded = saved;
}

// ---------------------------------------------------------------------------------------
// Assignment targets

namespace {

void Locked_Target(int16_t id) {
  // Warn is used here, not Syntax, so that the name can still be printed before Jump_Err_Ret
  // leaves.
  Warn("Syntax", "Cannot assign to locked id.");
  mcEprintf("ID = %s\n", Id_String(id));
  Jump_Err_Ret();
}

void Identifier_Target(IPtr t, int bind) {
  int16_t id = find_id(Leaf_Text(t));
  if (Locked(id)) Locked_Target(id);
  switch (bind) {
    case 1: Out_Env(id); Bound(id); return;
    // The pop names no id, so passes 1 and 2 must visit the same targets to keep pushes and pops
    // equal.
    case 2: Emit(I_Env_Pop); return;
    default: Out_Ref(id);
  }
}

// A tuple target holds a list of targets; any other former body is no target.
void Tuple_Target(IPtr t, int bind) {
  IPtr body = AST_1(t);
  if (body != Nil && AST_Kind(body) != K_Pair) Syntax("Only identifiers can be bound");
  w_LHS_List(body, 1, bind);
}

}  // namespace

void w_LHS(IPtr t, int bind) {
  Depth_Guard guard(parser.gen_depth, nesting_limits.walk);
  switch (AST_Kind(t)) {
    case K_Ident: Identifier_Target(t, bind); return;
    case K_Tilde:
      // The om holds the skipped position, so in [x, ~, z] the reference to z stays third.
      if (bind == 3) Emit(I_POM);
      return;
    case K_Tuple: Tuple_Target(t, bind); return;
    case K_Select:
      if (bind != 3) Syntax("Only identifiers may be bounded");
      w_LHS(AST_1(t), 3);
      w_Sel(AST_2(t));
      return;
    case K_Deref:
      if (bind == 1) Syntax("Cannot bind `@(expr)'");
      tv_assert(bind == 3);
      w_DEREF(t);
      return;
    default: Syntax("Only identifiers can be bound");
  }
}

// Modes 1 and 2 leave nothing on the stack, so only references are gathered into a tuple. Mode 4
// is mode 3 over a list that alternates format and target.
void w_LHS_List(IPtr list, int any_list, int bind) {
  int m = bind == 4 ? 3 : bind;
  if (!any_list && list != Nil && AST_2(list) == Nil) return w_LHS(AST_1(list), m);
  if (m == 3) Emit(I_PNil);
  for (; list != Nil; list = AST_2(list)) {
    if (bind == 4) {
      // a readf item: its format, then its target
      w_Expr(AST_1(list));
      // The format is consed before its target, so in the finished tuple each target stands just
      // ahead of its format.
      Emit(I_Swap);
      Emit(I_Cons);
      list = AST_2(list);
    }
    w_LHS(AST_1(list), m);
    if (m == 3) {
      Emit(I_Swap);
      Emit(I_Cons);
    }
  }
  if (m == 3) Emit(I_Mk_Tuple);
}
