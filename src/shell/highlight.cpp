// SPDX-License-Identifier: GPL-3.0-or-later
// The rules are the scanner's, written as the Pygments lexer writes them
// (editors/pygments), with the word lists that editors/generate.py keeps.
#include "highlight.h"

#include <QHash>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>

#include "../../editors/tavro_words.h"

namespace {

// Digits that a backslash may continue, and a real's exponent.
#define TV_DIGITS "[0-9](?:[0-9]|\\\\\\s*)*"
// The digits may be missing, so "1.5e" is one Number of four characters. Whole numbers take no
// exponent: "1e5" gives the Number "1", then the word "e5".
#define TV_EXPONENT "(?:[eEfF][+-]?(?:" TV_DIGITS ")?)?"

struct Rule {
  QRegularExpression re;
  Token_Class cls;
};

// The order decides, for Tavro_Tokens takes the first rule that matches: reals stand before whole
// digits, and two-character operators before their single characters. The lookahead refuses a
// point that another follows, so "1..5" gives Number "1", Operator ".." and Number "5", not the
// real "1.". The expressions are built once, at the first call.
const std::vector<Rule>& Rules() {
  static const std::vector<Rule> rules = {
      {QRegularExpression("\\$.*"), Token_Class::Comment},
      {QRegularExpression("!.*"), Token_Class::Directive},
      {QRegularExpression(TV_DIGITS "\\.(?!\\.)(?:" TV_DIGITS ")?" TV_EXPONENT),
       Token_Class::Number},
      {QRegularExpression("\\." TV_DIGITS TV_EXPONENT), Token_Class::Number},
      {QRegularExpression(TV_DIGITS), Token_Class::Number},
      {QRegularExpression(":=|\\*\\*|->|/=|<=|>=|\\.\\.|[-+*/%<>=~:|#?@.]"), Token_Class::Operator},
  };
  return rules;
}

// A quote after the first letter belongs to the word, so the one in "x'" opens no string.
const QRegularExpression& Word() {
  static const QRegularExpression word("[A-Za-z][A-Za-z0-9_'^]*");
  return word;
}

// A word in more than one list gets the class of the last list that holds it, as insert replaces
// the earlier value.
const QHash<QString, Token_Class>& Words() {
  static const QHash<QString, Token_Class> words = [] {
    QHash<QString, Token_Class> w;
    for (const char* k : tavro_words::keywords) w.insert(k, Token_Class::Keyword);
    for (const char* k : tavro_words::operator_words) w.insert(k, Token_Class::Operator_Word);
    for (const char* k : tavro_words::constants) w.insert(k, Token_Class::Constant);
    for (const char* k : tavro_words::builtins) w.insert(k, Token_Class::Builtin);
    return w;
  }();
  return words;
}

bool Is_Quiet(QChar c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == QChar(0) ||
         c == ';' || c == ',' || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' ||
         c == '}';
}

// A string from i (after its opening quote) to its quote or the line's end; *open_string
// stays the quote when a backslash ends the line.
int String_End(const QString& line, int i, int* open_string) {
  QChar quote(*open_string);
  while (i < line.size()) {
    if (line[i] == quote) {
      *open_string = 0;
      return i + 1;
    }
    // A backslash takes the next character with it, so an escaped quote does not end the string.
    if (line[i] == '\\') {
      if (i + 1 == line.size()) return i + 1;  // the string goes on on the next line
      i += 2;
      continue;
    }
    i++;
  }
  *open_string = 0;
  return i;
}

}  // namespace

std::vector<Token_Span> Tavro_Tokens(const QString& line, int* open_string, bool file_start) {
  std::vector<Token_Span> spans;
  int i = 0;
  if (*open_string) {
    // A carried string has no opening quote to skip, so it starts at 0. An empty line ends it and
    // yields a span of length 0.
    i = String_End(line, 0, open_string);
    spans.push_back({0, i, Token_Class::String});
  } else if (file_start && line.startsWith("#!")) {
    return {{0, static_cast<int>(line.size()), Token_Class::Comment}};
  }
  while (i < line.size()) {
    QChar c = line[i];
    if (Is_Quiet(c)) {
      i++;
      continue;
    }
    if (c == '"' || c == '\'') {
      *open_string = c.unicode();
      int end = String_End(line, i + 1, open_string);
      spans.push_back({i, end - i, Token_Class::String});
      i = end;
      continue;
    }
    // The match must begin exactly at i; a plain search could find a later token, and its length
    // would then be counted from the wrong place.
    auto at = [&](const QRegularExpression& re) {
      return re.match(line, i, QRegularExpression::NormalMatch,
                      QRegularExpression::AnchorAtOffsetMatchOption);
    };
    // Words are taken whole before the rules are tried, so digits or a keyword inside a longer
    // name get no span.
    if (QRegularExpressionMatch m = at(Word()); m.hasMatch()) {
      auto w = Words().constFind(m.captured());
      if (w != Words().constEnd()) spans.push_back({i, static_cast<int>(m.capturedLength()), *w});
      i += m.capturedLength();
      continue;
    }
    bool matched = false;
    for (const Rule& r : Rules()) {
      QRegularExpressionMatch m = at(r.re);
      if (!m.hasMatch()) continue;
      spans.push_back({i, static_cast<int>(m.capturedLength()), r.cls});
      i += m.capturedLength();
      matched = true;
      break;
    }
    if (!matched) spans.push_back({i++, 1, Token_Class::Error});  // a character the scanner skips
  }
  return spans;
}

namespace {

QTextCharFormat Format_Of(Token_Class cls) {
  QTextCharFormat f;
  switch (cls) {
    case Token_Class::Keyword:
      f.setForeground(QColor(0x00, 0x33, 0x99));
      f.setFontWeight(QFont::Bold);
      break;
    case Token_Class::Operator_Word: f.setForeground(QColor(0x00, 0x33, 0x99)); break;
    case Token_Class::Constant: f.setForeground(QColor(0x88, 0x00, 0x88)); break;
    case Token_Class::Builtin: f.setForeground(QColor(0x00, 0x66, 0x77)); break;
    case Token_Class::String: f.setForeground(QColor(0x00, 0x77, 0x00)); break;
    case Token_Class::Number: f.setForeground(QColor(0x99, 0x44, 0x00)); break;
    case Token_Class::Comment:
      f.setForeground(QColor(0x70, 0x70, 0x70));
      f.setFontItalic(true);
      break;
    case Token_Class::Directive: f.setForeground(QColor(0x99, 0x00, 0x44)); break;
    case Token_Class::Operator: f.setForeground(QColor(0x55, 0x55, 0x55)); break;
    case Token_Class::Error:
      f.setForeground(Qt::red);
      f.setFontUnderline(true);
      break;
    case Token_Class::Prompt:
      f.setForeground(QColor(0x80, 0x80, 0x80));
      f.setFontWeight(QFont::Bold);
      break;
  }
  return f;
}

// A block's state: the quote of a string carried over to the next input line, or 0.
class Example_Highlighter : public QSyntaxHighlighter {
 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;

 protected:
  void highlightBlock(const QString& text) override {
    // Set before the early returns, so that a line of output or a block of another language ends a
    // carried string instead of passing it on.
    setCurrentBlockState(0);
    QString lang = currentBlock().blockFormat().stringProperty(QTextFormat::BlockCodeLanguage);
    if (lang != "tavro") return;
    static const QRegularExpression prompt("^(>>? |\\? |>>?$|\\?$)");
    QRegularExpressionMatch m = prompt.match(text);
    if (!m.hasMatch()) return;  // a line that TAVRO printed
    int start = static_cast<int>(m.capturedLength());
    setFormat(0, start, Format_Of(Token_Class::Prompt));
    // The state is -1 where there is no earlier block, while the tokenizer wants 0 for no open
    // string.
    int open = std::max(previousBlockState(), 0);
    // Spans count from the text after the prompt, so start is added back: in ">> 1..5" start is 3,
    // and the ".." at 1 is coloured at 4.
    for (const Token_Span& s : Tavro_Tokens(text.mid(start), &open, false))
      setFormat(start + s.start, s.length, Format_Of(s.cls));
    // A changed state makes Qt highlight the next block again, so an edit that opens or closes a
    // carried string reaches the lines below.
    setCurrentBlockState(open);
  }
};

}  // namespace

// The document is the highlighter's parent and deletes it, so the pointer need not be kept.
void Highlight_Examples(QTextDocument* doc) { new Example_Highlighter(doc); }
