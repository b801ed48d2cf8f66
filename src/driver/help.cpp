// SPDX-License-Identifier: GPL-3.0-or-later
// The manual's entries. A table row is named by the first word of each code span of its
// first cell (`abs(x)`, `!ids`, `while c do ss end;`), or, when that word is no name of
// its own (`e where ...`), by the span's first reserved word; a paragraph is named by the
// directives that begin its sentences. A reserved word that names nothing (`do`) finds
// the rows whose first cell holds it.
#include "interp.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

#include "../front/keywords.h"
#include "manual_pages.h"

namespace {

// The cast keeps a byte above 127 from reaching isalnum as a negative number, which is undefined.
bool Name_Char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Trim(const std::string& s) {
  // Carriage return counts as blank because Lines_Of cuts only at newlines, so a line holding just
  // "\r" still ends a paragraph.
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Plain text: code without its marks, a link as its text, a table's "\|" as "|".
std::string Plain(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '`') continue;
    // Only the backslash is dropped; the next round copies the bar.
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '|') continue;
    // The "](" must hold the first "]" after the bracket. In "[a] or [b](c)" the first "[" fails
    // this test and is copied as it stands, while the second becomes "b".
    size_t link = s[i] == '[' ? s.find("](", i) : std::string::npos;
    if (link != std::string::npos && link == s.find(']', i) &&
        s.find(')', link) != std::string::npos) {
      out += Plain(s.substr(i + 1, link - i - 1));
      // Leaves i on the closing parenthesis, which the loop's i++ then passes.
      i = s.find(')', link);
      continue;
    }
    out += s[i];
  }
  return out;
}

// "| a | b \| c |" gives a and "b \| c".
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  // The caller passes only lines that start with a bar, so the first cell begins at 1. Text after
  // the last bar is dropped, and empty cells are kept so that indexes still match the headings.
  size_t from = 1;
  for (size_t bar = from; (bar = line.find('|', bar)) != std::string::npos; bar++) {
    if (line[bar - 1] == '\\') continue;
    cells.push_back(Trim(line.substr(from, bar - from)));
    from = bar + 1;
  }
  return cells;
}

std::vector<std::string> Words(const std::string& span) {
  std::vector<std::string> words;
  for (size_t i = 0; i < span.size();) {
    if (!Name_Char(span[i])) {
      i++;
      continue;
    }
    size_t end = i;
    while (end < span.size() && Name_Char(span[end])) end++;
    words.push_back(span.substr(i, end - i));
    i = end;
  }
  return words;
}

std::vector<std::string> Spans(const std::string& text) {
  std::vector<std::string> spans;
  for (size_t open = text.find('`'); open != std::string::npos;) {
    size_t close = text.find('`', open + 1);
    // A code mark without a partner ends the search, and what follows it gives no span.
    if (close == std::string::npos) break;
    spans.push_back(text.substr(open + 1, close - open - 1));
    open = text.find('`', close + 1);
  }
  return spans;
}

bool Reserved(const std::string& w) { return Key(w.c_str()) != 0; }

// The name a code span gives its row, or "".
std::string Span_Name(std::string span) {
  if (span.starts_with("!")) span.erase(0, 1);
  std::vector<std::string> words = Words(span);
  // A single letter is taken for an operand unless it is reserved: `abs(x)` gives "abs", but `e
  // where ...` goes on to the loop and gives "where".
  if (!span.empty() && isalpha(static_cast<unsigned char>(span[0])) && !words.empty() &&
      (words[0].size() > 1 || Reserved(words[0])))
    return words[0];
  for (const std::string& w : words)
    if (Reserved(w)) return w;
  return "";
}

// Skipping duplicates keeps a row whose spans share a name from being printed twice under it.
void Add(std::vector<std::string>* list, const std::string& name) {
  if (!name.empty() && std::find(list->begin(), list->end(), name) == list->end())
    list->push_back(name);
}

// The directives that begin the sentences of a paragraph.
std::vector<std::string> Paragraph_Names(const std::string& text) {
  std::vector<std::string> names;
  for (size_t at = text.find("`!"); at != std::string::npos; at = text.find("`!", at + 1)) {
    size_t before = at;
    while (before > 0 && text[before - 1] == ' ') before--;
    // A sentence starts at the beginning of the text, or after at least one space preceded by one
    // of the three marks. In "Done. `!pp f` prints", at is 6 and before is 5, text[4] is the full
    // stop, and "pp" is added; "see `!pp`" adds nothing.
    if (before == 0 || (before < at && strchr(".;:", text[before - 1]))) {
      size_t end = at + 2;
      while (end < text.size() && Name_Char(text[end])) end++;
      Add(&names, text.substr(at + 2, end - at - 2));
    }
  }
  return names;
}

// An empty head marks a paragraph, which has exactly one cell. A stored row got its name from its
// first cell, so its head is not empty.
struct Entry {
  std::string head;  // a row's first cell
  std::vector<std::pair<std::string, std::string>>
      cells;  // heading and cell; a paragraph: "" and text
};

struct Manual {
  std::map<std::string, std::vector<Entry>> named, mentioned;
  std::vector<std::pair<std::string, std::vector<std::string>>> pages;  // title, sections
};

std::vector<std::string> Lines_Of(const char* page) {
  std::vector<std::string> lines;
  for (const char* p = page; *p;) {
    const char* nl = strchr(p, '\n');
    if (!nl) nl = p + strlen(p);
    lines.emplace_back(p, nl);
    p = *nl ? nl + 1 : nl;
  }
  return lines;
}

void Read_Page(const char* page, Manual* m) {
  std::vector<std::string> lines = Lines_Of(page);
  std::vector<std::string> heading;
  bool code = false;
  std::string paragraph;
  // Names are sought in the raw text, since Plain removes the code marks they are found by. A
  // paragraph that yields no name is dropped.
  auto end_paragraph = [&] {
    for (const std::string& name : Paragraph_Names(paragraph))
      m->named[name].push_back({"", {{"", Plain(paragraph)}}});
    paragraph.clear();
  };
  for (size_t i = 0; i < lines.size(); i++) {
    const std::string& line = lines[i];
    if (line.starts_with("```")) code = !code;
    // Skipping comes before the other tests, so a "#" or "|" inside a code block is not read as a
    // heading or a row.
    if (code || line.starts_with("```")) continue;
    if (!line.starts_with("|")) heading.clear();
    if (line.starts_with("#") || line.starts_with("|") || Trim(line).empty()) end_paragraph();
    if (line.starts_with("# ")) m->pages.push_back({Plain(line.substr(2)), {}});
    else if (line.starts_with("## ") && !m->pages.empty())
      m->pages.back().second.push_back(Plain(line.substr(3)));
    if (line.starts_with("#") || Trim(line).empty()) continue;
    if (!line.starts_with("|")) {
      // Joining with one space lets a directive at the start of a line be recognized when the line
      // before ended a sentence.
      paragraph += (paragraph.empty() ? "" : " ") + Trim(line);
      continue;
    }
    // The line above the rule holds the column headings; i++ steps over the rule. Rows met without
    // headings are skipped below.
    if (i + 1 < lines.size() && lines[i + 1].starts_with("|-")) {
      heading = Cells(line);
      i++;
      continue;
    }
    std::vector<std::string> cells = Cells(line);
    if (heading.empty() || cells.empty()) continue;
    Entry e{Plain(cells[0]), {}};
    for (size_t k = 1; k < cells.size() && k < heading.size(); k++)
      if (!cells[k].empty()) e.cells.push_back({Plain(heading[k]), Plain(cells[k])});
    // names feeds the direct lookup, words the fallback: `while c do ss end;` is named by "while"
    // and also mentioned under its other reserved words.
    std::vector<std::string> names, words;
    for (const std::string& span : Spans(cells[0])) {
      Add(&names, Span_Name(span));
      for (const std::string& w : Words(span))
        if (Reserved(w)) Add(&words, w);
    }
    for (const std::string& name : names) m->named[name].push_back(e);
    for (const std::string& w : words) m->mentioned[w].push_back(e);
  }
  // A page may end without a blank line, and its last paragraph would otherwise be lost.
  end_paragraph();
}

const Manual& The_Manual() {
  // Built on the first request and kept until the program ends, so references into it stay valid.
  static const Manual manual = [] {
    Manual m;
    for (const char* page : Manual_Pages) Read_Page(page, &m);
    return m;
  }();
  return manual;
}

// text from a line that starts with lead, broken at spaces before width; the lines that
// follow start with indent.
std::string Wrap(const std::string& lead, const std::string& text, const std::string& indent,
                 int width) {
  std::string out = lead, word;
  size_t column = lead.size();
  bool first = true;
  auto put = [&] {
    if (word.empty()) return;
    // With width 75 and column 70, a word of 4 fits exactly (70 + 1 + 4) and one of 5 moves to the
    // next line. A width of 0 or less never breaks, and an overlong word is not split.
    if (!first && width > 0 && column + 1 + word.size() > static_cast<size_t>(width)) {
      out += "\n" + indent;
      column = indent.size();
    } else if (!first) {
      out += ' ';
      column++;
    }
    out += word;
    column += word.size();
    word.clear();
    first = false;
  };
  // Runs of spaces collapse, because put does nothing while word is empty.
  for (char c : text)
    if (c == ' ') put();
    else word += c;
  put();
  return out + "\n";
}

}  // namespace

std::string Manual_Entry(const std::string& name, int width) {
  const Manual& m = The_Manual();
  auto found = m.named.find(name);
  // Mentions are consulted only when nothing bears the name itself. The empty result tells Do_Help
  // that there is no entry.
  if (found == m.named.end()) {
    found = m.mentioned.find(name);
    if (found == m.mentioned.end()) return "";
  }
  std::string text;
  for (const Entry& e : found->second) {
    if (e.head.empty()) {
      text += Wrap("", e.cells[0].second, "", width);
      continue;
    }
    text += Wrap("", e.head, "  ", width);
    for (const auto& [heading, cell] : e.cells)
      text += Wrap("  " + heading + ": ", cell, "    ", width);
  }
  return text;
}

std::string Manual_Topics(int width) {
  std::string text = Wrap("",
                          "!help NAME prints the manual's entry for a built-in function, a "
                          "directive, a switch, a statement or a reserved word: for example "
                          "!help abs, !help include, !help rational, !help while.",
                          "", width);
  text += "The manual's pages and their sections:\n";
  for (const auto& [title, sections] : The_Manual().pages) {
    std::string list;
    // Sections are joined into one text first, so that Wrap can break the list at any space.
    for (const std::string& s : sections) list += (list.empty() ? "" : "; ") + s;
    text += Wrap("  " + title + ": ", list, "    ", width);
  }
  text += Wrap("",
               "The whole manual, with examples, is in docs/manual; man tavro describes the "
               "terminal interpreter.",
               "", width);
  return text;
}
