// SPDX-License-Identifier: GPL-3.0-or-later
/* The grammar: one statement ended by ";" or one whole program per call of yyparse.
   Every action is one call of a tree builder (ast.h, parse.h). The parser accepts inside
   the reductions of `input`, never asking for the token after the final ";". */

%define api.prefix {tv}
%define api.pure full
%define api.value.type {intptr_t}
%define api.token.prefix {TOK_}

%code requires {
#include <cstdint>
}

/* Before the generated renames of the yy names, so that the scanner's record keeps its
   field names. */
%code top {
#include "front/scanner.h"
}

%{
#include "front/ast.h"
#include "front/parse.h"
#include "front/tokens.h"

/* A fixed stack: nothing is allocated, so a throw through the parser leaks nothing, and
   input nested deeper than this gives up (yyparse returns failure). */
#define YYINITDEPTH 150
#define YYMAXDEPTH 150

static int tvlex(intptr_t* value);
static void tverror(const char*) {}
%}

%token ID 257 INTEGER 258 STRING 259 FLOAT 260 CLEAR 262
%token ASSIGN 264 ":=" WHERE 265 "where" COLON 266 ":" IFF 267 "iff" IMPL 268 "impl"
%token OR 269 "or" AND 270 "and" NOT 271 "not" IN 272 "in" NOTIN 273 "notin"
%token SUBSET 274 "subset" LT 275 "<" LE 276 "<=" EQ 277 "=" NE 278 "/=" GT 279 ">"
%token GE 280 ">=" PLUS 282 "+" MINUS 283 "-" WITH 284 "with" LESS 285 "less"
%token TIMES 286 "*" SLASH 287 "/" MOD 288 "mod" DIV 289 "div" POWER 290 "**"
%token PERCENT 291 "%" DOTDOT 294 ".." TILDE 295 "~" ARROW 296 "->"
%token TAKE 297 "take" TO 298 "to" CHOOSE 299 "choose" DO 300 "do" ELSE 301 "else"
%token ELSEIF 302 "elseif" END 303 "end" EXISTS 304 "exists" FALSE 305 "false"
%token FOR 306 "for" FORALL 307 "forall" FROM 308 "from" FROMB 309 "fromb"
%token FROME 310 "frome" FUNC 311 "func" IF 312 "if" LOCAL 313 "local"
%token NEWAT 314 "newat" OF 315 "of" OM 316 "om" OPT 317 "opt" PRINT 318 "print"
%token PRINTF 319 "printf" PROC 320 "proc" PROGRAM 321 "program" READ 322 "read"
%token READF 323 "readf" RETURN 324 "return" THEN 325 "then" TRUE 326 "true"
%token VALUE 327 "value" WHILE 328 "while" WRITE 329 "write" WRITELN 330 "writeln"
/* Precedence levels only, never returned by the scanner. */
%token QUANT UNARY

/* From loosest to tightest. */
%precedence "where"
%precedence QUANT
%nonassoc "iff"
%left "impl"
%left "or"
%left "and"
%precedence "not"
%nonassoc "=" "/=" "<" ">" "<=" ">=" "in" "notin" "subset"
%left '.'
%left "+" "-" "with" "less"
%left "*" "/" "mod" "div"
%right "**"
%nonassoc "%"
%nonassoc '?'
%nonassoc '@'
%precedence UNARY
%precedence '(' '{'

%expect 0

%%

/* An input unit is a program or a statement and its ";"; after a syntax error the
   queued "!clear" line arrives as CLEAR, and the scanner then abandons the input. */
input
  : program                                       { Accept($1); YYACCEPT; }
  | statement ';'                                 { Accept($1); YYACCEPT; }
  | error error_action CLEAR clear_action input
  ;
error_action: %empty                              { fix_error(yychar == TOK_CLEAR); } ;
clear_action: %empty ;

/* program NAME; declarations statements end [program]; */
program
  : "program" identifier ';' declarations statement_list end_program ';'
                                                  { $$ = Binary(TOK_PROGRAM, $4, $5); }
  ;
end_program: "end" | "end" "program" ;

/* Declarations: local a, b; value c; ... in any number and order. The lists are built
   left-recursively, newest first, and turned round once complete, so that a long list
   takes no parser stack. */
declarations: declaration_sequence                { $$ = Rev_Seq($1); } ;
declaration_sequence
  : %empty                                        { $$ = Nil; }
  | declaration_sequence "local" identifier_list ';'  { $$ = Binary(TOK_LOCAL, $3, $1); }
  | declaration_sequence "value" identifier_list ';'  { $$ = Binary(TOK_VALUE, $3, $1); }
  ;
identifier_list: identifier_sequence              { $$ = Rev_Seq($1); } ;
identifier_sequence
  : identifier                                    { $$ = Pair($1, Nil); }
  | identifier_sequence ',' identifier            { $$ = Pair($3, $1); }
  ;

/* Statements separated by ";", optionally ended by one; each begins with a mark that
   receives the text of its source line. */
statement_list: statement_sequence optional_semicolon  { $$ = Rev_Seq($1); } ;
optional_semicolon: %empty | ';' ;
statement_sequence
  : statement                                     { $$ = Pair($1, Nil); }
  | statement_sequence ';' statement              { $$ = Pair($3, $1); }
  ;
statement: statement_mark simple_statement        { $$ = Statement($1, $2); } ;
statement_mark: %empty                            { $$ = Statement_Mark(); } ;

/* return [e]; read and print lists; formatted output; assignment; an expression; loops;
   take e from/fromb/frome e. */
simple_statement
  : "return"                                      { $$ = Leaf(TOK_RETURN); }
  | "return" expression                           { $$ = Wrap(TOK_RETURN, $2); }
  | "read" expression_list from_clause            { $$ = Binary(TOK_READ, $2, $3); }
  | "readf" format_list from_clause               { $$ = Binary(TOK_READF, $2, $3); }
  | "print" expression_list to_clause             { $$ = Binary(TOK_PRINT, $2, $3); }
  | "printf" format_list to_clause                { $$ = Binary(TOK_PRINTF, $2, $3); }
  | "write" format_list to_clause                 { $$ = Binary(TOK_PRINTF, $2, $3); }
  | "writeln" format_list to_clause   { $$ = Binary(TOK_PRINTF, Writeln_Items($2), $3); }
  | "writeln" to_clause               { $$ = Binary(TOK_PRINTF, Writeln_Items(Nil), $2); }
  | expression ":=" expression                    { $$ = Binary(TOK_ASSIGN, $1, $3); }
  | expression                                    { $$ = Wrap(TK_EXPR_STMT, $1); }
  | "for" iterator "do" statement_list end_for    { $$ = Binary(TOK_FOR, $2, $4); }
  | "while" expression "do" statement_list end_while  { $$ = Binary(TOK_WHILE, $2, $4); }
  | "take" expression "from" expression           { $$ = Binary(TOK_FROM, $2, $4); }
  | "take" expression "fromb" expression          { $$ = Binary(TOK_FROMB, $2, $4); }
  | "take" expression "frome" expression          { $$ = Binary(TOK_FROME, $2, $4); }
  ;
from_clause: %empty { $$ = Nil; } | "from" expression { $$ = $2; } ;
to_clause: %empty { $$ = Nil; } | "to" expression { $$ = $2; } ;
end_for: "end" | "end" "for" ;
end_while: "end" | "end" "while" ;

/* Items e or e : format, kept last item first, each as its format then its expression. */
format_list
  : expression                                    { $$ = Format_Item(Nil, $1, Nil); }
  | expression ":" expression                     { $$ = Format_Item($3, $1, Nil); }
  | format_list ',' expression                    { $$ = Format_Item(Nil, $3, $1); }
  | format_list ',' expression ":" expression     { $$ = Format_Item($5, $3, $1); }
  ;

/* if e then ss {elseif e then ss} [else ss] end [if], an expression as well. */
if_construct
  : "if" expression "then" statement_list elseif_list else_part end_if
                                                  { $$ = If_Node($2, $4, $5, $6); }
  ;
elseif_list
  : %empty                                        { $$ = Nil; }
  | elseif_list "elseif" expression "then" statement_list
                                                  { $$ = Binary(TOK_ELSEIF, Pair($3, $5), $1); }
  ;
else_part: %empty { $$ = Nil; } | "else" statement_list { $$ = $2; } ;
end_if: "end" | "end" "if" ;

/* Iterators: simple iterators (targets in e, or target = f(args)) and a condition. */
iterator
  : simple_iterators                              { $$ = Wrap(TK_ITER, $1); }
  | simple_iterators ":" expression               { $$ = Binary(TK_ITER, $1, $3); }
  ;
simple_iterators
  : simple_iterator                               { $$ = Spread($1, Nil); }
  | simple_iterator ',' simple_iterators          { $$ = Spread($1, $3); }
  ;
simple_iterator
  : target_list "in" expression                   { $$ = Binary(TOK_IN, $1, $3); }
  | target "=" expression                         { $$ = Binary(TK_SIMPLE_ITER, $1, $3); }
  ;
target_list
  : target                                        { $$ = Pair($1, Nil); }
  | target_list ',' target                        { $$ = Pair($3, $1); }
  ;
target
  : "~"                                           { $$ = Leaf(TOK_TILDE); }
  | identifier
  | '[' target_list ']'                           { $$ = Wrap('[', $2); }
  ;

/* Expressions; the precedence table above decides between the binary forms. */
expression
  : identifier
  | if_construct
  | "~"                                           { $$ = Leaf(TOK_TILDE); }
  | INTEGER                                       { $$ = Literal(TOK_INTEGER, $1); }
  | STRING                                        { $$ = Literal(TOK_STRING, $1); }
  | FLOAT                                         { $$ = Literal(TOK_FLOAT, $1); }
  | "true"                                        { $$ = Leaf(TOK_TRUE); }
  | "false"                                       { $$ = Leaf(TOK_FALSE); }
  | "om"                                          { $$ = Leaf(TOK_OM); }
  | "newat"                                       { $$ = Leaf(TOK_NEWAT); }
  | function_literal
  | where_expression
  | '(' expression ')'                            { $$ = $2; }
  | '[' former_body ']'                           { $$ = Wrap('[', $2); }
  | '{' former_body '}'                           { $$ = Wrap('{', $2); }
  | '@' expression %prec UNARY                    { $$ = Wrap(TK_PREFIX_AT, $2); }
  | '@' '(' expression ',' expression_list ')'    { $$ = Binary(TK_PREFIX_AT, $3, $5); }
  | '#' expression %prec UNARY                    { $$ = Wrap('#', $2); }
  | expression selector                           { $$ = Binary(TK_APPLY, $1, $2); }
  | expression '.' identifier expression          { $$ = Infix_Call($3, $1, $4); }
  | expression '.' '(' expression ')' expression %prec '.'  { $$ = Infix_Call($4, $1, $6); }
  | expression '?' expression                     { $$ = Binary($2, $1, $3); }
  | expression '@' expression                     { $$ = Binary($2, $1, $3); }
  | expression "**" expression                    { $$ = Binary($2, $1, $3); }
  | expression "*" expression                     { $$ = Binary($2, $1, $3); }
  | expression "/" expression                     { $$ = Binary($2, $1, $3); }
  | expression "mod" expression                   { $$ = Binary($2, $1, $3); }
  | expression "div" expression                   { $$ = Binary($2, $1, $3); }
  | expression "+" expression                     { $$ = Binary($2, $1, $3); }
  | expression "-" expression                     { $$ = Binary($2, $1, $3); }
  | expression "with" expression                  { $$ = Binary($2, $1, $3); }
  | expression "less" expression                  { $$ = Binary($2, $1, $3); }
  | expression "=" expression                     { $$ = Binary($2, $1, $3); }
  | expression "/=" expression                    { $$ = Binary($2, $1, $3); }
  | expression "<" expression                     { $$ = Binary($2, $1, $3); }
  | expression ">" expression                     { $$ = Binary($2, $1, $3); }
  | expression "<=" expression                    { $$ = Binary($2, $1, $3); }
  | expression ">=" expression                    { $$ = Binary($2, $1, $3); }
  | expression "in" expression                    { $$ = Binary($2, $1, $3); }
  | expression "notin" expression                 { $$ = Binary($2, $1, $3); }
  | expression "subset" expression                { $$ = Binary($2, $1, $3); }
  | expression "and" expression                   { $$ = Binary($2, $1, $3); }
  | expression "or" expression                    { $$ = Binary($2, $1, $3); }
  | expression "impl" expression                  { $$ = Binary($2, $1, $3); }
  | expression "iff" expression                   { $$ = Binary($2, $1, $3); }
  | expression "%" insert_operator expression     { $$ = Insertion($3, $1, $4); }
  | "%" insert_operator expression                { $$ = Insertion($2, Nil, $3); }
  | "not" expression                              { $$ = Prefix(TOK_NOT, $2); }
  | "+" expression %prec UNARY                    { $$ = Prefix(TOK_PLUS, $2); }
  | "-" expression %prec UNARY                    { $$ = Prefix(TOK_MINUS, $2); }
  | "exists" simple_iterators ":" expression %prec QUANT  { $$ = Binary(TOK_EXISTS, $2, $4); }
  | "choose" simple_iterators ":" expression %prec QUANT  { $$ = Binary(TOK_CHOOSE, $2, $4); }
  | "forall" simple_iterators ":" expression %prec QUANT  { $$ = Binary(TOK_FORALL, $2, $4); }
  ;
identifier: ID                                    { $$ = Literal(TOK_ID, $1); } ;

/* Selectors (args), {args}, (), (e..), (..e), (e..e); lists; the bodies of formers:
   nothing, e : iterator, a list, or a range e, [e] .. e. */
selector
  : '(' expression_list ')'                       { $$ = Wrap('(', $2); }
  | '{' expression_list '}'                       { $$ = Wrap('{', $2); }
  | '(' ')'                                       { $$ = Leaf(TK_EXPR_STMT); }
  | '(' expression ".." ')'                       { $$ = Binary(TOK_DOTDOT, $2, Nil); }
  | '(' ".." expression ')'                       { $$ = Binary(TOK_DOTDOT, Nil, $3); }
  | '(' expression ".." expression ')'            { $$ = Binary(TOK_DOTDOT, $2, $4); }
  ;
expression_list
  : expression                                    { $$ = Pair($1, Nil); }
  | expression_list ',' expression                { $$ = Pair($3, $1); }
  ;
former_body
  : %empty                                        { $$ = Nil; }
  | expression ":" iterator                       { $$ = Binary(TOK_COLON, $1, $3); }
  | expression_list
  | range
  ;
range: expression_list ".." expression            { $$ = Binary(TOK_DOTDOT, $1, $3); } ;

/* The operator of an insertion: a binary operator, a function name, .name, (e), .(e). */
insert_operator
  : binary_operator                               { $$ = Leaf($1); }
  | identifier
  | '.' identifier                                { $$ = $2; }
  | '(' expression ')'                            { $$ = Wrap('(', $2); }
  | '.' '(' expression ')'                        { $$ = Wrap('(', $3); }
  ;
binary_operator
  : "**" | "*" | "/" | "mod" | "div" | "+" | "-" | "with" | "less" | "=" | "/=" | "<"
  | ">" | "<=" | ">=" | "in" | "notin" | "subset" | "and" | "or" | "impl"
  ;

/* e where definitions end: each definition target := e or f(args) := e. */
where_expression
  : expression "where" where_definitions "end"    { $$ = Binary(TOK_WHERE, $1, $3); }
  ;
where_definitions
  : where_definition                              { $$ = Pair($1, Nil); }
  | where_definition ';'                          { $$ = Pair($1, Nil); }
  | where_definition ';' where_definitions        { $$ = Pair($1, $3); }
  ;
where_definition
  : target ":=" expression                        { $$ = Binary(TOK_ASSIGN, $1, $3); }
  | identifier selector ":=" expression           { $$ = Where_Sel_Def($1, $2, $4); }
  ;

/* func/proc (parameters); declarations statements end [func|proc], and the short
   form :parameters -> e: (also |parameters -> e|) for a func returning e. */
function_literal
  : function_header declarations statement_list end_func  { $$ = make_func($1, $2, $3, $4); }
  | ":" function_mark parameters "->" expression ":"      { $$ = make_lambda($2, $3, $5); }
  ;
function_header
  : func_keyword function_mark '(' parameters ')' ';'     { $$ = Binary($1, $2, $4); }
  ;
func_keyword: "func" | "proc" ;
end_func: "end" | "end" func_keyword { $$ = $2; } ;
function_mark: %empty                             { $$ = Function_Mark(); } ;
parameters
  : identifier_list optional_parameters           { $$ = Pair($1, $2); }
  | optional_parameters                           { $$ = Pair(Nil, $1); }
  ;
optional_parameters
  : %empty                                        { $$ = Nil; }
  | "opt" identifier_list                         { $$ = $2; }
  ;

%%

/* The token numbers above are those the scanner returns. */
#define TAVRO_SAME_NUMBER(name, number, text, role) \
  static_assert(TOK_##name == TK_##name, "grammar and scanner disagree on " #name);
TAVRO_TOKENS(TAVRO_SAME_NUMBER)
#undef TAVRO_SAME_NUMBER

/* The generated code renames the yy names to the tv prefix; below they are the
   scanner's yylval and yylex and the driver's yyparse. */
#undef yylval
#undef yylex
#undef yyparse

/* Token values: the scanner's yylval for the tokens with a text, which is copied because
   the scanner reuses its buffer; the token number for every other token. */

static int tvlex(intptr_t* value) {
  int t = parser.Lex_Hook ? parser.Lex_Hook() : yylex();
  if (t >= TOK_ID && t <= TOK_FLOAT) {
    char* s = parser.token_texts[parser.next_text];
    parser.next_text = static_cast<int16_t>((parser.next_text + 1) % 3);
    snprintf(s, Token_Text_Size, "%s", reinterpret_cast<const char*>(scanner.yylval));
    *value = reinterpret_cast<intptr_t>(s);
  } else {
    *value = t;
  }
  return t;
}

/* Marks of an abandoned parse are dropped; the error action is armed again. */
int yyparse() {
  parser.Source_List = Nil;
  parser.parsed = Nil;
  Reset_Error_Action();
  int result = tvparse();
  if (result == 2) Parser_Overflow();
  return result == 0 ? 0 : 1;
}
