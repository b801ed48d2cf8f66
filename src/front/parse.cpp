// SPDX-License-Identifier: GPL-3.0-or-later
// Parser state shared with the grammar actions: source capture (Source_List, Func_List,
// Source_Flush), statement and function marks, function literals, the syntax-error action.
// Func_List is Nil outside an outermost function literal; func_level is 0 between them.
#include "parse.h"

#include <cstring>
#include <string>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/switches.h"
#include "../data/manager.h"
#include "ast.h"
#include "scanner.h"
#include "tokens.h"

Parser_State parser;

void Clear_Func_State() {
  parser.func_level = 0;
  parser.Func_List = Nil;
}

void Drop_Source_Capture() {
  parser.Source_List = Nil;
  Clear_Func_State();
}

// ---------------------------------------------------------------------------------------
// Source capture

// The current line as a string value; an end-of-input mark in the buffer is not text.
static IPtr Line_Text() {
  const std::string& line = Current_Line_Text();
  return New_String_N(line.data(), static_cast<int32_t>(line.size()));
}

void Source_Flush() {
  if (parser.Source_List == Nil && parser.Func_List == Nil) return;  // nothing would keep the text
  Slot_Frame frame;
  IPtr* text = Push_Slot();
  *text = switches.store_source ? Line_Text() : Nil;
  if (parser.Func_List != Nil) {
    tv_assert(Kind(parser.Func_Tail) == List);
    IPtr cell = New_List(*text, Nil);
    Write_Barrier(parser.Func_Tail);
    B(parser.Func_Tail)->list.next = cell;
    parser.Func_Tail = cell;
  }
  for (IPtr m = parser.Source_List; m != Nil;) {
    IPtr next = AST_1(m);
    B(m)->ast.AST_1 = *text;
    m = next;
  }
  parser.Source_List = Nil;
}

// ---------------------------------------------------------------------------------------
// Marks and function literals

void Accept(IPtr tree) { parser.parsed = tree; }

IPtr Statement_Mark() {
  parser.Source_List = New_AST(TK_STMT, parser.Source_List, Nil);
  return parser.Source_List;
}

IPtr Statement(IPtr mark, IPtr stmt) {
  B(mark)->ast.AST_2 = stmt;
  return mark;
}

IPtr Function_Mark() {
  IPtr mark = Statement_Mark();
  if (parser.func_level == 0) parser.Func_List = parser.Func_Tail = New_List(Nil, Nil);
  parser.func_level++;
  return mark;
}

// The end of a function literal: the outermost one takes the source lines collected.
static IPtr Close_Function(int kind, IPtr params, IPtr body) {
  if (parser.func_level > 0) parser.func_level--;
  if (parser.func_level == 0) Source_Flush();  // the line of the "end" belongs to the source
  IPtr src = parser.func_level == 0 ? parser.Func_List : Nil;
  IPtr t = New_AST(kind, New_AST(TK_STMT, src, params), body);
  if (parser.func_level == 0) parser.Func_List = Nil;
  return t;
}

IPtr make_func(IPtr fhead, IPtr dcls, IPtr stmts, intptr_t endfunc) {
  int kind = AST_Kind(fhead);
  if (endfunc != TK_END && endfunc != kind) Warn("Syntax", "Mis-matched 'end'");
  IPtr mark = AST_1(fhead);
  return Close_Function(kind, AST_2(fhead), Pair(dcls, Pair(mark, stmts)));
}

IPtr make_lambda(IPtr mark, IPtr params, IPtr e) {
  IPtr body = Pair(New_AST(TK_RETURN, e, Nil), Nil);
  return Close_Function(TK_FUNC, params, Pair(Nil, Pair(mark, body)));
}

// ---------------------------------------------------------------------------------------
// Syntax errors

void Reset_Error_Action() { parser.error_fixed = 0; }

// A queued "!clear" line makes the scanner return CLEAR, which ends the recovery. When the
// token in hand is already a CLEAR (the user's own), it ends the recovery itself, and a
// queued line would only be read as a fresh error by the next input unit.
void fix_error(bool clear_in_hand) {
  if (parser.error_fixed) return;
  parser.error_fixed = 1;
  Show_Place();
  mcPutString("\n!Syntax error - clearing input from:");
  Show_Error();
  mcPutString("\n!clear\n");
  Note_Syntax_Error();
  source.reading = 0;
  // Discarding the rest of the line may take more text from the shell, so the "!clear"
  // is queued only afterwards.
  yyclear();
  if (!clear_in_hand) Queue_Clear();
}

void Parser_Overflow() {
  Warn("Syntax", "Parser stack overflow");
  yyclear();
}
