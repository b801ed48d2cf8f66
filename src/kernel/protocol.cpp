// SPDX-License-Identifier: GPL-3.0-or-later
// The protocol points the kernel answers itself (see protocol.h).
#include "kernel/protocol.h"

#include <fnmatch.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>

namespace nl = nlohmann;

namespace {

// The length of the valid UTF-8 sequence at s[i], 0 when there is none.
size_t Sequence_At(std::string_view s, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = at(i);
  if (c < 0x80) return 1;
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (n == 0 || (c >= 0xE0 && c > 0xF4) || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; k++)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  unsigned char d = at(i + 1);
  // Overlong forms, surrogates and numbers past U+10FFFF.
  if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) ||
      (c == 0xF4 && d >= 0x90))
    return 0;
  return n;
}

bool Name_Char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::string Utf8_Text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t n = Sequence_At(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(bytes[i++]);
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

void Make_Utf8(nl::json& j) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    bool valid = true;
    for (size_t i = 0; i < s.size() && valid;) {
      size_t n = Sequence_At(s, i);
      valid = n > 0;
      i += n;
    }
    if (!valid) j = Utf8_Text(s);
  } else if (j.is_structured()) {
    for (auto& item : j) Make_Utf8(item);
  }
}

std::string Iso_Now() {
  using namespace std::chrono;
  // The wall clock read once; from there on the steady clock measures.
  static const system_clock::time_point base_wall = system_clock::now();
  static const steady_clock::time_point base_steady = steady_clock::now();
  static std::atomic<int64_t> last{0};
  int64_t us = duration_cast<microseconds>(base_wall.time_since_epoch()).count() +
               duration_cast<microseconds>(steady_clock::now() - base_steady).count();
  int64_t prev = last.load();
  while (us > prev && !last.compare_exchange_weak(prev, us)) {
  }
  if (us < prev) us = prev;
  time_t secs = static_cast<time_t>(us / 1000000);
  tm t{};
  gmtime_r(&secs, &t);
  char text[64];
  snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", t.tm_year + 1900, t.tm_mon + 1,
           t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
           static_cast<int>(us % 1000000 + 1000000) % 1000000);
  return text;
}

nl::json History::Reply(const nl::json& request) const {
  std::string type = request.value("hist_access_type", "tail");
  bool output = request.value("output", false);
  auto entry = [&](size_t line) {
    nl::json e = {1, static_cast<int>(line), inputs[line - 1]};
    if (output) e[2] = nl::json::array({inputs[line - 1], nullptr});
    return e;
  };
  auto number = [&](const char* key, long fallback) {
    const nl::json& v = request.contains(key) ? request[key] : nl::json();
    return v.is_number_integer() ? v.get<long>() : fallback;
  };
  nl::json history = nl::json::array();
  size_t count = inputs.size();
  if (type == "range") {
    // Session 0 or 1 is this one (negative counts back: earlier sessions are not kept).
    long session = number("session", 0);
    long start = number("start", 1), stop = number("stop", static_cast<long>(count) + 1);
    if (session == 0 || session == 1) {
      if (start < 1) start = 1;
      for (long line = start; line < stop && line <= static_cast<long>(count); line++)
        history.push_back(entry(static_cast<size_t>(line)));
    }
  } else if (type == "tail" || type == "search") {
    long n = number("n", type == "tail" ? 10 : 0);
    std::string pattern = request.value("pattern", "*");
    bool unique = request.value("unique", false);
    std::vector<size_t> lines;
    std::set<std::string> seen;
    // The newest first, so that unique keeps the last run of each input.
    for (size_t line = count; line >= 1; line--) {
      if (type == "search" && fnmatch(pattern.c_str(), inputs[line - 1].c_str(), 0) != 0) continue;
      if (unique && !seen.insert(inputs[line - 1]).second) continue;
      lines.push_back(line);
      if (n > 0 && static_cast<long>(lines.size()) >= n) break;
    }
    for (size_t k = lines.size(); k-- > 0;) history.push_back(entry(lines[k]));
  }
  return nl::json{{"status", "ok"}, {"history", history}};
}

std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t nl = text.find('\n', from);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  return lines;
}

// A text is complete when its brackets are closed, every block word (if, do, func, proc,
// program, where) has its end, and it ends with a ";"; directive and comment lines are
// complete. A newline ends an open string, as the scanner has it. It is invalid when a
// bracket closes what it did not open, a ";" or an end comes inside a bracket opened in the
// same block, or an operator stands right before a ";" or a closing bracket.
std::string Completeness(const std::string& code) {
  std::vector<char> open;  // brackets, and 'b' for a block
  char last = 0;
  bool after_end = false;
  auto bracket_inside = [&] { return !open.empty() && open.back() != 'b'; };
  for (const std::string& line : Lines_Of(code)) {
    size_t i = line.find_first_not_of(" \t\r");
    if (i == std::string::npos) continue;
    if (line[i] == '!' || line[i] == '$') {
      last = ';';
      continue;
    }
    char quote = 0;  // the quote of the string being read
    std::string word;
    for (size_t k = i; k <= line.size(); k++) {
      char c = k < line.size() ? line[k] : ' ';
      if (!quote && c == '$') break;  // a comment to the end of the line
      if (!quote && Name_Char(c)) {
        word += c;
        continue;
      }
      if (!word.empty()) {
        // The word after end repeats the block's (end func, end proc).
        if (word == "end") {
          if (bracket_inside()) return "invalid";
          if (!open.empty()) open.pop_back();
        } else if (!after_end && (word == "if" || word == "do" || word == "func" ||
                                  word == "proc" || word == "program" || word == "where")) {
          open.push_back('b');
        }
        after_end = word == "end";
        last = 'a';
        word.clear();
      }
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
        last = 'a';
        continue;
      }
      bool closing = c == ')' || c == ']' || c == '}';
      if ((c == ';' || closing) && (last == '+' || last == '*' || last == '/' || last == '=' ||
                                    last == ',' || (last == '-' && c == ';')))
        return "invalid";
      if (c == ';' && bracket_inside()) return "invalid";
      if (c == '(' || c == '[' || c == '{') open.push_back(c);
      if (closing) {
        char want = c == ')' ? '(' : c == ']' ? '[' : '{';
        if (open.empty() || open.back() != want) return "invalid";
        open.pop_back();
      }
      if (c != ' ' && c != '\t' && c != '\r') {
        last = c;
        if (c != ';') after_end = false;
      }
    }
  }
  return last == 0 || (open.empty() && last == ';') ? "complete" : "incomplete";
}

std::vector<std::string> Traceback_Lines(const std::string& report) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines_Of(report))
    if (line != "!clear" && line != "!clear complete") lines.push_back(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // A run of a group of one to three lines repeated more than Kept times.
  constexpr size_t Kept = 3;
  std::vector<std::string> folded;
  size_t i = 0;
  while (i < lines.size()) {
    size_t best_period = 0, best_reps = 1;
    for (size_t p = 1; p <= 3; p++) {
      size_t reps = 1;
      while (i + (reps + 1) * p <= lines.size()) {
        bool same = true;
        for (size_t k = 0; k < p && same; k++) same = lines[i + k] == lines[i + reps * p + k];
        if (!same) break;
        reps++;
      }
      if (reps > Kept && reps * p > best_reps * best_period) best_period = p, best_reps = reps;
    }
    if (best_period == 0) {
      folded.push_back(lines[i++]);
      continue;
    }
    for (size_t k = 0; k < Kept * best_period; k++) folded.push_back(lines[i + k]);
    size_t more = best_reps - Kept;
    folded.push_back("[" + std::string(best_period == 1 ? "the line above" : "the lines above") +
                     " repeated " + std::to_string(more) + " more time" + (more == 1 ? "" : "s") +
                     "]");
    i += best_reps * best_period;
  }
  return folded;
}
