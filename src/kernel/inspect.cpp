// The kernel's inspection of a name. A built-in's description is its row in the manual's
// tables (built into the program from docs/manual), each column under its heading; the
// argument count comes from the predefined table.
#include "inspect.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

#include "common/block.h"
#include "driver/interp.h"
#include "manual_pages.h"
#include "predef/predef.h"

namespace {

bool Name_Char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The manual writes names and values as code; plain text shows them without the marks.
std::string Plain(std::string s) {
  std::erase(s, '`');
  return s;
}

// "| a | b |" gives a and b.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  size_t from = 1;
  for (size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
    cells.push_back(Trim(line.substr(from, bar - from)));
  return cells;
}

// The functions a first cell names: `abs(x)`, `exp`, `ln`, `log`.
std::vector<std::string> Names_In(const std::string& cell) {
  std::vector<std::string> names;
  for (size_t open = cell.find('`'); open != std::string::npos;) {
    size_t close = cell.find('`', open + 1);
    if (close == std::string::npos) break;
    size_t end = open + 1;
    while (end < close && Name_Char(cell[end])) end++;
    std::string name = cell.substr(open + 1, end - open - 1);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
    open = cell.find('`', close + 1);
  }
  return names;
}

// Each function's rows, as shown: the first cell, then "  heading: cell" for every other
// cell that says something.
using Rows = std::map<std::string, std::vector<std::string>>;

Rows Read_Manual() {
  Rows rows;
  for (const char* page : Manual_Pages) {
    std::vector<std::string> lines;
    for (const char* p = page; *p;) {
      const char* nl = strchr(p, '\n');
      if (!nl) nl = p + strlen(p);
      lines.emplace_back(p, nl);
      p = *nl ? nl + 1 : nl;
    }
    std::vector<std::string> heading;
    for (size_t i = 0; i < lines.size(); i++) {
      if (!lines[i].starts_with("|")) {
        heading.clear();
        continue;
      }
      if (i + 1 < lines.size() && lines[i + 1].starts_with("|-")) {
        heading = Cells(lines[i]);
        i++;
        continue;
      }
      std::vector<std::string> cells = Cells(lines[i]);
      if (heading.empty() || cells.empty()) continue;
      std::string text = Plain(cells[0]) + "\n";
      for (size_t k = 1; k < cells.size() && k < heading.size(); k++)
        if (!cells[k].empty()) text += "  " + Plain(heading[k]) + ": " + Plain(cells[k]) + "\n";
      for (const std::string& name : Names_In(cells[0])) rows[name].push_back(text);
    }
  }
  return rows;
}

const Rows& Manual_Rows() {
  static const Rows rows = Read_Manual();
  return rows;
}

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

}  // namespace

size_t Word_Start(const std::string& code, size_t end) {
  size_t s = end;
  while (s > 0 && Name_Char(code[s - 1])) s--;
  return s;
}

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
  if (start < end && !isdigit(static_cast<unsigned char>(code[start])))
    return code.substr(start, end - start);
  // Inside an argument list: the name before its unmatched "(", within the statement;
  // just after a call's ")", the name of that call.
  size_t from = cursor;
  while (from > 0 && (code[from - 1] == ' ' || code[from - 1] == '\t')) from--;
  if (from > 0 && code[from - 1] == ')') from--;
  else from = cursor;
  int depth = 0;
  for (size_t k = from; k-- > 0;) {
    char c = code[k];
    if (c == ';') break;
    if (c == ')') depth++;
    if (c != '(') continue;
    if (depth-- > 0) continue;
    size_t name_end = k;
    while (name_end > 0 && (code[name_end - 1] == ' ' || code[name_end - 1] == '\t')) name_end--;
    size_t name_start = Word_Start(code, name_end);
    if (name_start == name_end || isdigit(static_cast<unsigned char>(code[name_start]))) break;
    return code.substr(name_start, name_end - name_start);
  }
  return "";
}

std::string Inspect_Text(const std::string& name) {
  Name_Binding b = Binding_Of(name);
  if (b.kind == 0) return "";
  if (b.kind != Predef || b.pd_row < 0 || b.pd_row >= Pd_Count)
    return name + ": a variable holding " + Kind_Word(b.kind) + "\n";
  const Pd_Row& row = PdList[b.pd_row];
  std::string text = name + ": ";
  if (name != row.name) text += std::string("the built-in function ") + row.name + ", ";
  else text += "built-in function, ";
  text += Arguments(row.arg_count) + "\n";
  auto rows = Manual_Rows().find(row.name);
  if (rows != Manual_Rows().end())
    for (const std::string& r : rows->second) text += r;
  return text;
}
