// The print, printf, read and readf statements: the console or an open file for output,
// the console or a file opened for reading for input. A read from a file pushes it on the
// scanner's input stack for one item; the file keeps its lookahead and its end flag.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../common/check.h"
#include "../common/errors.h"
#include "../data/filetab.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/mp.h"
#include "../front/interp.h"
#include "../front/scanner.h"
#include "arith.h"
#include "instr.h"
#include "mc_io.h"
#include "op_aux.h"

namespace {

[[noreturn]] void Bad_Stream(const char* text, IPtr d) {
  mcPutString(text);
  mcPrint(d, stdout, switches.verbose);
  mcFlush(stdout);
  Jump_Err_Ret();
}

FILE* Out_Stream(IPtr d) {
  if (d == Nil) return stdout;
  if (Kind(d) == File && B(d)->file.file_mode != 'r') {
    if (FILE* f = File_Stream(B(d)->file.file_value)) return f;
  }
  Bad_Stream("Can't write to: ", d);
}

// The input of a read: null for the console. The console's own stream ("CONSOLE" opened
// for reading) is read as the console, through the host, so that its lines stay in order.
FILE* In_Stream(IPtr d) {
  if (d == Nil) return nullptr;
  if (Kind(d) == File && B(d)->file.file_mode == 'r') {
    if (FILE* f = File_Stream(B(d)->file.file_value)) return f == stdin ? nullptr : f;
  }
  Bad_Stream("Can't read from: ", d);
}

// file_last holds a character in 8 bits; the end of input is never kept (it reads again).
int Last_Of(IPtr d) { return static_cast<unsigned char>(B(d)->file.file_last); }
void Keep_Last(IPtr d, int c) { B(d)->file.file_last = static_cast<C_Instr>(c < 0 ? 0 : c); }

bool Is_Space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool Is_Digit(int c) { return c >= '0' && c <= '9'; }

// The next character for readf, -1 at the end: the lookahead first, then the character
// source; at the end of an include the enclosing input goes on.
int Finput() {
  for (;;) {
    int c = Refresh_Char();
    Clear_Char();
    if (c == -1) {
      if (yywrap()) return -1;
    } else if (c != 0) {  // a NUL byte is nothing, as for the scanner
      return c;
    }
  }
}

// What a free item reads as.
enum class Item_Kind { Integer, Real, Text };

Item_Kind Classify(const std::string& s) {
  size_t i = 0, n = s.size();
  if (n == 0) return Item_Kind::Text;
  if (s[0] == '+' || s[0] == '-') i++;
  else if (!Is_Digit(s[0])) return Item_Kind::Text;
  while (i < n && Is_Digit(s[i])) i++;
  if (i == n) return Item_Kind::Integer;
  if (s[i++] != '.') return Item_Kind::Text;
  while (i < n && Is_Digit(s[i])) i++;
  if (i == n) return Item_Kind::Real;
  if (!strchr("EFef", s[i++])) return Item_Kind::Text;
  if (i < n && (s[i] == '+' || s[i] == '-')) i++;
  size_t digits = i;
  while (i < n && Is_Digit(s[i])) i++;
  return i == n && i > digits ? Item_Kind::Real : Item_Kind::Text;
}

IPtr Item_Value(const std::string& s) {
  switch (Classify(s)) {
    case Item_Kind::Integer: {
      bool sign = s[0] == '+' || s[0] == '-';
      const char* digits = s.c_str() + (sign ? 1 : 0);
      IPtr v = *digits ? mpStrToInt(digits) : New_Integer(0);  // a lone sign is 0
      if (s[0] != '-') return v;
      Slot_Frame frame;
      *Push_Slot() = v;
      v = Arith_Negate(v);
      return v;
    }
    // atof knows only e and E: with f or F the exponent is not read.
    case Item_Kind::Real: return New_Real(atof(s.c_str()));
    case Item_Kind::Text: break;
  }
  return New_String_N(s.data(), static_cast<int32_t>(s.size()));
}

// The state a readf item changes, given back however the item ends.
struct ReadF_Guard {
  flag saved = driver.silent_running;
  ReadF_Guard() {
    scanner.inReadF = 1;
    driver.silent_running = 1;
  }
  ~ReadF_Guard() {
    driver.silent_running = saved;
    scanner.inReadF = 0;
  }
  [[noreturn]] void Report_Unsilenced(const char* message) const {
    driver.silent_running = saved;
    Report("Error", message);
  }
};

constexpr int32_t Longest_Exact = 200;  // the widest exact format
constexpr size_t Longest = 200;         // an item reaching this length is too long

// One readf item from f (null: the console) into target; returns the file's lookahead.
int mcReadF(IPtr target, IPtr format, FILE* f, int last) {
  ReadF_Guard guard;
  driver.reading = 1;
  if (f) fpush(f, last);
  bool exact = false;
  int32_t limit = 1000;
  if (format != OM) {
    if (Kind(format) != Integer) guard.Report_Unsilenced("Bad format in readf");
    limit = Int_Val(format);
    if (limit < 0) {
      exact = true;
      limit = -limit;
      if (limit > Longest_Exact) guard.Report_Unsilenced("Exact format too big in readf");
    }
  }
  std::string item;
  if (exact) {
    for (int c; static_cast<int32_t>(item.size()) < limit && (c = Finput()) != -1;)
      item += static_cast<char>(c);
  } else {
    int c = Finput();
    while (c != -1 && Is_Space(c)) c = Finput();
    while (c != -1 && item.size() < Longest && static_cast<int32_t>(item.size()) < limit &&
           !Is_Space(c)) {
      item += static_cast<char>(c);
      c = Finput();
    }
    // A character read past a used-up limit starts the next item; white space that ends
    // an item is dropped.
    if (c != -1 && !Is_Space(c)) scanner.last_read = static_cast<int16_t>(c);
  }
  scanner.geof = item.empty() ? 1 : 0;
  if (item.size() >= Longest) guard.Report_Unsilenced("input item too long");
  // A real beyond the range of reals is a floating-point error, as it is in the program.
  if (!exact && Classify(item) == Item_Kind::Real && !std::isfinite(atof(item.c_str())))
    guard.Report_Unsilenced("Floating point error");
  Slot_Frame frame;
  IPtr* value = Push_Slot();
  *value = exact ? New_String_N(item.data(), static_cast<int32_t>(item.size()))
                 : Item_Value(item);
  if (f) last = fpop();
  driver.reading = 0;
  mcAssign(target, *value);
  return last;
}

}  // namespace

void opPrint() {
  FILE* f = Out_Stream(Opnd(0));
  for (IPtr l = Opnd(1); l != Nil; l = B(l)->list.next) {
    mcPrint(B(l)->list.info, f, 1);
    mcFlush(f);
  }
  machine.Top -= 2;
}

void opPrintF() {
  FILE* f = Out_Stream(Opnd(0));
  for (IPtr l = Opnd(1); l != Nil; l = B(B(l)->list.next)->list.next) {
    IPtr fmt = B(B(l)->list.next)->list.info;  // OM past the end of the list
    mcPrintF(B(l)->list.info, fmt, f);
    if (B(l)->list.next == Nil) break;
  }
  if (f == stdout) fflush(stdout);
  machine.Top -= 2;
}

void opRead() {
  IPtr d = Opnd(0);
  bool from_file = In_Stream(d) != nullptr;
  scanner.geof = 0;
  IPtr tree = B(Opnd(1))->tuple.tuple_value;
  int32_t n = tree == NilT ? 0 : mcTLen(tree);
  for (int32_t i = 0; i < n; i++) {
    // The input just read may have closed the file.
    FILE* f = In_Stream(d);
    int16_t last = static_cast<int16_t>(f ? Last_Of(d) : 0);
    driver.reading = 1;
    driver.Executing = 0;
    ReadExecute("?", 1, f, &last);
    driver.Executing = 0;
    driver.reading = 0;
    if (f) Keep_Last(d, last);
    mcAssign(mcAccess(B(Opnd(2))->tuple.tuple_value, i), *machine.Top);
    machine.Top--;
  }
  if (from_file && scanner.geof) B(d)->file.file_eof = 1;
  scanner.geof = 0;
  machine.Top -= 2;
}

// The targets alternate place and format. The rest of a console line after the items is
// left to the scanner, which runs it as the next statements.
void opReadF() {
  IPtr d = Opnd(0);
  bool from_file = In_Stream(d) != nullptr;
  scanner.geof = 0;
  IPtr tree = B(Opnd(1))->tuple.tuple_value;
  int32_t n = tree == NilT ? 0 : mcTLen(tree);
  for (int32_t i = 0; i < n; i += 2) {
    FILE* f = In_Stream(d);
    IPtr format = i + 1 < n ? mcAccess(tree, i + 1) : OM;
    int c = mcReadF(mcAccess(tree, i), format, f, f ? Last_Of(d) : 0);
    if (f) Keep_Last(d, c);
  }
  if (from_file && scanner.geof) B(d)->file.file_eof = 1;
  scanner.geof = 0;
  driver.StatementCount++;
  machine.Top -= 2;
}
