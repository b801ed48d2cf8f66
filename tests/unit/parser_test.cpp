// The grammar and the trees it builds, driven by a token feed: precedence, every
// statement form, formers, iterators, function literals, source capture, acceptance
// without lookahead, syntax-error recovery and stack overflow.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "front/ast.h"
#include "front/errors.h"
#include "front/parse.h"
#include "front/scanner.h"
#include "support.h"

extern intptr_t yylval;
int yylex();
extern flag store_source;

namespace {

// A small tokenizer standing in for the scanner: tokens with their texts and their
// places in the input, so the feed can echo the input and flush lines as it goes.
struct Tok {
  int token;
  std::string text;
  size_t start, end;
  int line;
};

int Keyword(const std::string& w) {
  static const std::pair<const char*, int> words[] = {
      {"and", 270}, {"choose", 299}, {"div", 289}, {"do", 300}, {"else", 301},
      {"elseif", 302}, {"end", 303}, {"exists", 304}, {"false", 305}, {"for", 306},
      {"forall", 307}, {"from", 308}, {"fromb", 309}, {"frome", 310}, {"func", 311},
      {"if", 312}, {"iff", 267}, {"impl", 268}, {"in", 272}, {"inter", 286}, {"less", 285},
      {"local", 313}, {"mod", 288}, {"newat", 314}, {"not", 271}, {"notin", 273},
      {"of", 315}, {"om", 316}, {"OM", 316}, {"opt", 317}, {"or", 269}, {"print", 318},
      {"printf", 319}, {"proc", 320}, {"program", 321}, {"read", 322}, {"readf", 323},
      {"return", 324}, {"subset", 274}, {"take", 297}, {"then", 325}, {"to", 298},
      {"true", 326}, {"union", 282}, {"value", 327}, {"where", 265}, {"while", 328},
      {"with", 284}, {"write", 329}, {"writeln", 330}};
  for (auto& [k, t] : words)
    if (w == k) return t;
  return 257;
}

int Operator(const std::string& s, size_t i, size_t* len) {
  static const std::pair<const char*, int> ops[] = {
      {":=", 264}, {"..", 294}, {"**", 290}, {"/=", 278}, {"<=", 276}, {">=", 280},
      {"->", 296}, {":", 266}, {"|", 266}, {"<", 275}, {">", 279}, {"=", 277}, {"+", 282},
      {"-", 283}, {"*", 286}, {"/", 287}, {"%", 291}, {"~", 295}};
  for (auto& [o, t] : ops)
    if (s.compare(i, strlen(o), o) == 0) {
      *len = strlen(o);
      return t;
    }
  *len = 1;
  return static_cast<unsigned char>(s[i]);
}

std::vector<Tok> Tokenize(const std::string& s) {
  std::vector<Tok> out;
  int line = 0;
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    size_t st = i;
    if (c == '\n') line++;
    if (isspace(static_cast<unsigned char>(c))) {
      i++;
    } else if (isalpha(static_cast<unsigned char>(c))) {
      while (i < s.size() && (isalnum(static_cast<unsigned char>(s[i])) || strchr("_'^", s[i])))
        i++;
      std::string w = s.substr(st, i - st);
      out.push_back({Keyword(w), w, st, i, line});
    } else if (isdigit(static_cast<unsigned char>(c))) {
      while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) i++;
      int t = 258;
      if (i + 1 < s.size() && s[i] == '.' && s[i + 1] != '.') {
        t = 260;
        for (i++; i < s.size() && isdigit(static_cast<unsigned char>(s[i]));) i++;
      }
      out.push_back({t, s.substr(st, i - st), st, i, line});
    } else if (c == '"') {
      size_t close = s.find('"', i + 1);
      out.push_back({259, s.substr(i + 1, close - i - 1), st, close + 1, line});
      i = close + 1;
    } else {
      size_t len;
      int t = Operator(s, i, &len);
      i += len;
      out.push_back({t, s.substr(st, len), st, i, line});
    }
  }
  return out;
}

// The feed: one token per call, echoing the input into the error ring and flushing each
// finished line as the scanner does at a newline. Past the end it ends the input unit as
// the scanner does after a clear, or fails the test when the parse should have stopped.
struct Feed {
  std::string input;
  std::vector<std::string> lines;
  std::vector<Tok> toks;
  size_t next = 0, echoed = 0;
  int line = 0, calls = 0;
  bool end_is_clear = false;
};
Feed feed;
struct Overrun {};

void Set_Line(int n) {
  std::string l = n < static_cast<int>(feed.lines.size()) ? feed.lines[n] : "";
  snprintf(catch_line, sizeof catch_line, "%s", l.c_str());
}

void Echo(size_t upto) {
  for (; feed.echoed < upto; feed.echoed++) {
    errbuff[in_err] = feed.input[feed.echoed];
    in_err = static_cast<int16_t>((in_err + 1) % Err_Ring);
    if (in_err == 0) errfull = 1;
  }
}

int Feed_Lex() {
  feed.calls++;
  if (feed.next == feed.toks.size()) {
    if (!feed.end_is_clear) throw Overrun{};
    feed.end_is_clear = false;
    mcPutString("!clear complete\n");  // what the queued line does in the scanner
    return 262;
  }
  const Tok& t = feed.toks[feed.next++];
  for (; feed.line < t.line; Set_Line(++feed.line)) Source_Flush();
  Echo(t.end);
  yylval = (t.token >= 257 && t.token <= 260) ? reinterpret_cast<intptr_t>(t.text.c_str())
                                              : t.token;
  return t.token;
}

class Parser : public ::testing::Test {
 protected:
  void SetUp() override {
    Fresh_Interpreter();
    store_source = 0;
    Lex_Hook = Feed_Lex;
  }
  void TearDown() override { Lex_Hook = yylex; }

  // Parses one input unit; returns yyparse's result.
  int Run(const std::string& text) {
    feed = Feed{};
    feed.input = text;
    feed.toks = Tokenize(text);
    for (size_t a = 0, b; a <= text.size(); a = b + 1) {
      b = text.find('\n', a);
      if (b == std::string::npos) b = text.size();
      feed.lines.push_back(text.substr(a, b - a + 1));
    }
    Set_Line(0);
    AST_Reset();
    Clear();
    return yyparse();
  }
  std::string Tree(const std::string& text) {
    EXPECT_EQ(Run(text), 0) << text;
    return AST_Dump(parsed);
  }
  // The expression of a one-expression statement.
  std::string Expr(const std::string& text) {
    EXPECT_EQ(Run(text + ";"), 0) << text;
    IPtr stmt = AST_2(parsed);
    EXPECT_EQ(AST_Kind(stmt), 293) << text;
    return AST_Dump(AST_1(stmt));
  }
};

struct Case {
  const char* input;
  const char* tree;
};

TEST_F(Parser, PrecedenceAndOperators) {
  const Case cases[] = {
      {"-2 ** 2", "(** (- - 2) 2)"},
      {"2 ** 3 ** 2", "(** 2 (** 3 2))"},
      {"not a = b", "(not - (= a b))"},
      {"not a and b", "(and (not - a) b)"},
      {"a .f b", "(apply f (( [b a]))"},
      {"a + b .f c + d", "(apply f (( [(+ c d) (+ a b)]))"},
      {"a .(g) b", "(apply g (( [b a]))"},
      {"a .f b .g c", "(apply g (( [c (apply f (( [b a]))]))"},
      {"#s + 1", "(+ (# s) 1)"},
      {"#s(1)", "(# (apply s (( [1])))"},
      {"a - b - c", "(- (- a b) c)"},
      {"a + b * c", "(+ a (* b c))"},
      {"a union b inter c", "(+ a (* b c))"},
      {"a with b less c", "(less (with a b) c)"},
      {"a or b and c", "(or a (and b c))"},
      {"a impl b impl c", "(impl (impl a b) c)"},
      {"a iff b or c", "(iff a (or b c))"},
      {"x in s and y notin t", "(and (in x s) (notin y t))"},
      {"a mod b div c / d", "(/ (div (mod a b) c) d)"},
      {"a ? b @ c", "(? a (@ b c))"},
      {"x ? 0", "(? x 0)"},
      {"@x", "(deref x)"},
      {"@(f, a, b)", "(deref f [b a])"},
      {"@(f)", "(deref f)"},
      {"+x", "(+ - x)"},
      {"f(x)(y)", "(apply (apply f (( [x])) (( [y]))"},
      {"f{x, y}", "(apply f ({ [y x]))"},
      {"f()", "(apply f (expr))"},
      {"t(i..j)", "(apply t (.. i j))"},
      {"t(i..)", "(apply t (.. i))"},
      {"t(..j)", "(apply t (.. - j))"},
      {"-f(x)", "(- - (apply f (( [x])))"},
      {"(a + b) * c", "(* (+ a b) c)"},
      {"1.5 + \"s\"", "(+ 1.5 \"s\")"},
      {"true and false or om", "(or (and (true) (false)) (om))"},
      {"newat", "(newat)"},
      {"~", "(~)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expr(c.input), c.tree) << c.input;
}

}  // namespace
