// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's inspection of a name. A built-in's description is its entry in the manual
// (the one !help prints); the argument count comes from the predefined table. A name
// without a value may still be one the manual knows: a reserved word, a directive.
#include "inspect.h"

#include <algorithm>
#include <cctype>

#include "common/block.h"
#include "driver/interp.h"
#include "predef/predef.h"

namespace {

bool Name_Char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Arguments(int count) {
  if (count < 0) return "a varying number of arguments";
  if (count == 0) return "no argument";
  return std::to_string(count) + (count == 1 ? " argument" : " arguments");
}

const char* Kind_Word(int kind) {
  switch (kind) {
    case Atom: return "an atom";
    case Boolean: return "a boolean";
    case Integer:
    case Bignum: return "an integer";
    case Real: return "a real";
    case Rational: return "a rational";
    case Set: return "a set";
    case String: return "a string";
    case Tuple: return "a tuple";
    case Func: return "a function";
    case File: return "a file";
    default: return "a value";
  }
}

// The elements of a set or tuple, the characters of a string.
std::string Size_Words(const Name_Binding& b) {
  if (b.size < 0) return "";
  const char* unit = b.kind == String ? " character" : " element";
  return ", " + std::to_string(b.size) + unit + (b.size == 1 ? "" : "s");
}

}  // namespace

// Needs end <= code.size(). Returns end itself when no name character stands before it.
size_t Word_Start(const std::string& code, size_t end) {
  size_t s = end;
  while (s > 0 && Name_Char(code[s - 1])) s--;
  return s;
}

// Bytes of the form 10xxxxxx continue a character and are stepped over with it: in "aéb", 2
// characters give byte offset 3, and Char_Offset turns 3 back into 2.
size_t Byte_Offset(const std::string& code, int chars) {
  size_t at = 0;
  for (int n = 0; n < chars && at < code.size(); n++) {
    at++;
    while (at < code.size() && (static_cast<unsigned char>(code[at]) & 0xC0) == 0x80) at++;
  }
  return at;
}

int Char_Offset(const std::string& code, size_t bytes) {
  int n = 0;
  for (size_t i = 0; i < bytes && i < code.size(); i++)
    if ((static_cast<unsigned char>(code[i]) & 0xC0) != 0x80) n++;
  return n;
}

std::string Name_At(const std::string& code, size_t cursor) {
  cursor = std::min(cursor, code.size());
  size_t start = Word_Start(code, cursor), end = cursor;
  while (end < code.size() && Name_Char(code[end])) end++;
  // A word that begins with a digit is a number, not a name, so the search goes on to the
  // enclosing call.
  if (start < end && !isdigit(static_cast<unsigned char>(code[start])))
    return code.substr(start, end - start);
  // Inside an argument list: the name before its unmatched "(", within the statement;
  // just after a call's ")", the name of that call.
  size_t from = cursor;
  while (from > 0 && (code[from - 1] == ' ' || code[from - 1] == '\t')) from--;
  // Stepping back over the ")" leaves its "(" unmatched in the scan below, so "abs(x)" with the
  // cursor at the end gives abs.
  if (from > 0 && code[from - 1] == ')') from--;
  else from = cursor;
  int depth = 0;
  for (size_t k = from; k-- > 0;) {
    char c = code[k];
    if (c == ';') break;
    if (c == ')') depth++;
    if (c != '(') continue;
    // A "(" already paired with a ")" seen on the way is passed over: from the end of "f(g(x), "
    // the scan skips g's pair and stops at f's.
    if (depth-- > 0) continue;
    size_t name_end = k;
    while (name_end > 0 && (code[name_end - 1] == ' ' || code[name_end - 1] == '\t')) name_end--;
    size_t name_start = Word_Start(code, name_end);
    // A bracket that only groups, with no name before it, ends the search; an outer call is not
    // tried.
    if (name_start == name_end || isdigit(static_cast<unsigned char>(code[name_start]))) break;
    return code.substr(name_start, name_end - name_start);
  }
  return "";
}

bool In_String_Or_Comment(const std::string& code, size_t at) {
  at = std::min(at, code.size());
  size_t line = code.rfind('\n', at == 0 ? 0 : at - 1);
  char quote = 0;
  for (size_t i = line == std::string::npos || at == 0 ? 0 : line + 1; i < at; i++) {
    char c = code[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '$') {
      return true;
    }
  }
  return quote != 0;
}

std::string Inspect_Text(const std::string& name) {
  Name_Binding b = Binding_Of(name);
  if (b.kind == 0) return Manual_Entry(name);  // a reserved word, a directive, a switch
  if (b.kind != Predef || b.pd_row < 0 || b.pd_row >= Pd_Count)
    return name + ": a variable holding " + Kind_Word(b.kind) + Size_Words(b) + "\n";
  const Pd_Row& row = PdList[b.pd_row];
  std::string text = name + ": ";
  if (name != row.name) text += std::string("the built-in function ") + row.name + ", ";
  else text += "built-in function, ";
  text += Arguments(row.arg_count) + "\n";
  return text + Manual_Entry(row.name);
}
