// SPDX-License-Identifier: GPL-3.0-or-later
// The scanner: lookahead and push-back, the token recogniser yylex and the input-file
// stack. A token never reads past what it needs: ";" is returned with nothing read after
// it, so the next input unit starts with an unread character.
#include "scanner.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/hooks.h"
#include "../common/host.h"
#include "../common/interrupt.h"
#include "../common/switches.h"
#include "../vm/signals.h"
#include "keywords.h"
#include "tokens.h"

Scanner_State scanner;
Source_State source;

void Init_Scanner() {
  scanner.intext = scanner.yytext;
  scanner.yytext[0] = 0;
  scanner.last_read = scanner.saved = 0;
  scanner.line_num = 0;
  scanner.new_line = true;
  scanner.LastClear = scanner.inReadF = scanner.geof = 0;
  scanner.yyin = nullptr;
  scanner.top = scanner.pushes = 0;
  scanner.file_poll = false;
  source.file_ended = source.held = source.skip_rest = source.queued_clear = 0;
  source.after_clear.clear();
  source.file_start = 1;
  Reset_Source();
}

void prompt(const char* s) { source.last_prompt = s; }

// ---------------------------------------------------------------------------------------
// Lookahead

int New_Char() {
  // Pushed-back characters come before fresh input, the last one pushed first.
  scanner.last_read = static_cast<int16_t>(scanner.saved > 0 ? scanner.backup[--scanner.saved] : catch_char());
  return scanner.last_read;
}

// Peeks: repeated calls give the same character until Clear_Char empties last_read.
int Refresh_Char() {
  if (scanner.last_read == 0) New_Char();
  return scanner.last_read;
}

void Clear_Char() { scanner.last_read = 0; }

void Set_Lookahead(int c) { scanner.last_read = static_cast<int16_t>(c); }

void unget(int c) {
  tv_assert(scanner.saved < 10);
  scanner.backup[scanner.saved++] = static_cast<int16_t>(c);
}

void Save(int c) {
  // One byte stays free for the closing 0 that the recognisers write. An overlong token starts
  // again at the front of the buffer, so only its tail survives the warning.
  if (scanner.intext - scanner.yytext >= Token_Size - 1) {
    Warn("Syntax", "Token too long");
    scanner.intext = scanner.yytext;
  }
  *scanner.intext++ = static_cast<char>(c);
}

// ---------------------------------------------------------------------------------------
// Character classes: 7-bit ASCII only.

static bool Is_Space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
static bool Is_Digit(int c) { return c >= '0' && c <= '9'; }
static bool Is_Letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// The quote and "^" continue a name, so x' is one identifier; a quote opens a string only where a
// token starts.
static bool Is_Id_Char(int c) {
  return Is_Letter(c) || Is_Digit(c) || c == '_' || c == '\'' || c == '^';
}

// Every token but a directive's marks the statement as begun, and so does a token that goes
// on to its next line (a string or a number continued with a backslash), before it ends;
// its first one and line are kept for the report of a statement left open at the end of a
// file.
static void Begin_Statement(int t) {
  if (!source.inside) {
    source.stmt_line = scanner.line_num;
    int level = scanner.top - scanner.pushes;
    // The host may have moved on to the next file while the token was read to its end.
    source.stmt_file = level > 0           ? scanner.fn_stack[level]
                       : source.file_ended ? source.ended_name
                                           : source.file_name;
    if (scanner.intext > scanner.yytext) source.stmt_word.assign(scanner.yytext, scanner.intext);
    else if (t < 256) source.stmt_word.assign(1, static_cast<char>(t));
    else source.stmt_word.clear();
  }
  source.inside = 1;
}

static int Token(int t) {
  Begin_Statement(t);
  return t;
}

const char* Statement_Place() {
  static std::string place;
  if (source.stmt_file.empty()) return "";
  place = source.stmt_file + ":" + std::to_string(source.stmt_line) + ":";
  return place.c_str();
}

static void Count_Line() { prompt(source.last_prompt); }

// ---------------------------------------------------------------------------------------
// Numbers

// After a backslash inside digits: skip the white space that splits a long number.
static void Skip_Continuation() {
  for (int c = Refresh_Char(); Is_Space(c); c = Refresh_Char()) {
    if (c == '\n') Count_Line();
    Clear_Char();
  }
}

static void Save_Digits() {
  for (int c = Refresh_Char();; c = Refresh_Char()) {
    if (Is_Digit(c)) {
      Save(c);
      Clear_Char();
    } else if (c == '\\') {
      Clear_Char();
      Begin_Statement(TK_ID);  // the number goes on: its next line is within the statement
      Skip_Continuation();
    } else {
      return;
    }
  }
}

static void Save_Exponent() {
  // Whichever of e, E, f or F was read, the text gets "e".
  Save('e');
  Clear_Char();
  int c = Refresh_Char();
  if (c == '+' || c == '-') {
    Save(c);
    Clear_Char();
  }
  Save_Digits();
  // An exponent without digits is completed with a 0 after the warning: "1.5e+" becomes "1.5e+0".
  // The first test keeps intext[-1] inside the buffer.
  if (scanner.intext == scanner.yytext || !Is_Digit(scanner.intext[-1])) {
    Warn("Syntax", "Badly formed float");
    Save('0');
  }
}

// The lookahead is a digit, or "." with a digit pushed back behind it.
static int Scan_Number() {
  int kind = TK_INTEGER;
  Save_Digits();
  if (Refresh_Char() == '.') {
    if (New_Char() == '.') {
      // "1..5": both dots belong to the next token.
      unget('.');
      // This restores the state from before the second dot was read: one dot in hand, one pushed
      // back. The next yylex call enters Dot, whose New_Char takes the second dot and gives
      // TK_DOTDOT.
      scanner.last_read = '.';
    } else {
      kind = TK_FLOAT;
      Save('.');
      Save_Digits();
      int c = Refresh_Char();
      // An exponent is looked for only after a dot, so "1e5" scans as the integer 1 followed by
      // the identifier e5.
      if (c == 'e' || c == 'E' || c == 'f' || c == 'F') Save_Exponent();
    }
  }
  *scanner.intext = 0;
  scanner.yylval = reinterpret_cast<intptr_t>(scanner.yytext);
  return Token(kind);
}

// ---------------------------------------------------------------------------------------
// Strings

static bool Is_Octal(int c) { return c >= '0' && c <= '7'; }

// After a backslash; false when the input ended.
static bool Scan_Escape() {
  int c = Refresh_Char();
  if (c == -1) return false;
  if (Is_Octal(c)) {
    int n = 0;
    for (int k = 0; k < 3 && Is_Octal(c); k++, c = Refresh_Char()) {
      n = n * 8 + (c - '0');
      Clear_Char();
    }
    if (n < 1 || n > 255) Warn("Syntax", "bad octal char");
    else Save(n);
    return true;
  }
  static constexpr struct {
    char letter, code;
  } escapes[] = {{'b', 8}, {'f', 12}, {'n', 10}, {'q', '"'}, {'r', 13}, {'t', 9}};
  int code = c;
  for (const auto& e : escapes)
    if (c == e.letter) code = e.code;
  if (c == '\n') {
    Begin_Statement(TK_STRING);  // the string goes on: its next line is within the statement
    Count_Line();
  }
  Save(code);
  Clear_Char();
  return true;
}

static int Scan_String() {
  int quote = scanner.last_read;
  Clear_Char();
  scanner.yylval = reinterpret_cast<intptr_t>(scanner.yytext);
  for (;;) {
    int c = Refresh_Char();
    // Only the kind of quote that opened the string closes it; the other kind is ordinary text.
    if (c == quote) {
      Clear_Char();
      break;
    }
    if (c == '\n') {
      Warn("Syntax", "Embedded newline in string");
      Clear_Char();
      Count_Line();
      break;
    }
    if (c == -1) break;  // the end of input stays for the next token
    Clear_Char();
    if (c != '\\') Save(c);
    else if (!Scan_Escape()) break;
  }
  *scanner.intext = 0;
  return Token(TK_STRING);
}

// ---------------------------------------------------------------------------------------
// Identifiers and keywords

static int Scan_Word() {
  for (int c = Refresh_Char(); Is_Id_Char(c); c = Refresh_Char()) {
    Save(c);
    Clear_Char();
  }
  *scanner.intext = 0;
  // Key gives 0 for a word that is not reserved. For a reserved word yylval carries the token
  // number instead of a pointer to the text.
  int k = Key(scanner.yytext);
  if (k) {
    scanner.yylval = k;
    return Token(k);
  }
  scanner.yylval = reinterpret_cast<intptr_t>(scanner.yytext);
  return Token(TK_ID);
}

// ---------------------------------------------------------------------------------------
// Directives and comments

static void Skip_To_Line_End() {
  for (int c = Refresh_Char(); c != '\n' && c != -1; c = Refresh_Char()) Clear_Char();
}

// A directive line, taken whole however long it is (a cut line would run its tail as a
// second directive); 0 when scanning goes on. A data file holds data only: there a "!"
// line is one bad item, never a command.
static int Scan_Directive() {
  if (scanner.pushes > 0) {
    Skip_To_Line_End();
    return Token('!');
  }
  source.StatementCount++;
  std::string line;
  for (int c = Refresh_Char(); c != '\n' && c != -1; c = Refresh_Char()) {
    if (c != 0) line += static_cast<char>(c);
    Clear_Char();
  }
  int t = hooks.directive(line.data());
  if (t) return t;
  if (!source.inside && !source.Including) on_int(Abandon_Directive);
  return 0;
}

static void Scan_Comment() {
  source.StatementCount++;
  Skip_To_Line_End();
  if (!source.inside && !source.Including) on_int(Abandon_Comment);
}

// ---------------------------------------------------------------------------------------
// Operators

// The token of c or of c followed by next: "**", "->", "/=", ":=", "<=", ">=".
static int Pair(int single, int next, int paired) {
  // On a mismatch the character just read stays as the lookahead: "<5" gives TK_LT with "5" in
  // hand, "<=" gives TK_LE with nothing in hand.
  if (New_Char() != next) return Token(single);
  Clear_Char();
  return Token(paired);
}

static int Dot() {
  int c = New_Char();
  if (c == '.') {
    Clear_Char();
    return Token(TK_DOTDOT);
  }
  if (Is_Digit(c)) {
    // Scan_Number expects the dot in hand and the digit behind it, so the digit is pushed back
    // first.
    unget(c);
    scanner.last_read = '.';
    return Scan_Number();
  }
  return Token('.');
}

static void Skipped(int c) {
  char text[40];
  snprintf(text, sizeof text, "char '%c(0x%02x)' skipped\n", c, c & 0xFF);
  mcPutString(text);
}

// ---------------------------------------------------------------------------------------

int yylex() {
  for (;;) {
    if (scanner.LastClear) {
      scanner.LastClear = 0;
      on_int(Abandon_Clear);
    }
    scanner.intext = scanner.yytext;
    int c = Refresh_Char();
    switch (c) {
      case ' ': case '\t': case '\f': case '\r': case '\v':
        Clear_Char();
        continue;
      case '\n':
        if (scanner.inReadF) source.StatementCount++;
        Clear_Char();
        Count_Line();
        continue;
      case '!':
        if (int t = Scan_Directive()) return t;
        continue;
      case '$':
        Scan_Comment();
        continue;
      case '"': case '\'':
        return Scan_String();
      case '#': case '(': case ')': case ',': case '?': case '@':
      case '[': case ']': case '{': case '}':
        Clear_Char();
        return Token(c);
      case ';':
        source.StatementCount++;
        Clear_Char();
        return Token(';');
      case '%': Clear_Char(); return Token(TK_PERCENT);
      case '+': Clear_Char(); scanner.yylval = TK_PLUS; return Token(TK_PLUS);
      case '=': Clear_Char(); scanner.yylval = TK_EQ; return Token(TK_EQ);
      case '|': Clear_Char(); return Token(TK_COLON);
      case '~': Clear_Char(); return Token(TK_TILDE);
      case '*': {
        int t = Pair(TK_TIMES, '*', TK_POWER);
        scanner.yylval = t;
        return t;
      }
      case '-': {
        int t = Pair(TK_MINUS, '>', TK_ARROW);
        if (t == TK_MINUS) scanner.yylval = t;
        return t;
      }
      case '/': return static_cast<int>(scanner.yylval = Pair(TK_SLASH, '=', TK_NE));
      case '<': return static_cast<int>(scanner.yylval = Pair(TK_LT, '=', TK_LE));
      case '>': return static_cast<int>(scanner.yylval = Pair(TK_GT, '=', TK_GE));
      case ':': return Pair(TK_COLON, '=', TK_ASSIGN);
      case '.': return Dot();
      case 0:  // a NUL byte in a file: nothing
        continue;
      case -1:
        if (yywrap()) {
          // An exhausted data file reads as "om;".
          scanner.last_read = ';';
          scanner.yylval = TK_OM;
          return Token(TK_OM);
        }
        Clear_Char();
        continue;
      default:
        if (Is_Letter(c)) return Scan_Word();
        if (Is_Digit(c)) return Scan_Number();
        Skipped(c);
        Clear_Char();
        continue;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Input-file stack

static void Push_Level(FILE* f, int32_t line, int16_t look, const char* name) {
  if (scanner.top + 1 >= Max_Levels) {
    host.message_box("Includes too deeply nested", "!include Error");
    on_int(Abandon_Directive);
  }
  scanner.stack[scanner.top] = scanner.yyin;
  scanner.ln_stack[scanner.top] = line;
  scanner.bk_stack[scanner.top] = look;
  scanner.top++;
  snprintf(scanner.fn_stack[scanner.top], File_Name_Size, "%s", name);
  scanner.yyin = f;
}

// The lookahead of the interrupted input is saved and comes back with fpop. The new file starts
// with c in hand, or with a fresh character when c is 0.
void fpush(FILE* f, int c) {
  Push_Level(f, scanner.line_num, scanner.last_read, "(Unknown)");
  scanner.pushes++;
  scanner.last_read = static_cast<int16_t>(c);
  scanner.line_num = 1;
}

void Push_Include(FILE* f, const char* name) {
  Push_Level(f, scanner.line_num, 0, name);
  scanner.last_read = 0;
  scanner.line_num = 0;
  scanner.new_line = true;
  source.file_start = 1;
}

void Set_Include_File(FILE* f) { scanner.yyin = f; }

void Pop_Include() {
  fpop();
  source.file_start = 0;
}

void Note_Clear() { scanner.LastClear = 1; }
void Forget_Clear() { scanner.LastClear = 0; }
void Enter_ReadF() { scanner.inReadF = 1; }
void Leave_ReadF() { scanner.inReadF = 0; }
void Note_Input_End(bool ended) { scanner.geof = ended ? 1 : 0; }

bool Take_Input_End() {
  bool ended = scanner.geof != 0;
  scanner.geof = 0;
  return ended;
}

void Set_Transcript(FILE* f) {
  scanner.record = f;
  scanner.record_error = 0;
}

int Close_Transcript() {
  errno = 0;
  bool failed = ferror(scanner.record) != 0;
  int error = fclose(scanner.record) != 0 || failed ? (errno ? errno : EIO) : 0;
  scanner.record = nullptr;
  return error;
}

int Take_Transcript_Error() {
  int error = scanner.record_error;
  scanner.record_error = 0;
  return error;
}

// Returns the lookahead of the input being left, in the form fpush accepts as c. Characters pushed
// back from that input are dropped. The file is not closed here; End_Include does that for an
// include before it calls this.
int fpop() {
  tv_assert(scanner.top > 0);
  int c = scanner.last_read;
  scanner.top--;
  scanner.yyin = scanner.stack[scanner.top];
  scanner.line_num = scanner.ln_stack[scanner.top];
  scanner.last_read = scanner.bk_stack[scanner.top];
  scanner.saved = 0;
  if (scanner.pushes > 0) scanner.pushes--;
  return c;
}

// Closes the include file on top and says so, unless the run is silent.
static void End_Include() {
  char name[File_Name_Size];
  memcpy(name, scanner.fn_stack[scanner.top], File_Name_Size);
  if (scanner.yyin) fclose(scanner.yyin);
  scanner.geof = 0;
  fpop();
  if (scanner.top == 0) source.Including = 0;
  if (switches.echo_mode || (!source.silent && !source.silent_running && scanner.top == 0)) {
    if (!Output_At_Line_Start()) mcputc('\n');
    mcEprintf("!include %s completed\n", name);
  }
}

int yywrap() {
  if (scanner.pushes > 0) {
    scanner.geof = 1;
    return 1;
  }
  // The host reads the files named on its command line itself, so the primary input
  // ends only when everything has been read.
  if (scanner.top == 0) {
    mcputc('\n');
    do_exit(0);
  }
  End_Include();
  prompt(source.last_prompt);
  return 0;
}

void Pop_Data_Files() {
  while (scanner.pushes > 0) fpop();
  scanner.geof = 0;
}

void yyclear() {
  while (scanner.pushes > 0) fpop();
  while (scanner.top > 0) End_Include();
  // The lookahead belongs to the discarded line.
  scanner.last_read = 0;
  scanner.saved = 0;
  reset_line();
  source.inside = 0;
  prompt(source.last_prompt);
}
