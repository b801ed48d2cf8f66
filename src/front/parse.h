// SPDX-License-Identifier: GPL-3.0-or-later
// The parser's interface: one call of yyparse per input unit, the source capture of
// statements and functions, and the error action of a syntax error.
#pragma once

#include <cstdint>
#include <vector>

#include "../common/block.h"

// The parser and the code generator: what they are building, which the collector marks
// (the code, the live trees, the function sources).
constexpr int Bound_Max = 300;  // identifiers bound in one scope
constexpr int Token_Text_Size = 400;
enum class Nesting : int16_t { prog = 0, func = 1, proc = 2 };
struct Parser_State {
  IPtr New_Code = Nil;
  IPtr Live_AST = Nil;
  IPtr Func_List = Nil;
  IPtr Source_List = Nil;
  IPtr parsed = Nil;
  IPtr Working_Code = Nil;  // the emission buffer, a code block never linked into a chain
  IPtr Tail_Code = Nil;     // last block of the chain: a join whose cnext is Nil after a flush
  // The generator's scope (reset per input unit by AST_Reset).
  int16_t bound_list[Bound_Max];
  std::vector<int16_t> bound_overflow;  // scope entries beyond bound_list: scopes are unlimited
  int16_t bounded = 0;
  Nesting nesting = Nesting::prog;
  // Nesting depth of the function literals being parsed, and the tail of Func_List.
  int16_t func_level = 0;
  IPtr Func_Tail = Nil;
  // Where the parser takes its tokens from: yylex when null, a test's feed otherwise.
  int (*Lex_Hook)() = nullptr;
  // The syntax-error action has run in this parse (fix_error runs once per parse).
  flag error_fixed = 0;
  // The texts of the last three tokens that have one: the scanner reuses its buffer, and
  // the parser's lookahead and the values on its stack outlive the next token.
  char token_texts[3][Token_Text_Size];
  int16_t next_text = 0;
  // Nesting of the tree walks of the code generator, limited well below the C++ stack.
  int16_t gen_depth = 0;
};
extern Parser_State parser;

// Parses one statement or program into `parsed`; 0 on success, 1 when the parser's stack
// overflowed (the driver then abandons the input unit). Accepts as soon as the final ";"
// is shifted: the token after it is never asked for.
int yyparse();

// parser.Lex_Hook: where the parser takes its tokens from; yylex when null, a test's feed
// otherwise (it sets yylval as the scanner does).

// Attaches the current input line to the pending statement marks and appends it to the
// source of the function being parsed. Called at every newline and after each parse.
void Source_Flush();
// func_level := 0, Func_List := Nil (called by Clear before each parse).
void Clear_Func_State();
// Forgets the source capture of an abandoned parse: the pending marks and the function
// source, so that the newline of a discarded line keeps (and allocates) nothing.
void Drop_Source_Capture();

// Builders of the grammar actions that keep parser state.
void Accept(IPtr tree);                  // parsed := tree
IPtr Statement_Mark();                   // node(263, Source_List, Nil), pushed on Source_List
IPtr Statement(IPtr mark, IPtr stmt);    // the mark with AST_2 := stmt
IPtr Function_Mark();                    // a statement mark that also opens a function
IPtr make_func(IPtr fhead, IPtr dcls, IPtr stmts, intptr_t endfunc);
IPtr make_lambda(IPtr mark, IPtr params, IPtr e);  // :params -> e:

// The syntax-error action: the message, the echo of the input, and the queued "!clear".
// Runs once per parse however many tokens the recovery discards. clear_in_hand: the
// parser's lookahead is the token CLEAR.
void fix_error(bool clear_in_hand);

// Between the grammar and this module: a new parse re-arms fix_error; the stack-overflow
// report (the rest of the line is discarded).
void Reset_Error_Action();
void Parser_Overflow();
