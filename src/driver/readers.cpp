// SPDX-License-Identifier: GPL-3.0-or-later
// The input readers of the read and readf statements: a read item is an expression parsed
// and run in a nested input unit; a readf item is a word of the input, or a fixed number
// of its characters, taken as an integer, a real or a string. A read from a file pushes
// the file on the scanner's input stack for one item.
#include "readers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../common/block.h"
#include "../common/errors.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/mp.h"
#include "../front/scanner.h"
#include "../vm/arith.h"
#include "../vm/exec.h"
#include "interp.h"

namespace {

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
  flag saved = source.silent_running;
  ReadF_Guard() {
    Enter_ReadF();
    source.silent_running = 1;
  }
  ~ReadF_Guard() {
    source.silent_running = saved;
    Leave_ReadF();
  }
  [[noreturn]] void Report_Unsilenced(const char* message) const {
    source.silent_running = saved;
    Report("Error", message);
  }
};

constexpr int32_t Longest_Exact = 200;  // the widest exact format
constexpr size_t Longest = 200;         // an item reaching this length is too long

}  // namespace

int Read_Item(IPtr target, IPtr format, FILE* f, int last) {
  ReadF_Guard guard;
  source.reading = 1;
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
    if (c != -1 && !Is_Space(c)) Set_Lookahead(c);
  }
  Note_Input_End(item.empty());
  if (item.size() >= Longest) guard.Report_Unsilenced("input item too long");
  // A real beyond the range of reals is a floating-point error, as it is in the program.
  if (!exact && Classify(item) == Item_Kind::Real && !std::isfinite(atof(item.c_str())))
    guard.Report_Unsilenced("Floating point error");
  Slot_Frame frame;
  IPtr* value = Push_Slot();
  *value = exact ? New_String_N(item.data(), static_cast<int32_t>(item.size())) : Item_Value(item);
  if (f) last = fpop();
  source.reading = 0;
  mcAssign(target, *value);
  return last;
}

void Read_Value(FILE* f, int16_t* last) {
  source.reading = 1;
  End_Executing();
  ReadExecute("?", 1, f, last);
  End_Executing();
  source.reading = 0;
}

bool End_Read(bool formatted) {
  bool ended = Take_Input_End();
  if (formatted) source.StatementCount++;
  return ended;
}
