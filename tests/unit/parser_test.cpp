// SPDX-License-Identifier: GPL-3.0-or-later
// The grammar and the trees it builds, driven by a token feed: precedence, every
// statement form, formers, iterators, function literals, source capture, acceptance
// without lookahead, syntax-error recovery and stack overflow.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/switches.h"
#include "front/ast.h"
#include "front/parse.h"
#include "front/scanner.h"
#include "front/tokens.h"
#include "support.h"

namespace {

// A small tokenizer standing in for the scanner: tokens with their texts and their
// places in the input, so the feed can echo the input and flush lines as it goes.
struct Tok {
  // Keyword, Operator or the scan itself sets this number. A word outside the keyword table gives
  // 257, digits give 258 or 260 and a quoted string gives 259. A character no table knows gives
  // its own character code.
  int token;
  std::string text;
  // Byte offsets into the input, with end exclusive. For a string they take in both quotes,
  // although text holds neither.
  size_t start, end;
  int line;
};

// A linear search by exact, case-sensitive comparison: "om" and "OM" are two entries with the same
// number, while "End" matches nothing and comes back as the plain word 257.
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

// The first entry that matches at i wins, so a two-character operator must stand before its own
// first character: with "<" ahead of "<=", the input "<=" would split into 275 and 277. Several
// spellings share a number, such as "|" with ":", "+" with "union" and "*" with "inter", which is
// why their expected trees are the same.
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
  // The cast keeps a byte above 127 from turning into a negative token number.
  return static_cast<unsigned char>(s[i]);
}

std::vector<Tok> Tokenize(const std::string& s) {
  std::vector<Tok> out;
  int line = 0;
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    size_t st = i;
    // Counted when the newline itself is reached, so the tokens after it belong to the next line.
    // The whitespace branch then steps over it.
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
      // A dot starts a fraction when one more character follows and it is not a second dot. "1.5"
      // becomes one real, while "1..10" stays the integer 1, the range operator and the integer
      // 10.
      if (i + 1 < s.size() && s[i] == '.' && s[i + 1] != '.') {
        t = 260;
        for (i++; i < s.size() && isdigit(static_cast<unsigned char>(s[i]));) i++;
      }
      out.push_back({t, s.substr(st, i - st), st, i, line});
    } else if (s.compare(i, 6, "!clear") == 0) {
      i += 6;
      out.push_back({262, "!clear", st, i, line});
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
  // The index of the next token to hand out, and the number of input characters already copied to
  // the error ring.
  size_t next = 0, echoed = 0;
  int line = 0, calls = 0;
  bool end_is_clear = false;
};
Feed feed;
struct Overrun {};

// Makes line n the current one in both places that hold it. A number past the last line gives an
// empty text instead of reading outside the vector.
void Set_Line(int n) {
  std::string l = n < static_cast<int>(feed.lines.size()) ? feed.lines[n] : "";
  snprintf(scanner.catch_line, sizeof scanner.catch_line, "%s", l.c_str());
  Set_Line_Text(l.c_str());
}

// Copies just what has not been echoed yet, so blanks between tokens go along with the token after
// them. When the write position wraps to 0, errfull records that the whole ring holds text.
void Echo(size_t upto) {
  for (; feed.echoed < upto; feed.echoed++) {
    scanner.errbuff[scanner.in_err] = feed.input[feed.echoed];
    scanner.in_err = static_cast<int16_t>((scanner.in_err + 1) % Err_Ring);
    if (scanner.in_err == 0) scanner.errfull = 1;
  }
}

int Feed_Lex() {
  feed.calls++;
  // With the tokens used up, a list ending in a clear throws Recovery. Otherwise Overrun is
  // thrown, or one clear is appended and delivered below like an ordinary token. The call after
  // that finds this clear at the end and throws Recovery, so skipping to a clear cannot go on for
  // ever.
  if (feed.next == feed.toks.size()) {
    // After a CLEAR the scanner abandons the input (its LastClear flag).
    if (feed.next > 0 && feed.toks.back().token == 262) throw Recovery{};
    if (!feed.end_is_clear) throw Overrun{};
    mcPutString("!clear complete\n");  // what the queued line does in the scanner
    feed.toks.push_back({262, "!clear", feed.input.size(), feed.input.size(), feed.line});
  }
  const Tok& t = feed.toks[feed.next++];
  for (; feed.line < t.line; Set_Line(++feed.line)) Source_Flush();
  Echo(t.end);
  // Names, numbers and strings pass a pointer to text that stays owned by feed.toks. Other tokens
  // pass their own number.
  scanner.yylval = (t.token >= 257 && t.token <= 260) ? reinterpret_cast<intptr_t>(t.text.c_str())
                                              : t.token;
  return t.token;
}

// Runs yyparse on Feed_Lex instead of the scanner. Source capture is off by default, so marks
// print without text, and the tests that need it switch it on. The hook and the switch are globals
// that outlive a test, hence the restoring in TearDown.
class Parser : public ::testing::Test {
 protected:
  void SetUp() override {
    Fresh_Interpreter();
    switches.store_source = 0;
    parser.Lex_Hook = Feed_Lex;
  }
  void TearDown() override {
    parser.Lex_Hook = yylex;
    switches.store_source = 1;
  }

  // Parses one input unit; returns yyparse's result.
  int Run(const std::string& text, bool end_is_clear = false) {
    // The whole feed must be in place before yyparse starts, because the hook takes its tokens and
    // lines from this global.
    feed = Feed{};
    feed.end_is_clear = end_is_clear;
    feed.input = text;
    feed.toks = Tokenize(text);
    // Each line keeps its newline, and a text ending in one gets a last empty line: "a;\n" gives
    // "a;\n" and "". The <= lets an empty text still produce one line.
    for (size_t a = 0, b; a <= text.size(); a = b + 1) {
      b = text.find('\n', a);
      if (b == std::string::npos) b = text.size();
      feed.lines.push_back(text.substr(a, b - a + 1));
    }
    // Feed_Lex sets a line only when the line number grows, so the first has to be set here.
    Set_Line(0);
    AST_Reset();
    Clear();
    return yyparse();
  }
  std::string Tree(const std::string& text) {
    EXPECT_EQ(Run(text), 0) << text;
    return AST_Dump(parser.parsed);
  }
  // The expression of a one-expression statement.
  std::string Expr(const std::string& text) {
    EXPECT_EQ(Run(text + ";"), 0) << text;
    // A parsed statement is a mark whose second part is the statement itself. For "a;" the tree is
    // (mark (expr a)), and the first part of the expr node is the expression returned.
    IPtr stmt = AST_2(parser.parsed);
    EXPECT_EQ(AST_Kind(stmt), 293) << text;
    return AST_Dump(AST_1(stmt));
  }
};

struct Case {
  const char* input;
  // The expected dump, except in the syntax-error table, where it holds the input echoed up to the
  // offending token.
  const char* tree;
};

// In the dumps a "-" stands for an absent part, and argument lists run backwards: a .f b gives [b
// a]. Unary minus binds tighter than **, so -2 ** 2 squares -2. Powers group to the right,
// differences to the left, and .f takes whole sums as its operands.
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

// Lists of printed or read items are reversed, so with formats the format comes before its item:
// "readf a : 5, b" gives [(om) b 5 a], where (om) fills in for a missing format. A writeln adds
// "\n" as one more item. Statements and declared names keep their source order.
TEST_F(Parser, StatementForms) {
  const Case cases[] = {
      {"x := 1;", "(mark (:= x 1))"},
      {"return;", "(mark (return))"},
      {"return x;", "(mark (return x))"},
      {"read a, b;", "(mark (read [b a]))"},
      {"read a from f;", "(mark (read [a] f))"},
      {"readf a : 5, b from f;", "(mark (readf [(om) b 5 a] f))"},
      {"print a, b;", "(mark (print [b a]))"},
      {"print a to f;", "(mark (print [a] f))"},
      {"printf x : 10;", "(mark (printf [10 x]))"},
      {"write x, y;", "(mark (printf [(om) y (om) x]))"},
      {"writeln x;", "(mark (printf [(om) \"\\n\" (om) x]))"},
      {"writeln;", "(mark (printf [(om) \"\\n\"]))"},
      {"writeln to f;", "(mark (printf [(om) \"\\n\"] f))"},
      {"take x from s;", "(mark (from x s))"},
      {"take x fromb s;", "(mark (fromb x s))"},
      {"take x frome s;", "(mark (frome x s))"},
      {"f(x) := y;", "(mark (:= (apply f (( [x])) y))"},
      {"for x in s do print x; end;", "(mark (for (iter [(in x s)]) [(mark (print [x]))]))"},
      {"for x in s | x > 0 do y := x end for;",
       "(mark (for (iter [(in x s)] (> x 0)) [(mark (:= y x))]))"},
      {"while x < 3 do x := x + 1; y; end while;",
       "(mark (while (< x 3) [(mark (:= x (+ x 1))) (mark (expr y))]))"},
      {"if a then b; end;", "(mark (expr (if [a (mark (expr b))] [-])))"},
      {"if a then b elseif c then d elseif e then f else g end if;",
       "(mark (expr (if [a (mark (expr b))] [(elseif [c (mark (expr d))] (elseif [e (mark "
       "(expr f))])) (mark (expr g))])))"},
      {"x := if a then 1 else 2 end;",
       "(mark (:= x (if [a (mark (expr 1))] [- (mark (expr 2))])))"},
      {"program p; local a, b; value c; x := 1; end program;",
       "(program (local [a b] (value [c])) [(mark (:= x 1))])"},
      {"program p; x; y; end;", "(program - [(mark (expr x)) (mark (expr y))])"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tree(c.input), c.tree) << c.input;
}

// Elements are listed backwards, but iterators keep their source order. A name without its own
// domain takes the next one, so "x, y in s" becomes two iterators over s. A where clause covers
// the whole quantifier before it, and %+ s * 2 reduces s before multiplying.
TEST_F(Parser, FormersIteratorsQuantifiersWhere) {
  const Case cases[] = {
      {"{}", "({)"},
      {"[1, 2, 3]", "([ [3 2 1])"},
      {"[1 .. 10]", "([ (.. [1] 10))"},
      {"[1, 2 .. 10]", "([ (.. [2 1] 10))"},
      {"{x : x in s | x > 0}", "({ (: x (iter [(in x s)] (> x 0))))"},
      {"{x | x in s : x > 0}", "({ (: x (iter [(in x s)] (> x 0))))"},
      {"{[x, y] : x in s, y in t}", "({ (: ([ [y x]) (iter [(in x s) (in y t)])))"},
      {"{x : x, y in s}", "({ (: x (iter [(in x s) (in y s)])))"},
      {"{y : y = f(x)}", "({ (: y (iter [(iter= y (apply f (( [x])))])))"},
      {"{x : [x, ~] in s}", "({ (: x (iter [(in ([ [(~) x]) s)])))"},
      {"exists x in s | x > 0", "(exists [(in x s)] (> x 0))"},
      {"forall x in s, y in t : x < y or y = 0",
       "(forall [(in x s) (in y t)] (or (< x y) (= y 0)))"},
      {"choose x in s : p(x)", "(choose [(in x s)] (apply p (( [x])))"},
      {"a and exists x in s : x", "(and a (exists [(in x s)] x))"},
      {"exists x in s : x where x := 1 end", "(where (exists [(in x s)] x) [(:= x 1)])"},
      {"x + y where x := 1; y := 2; end", "(where (+ x y) [(:= x 1) (:= y 2)])"},
      {"f(1) where f(2) := 3 end", "(where (apply f (( [1])) [(apply (apply f (( [2])) 3)])"},
      {"z where [a, b] := t; end", "(where z [(:= ([ [b a]) t)])"},
      {"%+ s", "(% (+) [- . s])"},
      {"0 %+ s", "(% (+) [0 . s])"},
      {"%max s", "(% max [- . s])"},
      {"%.max s", "(% max [- . s])"},
      {"%(f) s", "(% (( f) [- . s])"},
      {"a %.(g) s", "(% (( g) [a . s])"},
      {"%+ s * 2", "(* (% (+) [- . s]) 2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expr(c.input), c.tree) << c.input;
}

// The "<- ->" in a mark encloses the captured source lines, empty here because capture is off. In
// the nested case the inner function has no such part, since the lines go to the outermost
// function. Optional parameters follow the bracketed required ones, as in [[a b] c].
TEST_F(Parser, FunctionLiterals) {
  const Case cases[] = {
      {"func(x); return x; end", "(func (mark <- -> [[x]]) [- (mark -) (mark (return x))])"},
      {"proc(a, b opt c); local t; t := a; end proc",
       "(proc (mark <- -> [[a b] c]) [(local [t]) (mark -) (mark (:= t a))])"},
      {"func(); return 1; end func", "(func (mark <- -> [-]) [- (mark -) (mark (return 1))])"},
      {":x -> x + 1:", "(func (mark <- -> [[x]]) [- (mark -) (return (+ x 1))])"},
      {"|x, y -> x|", "(func (mark <- -> [[x y]]) [- (mark -) (return x)])"},
      {"func(); return func(y); return y; end; end",
       "(func (mark <- -> [-]) [- (mark -) (mark (return (func (mark [[y]]) [- (mark -) "
       "(mark (return y))])))])"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Expr(c.input), c.tree) << c.input;
    EXPECT_EQ(parser.func_level, 0) << c.input;
    EXPECT_EQ(parser.Func_List, Nil) << c.input;
  }
  // None of these inputs may print a message, in contrast to the mismatched end below.
  EXPECT_EQ(Captured(), "");
}

TEST_F(Parser, MismatchedEndIsReportedAndTheFunctionStillBuilt) {
  EXPECT_EQ(Expr("func(x); return x; end proc"),
            "(func (mark <- -> [[x]]) [- (mark -) (mark (return x))])");
  EXPECT_EQ(Captured(), "\n!Syntax: Mis-matched 'end'\n");
}

// The parser stops at the final ";": the token after it stays with the scanner.
TEST_F(Parser, AcceptsWithoutReadingPastTheFinalSemicolon) {
  const char* inputs[] = {
      "x := 1; y",
      "x; y",
      "if a then b end; y",
      "f := func(x); return x; end; y",
      "g := :x -> x:; y",
      "program p; x; end; y",
      "program p; x; end program; y",
      "for x in s do x; end for; y",
  };
  for (const char* in : inputs) {
    EXPECT_EQ(Run(in), 0) << in;
    // "x := 1; y" has five tokens and may take four calls. A parser that looked ahead after the
    // semicolon would make the fifth and swallow the start of the next statement.
    EXPECT_EQ(feed.calls, static_cast<int>(feed.toks.size()) - 1) << in;
    EXPECT_EQ(feed.toks[feed.next].text, "y") << in;
  }
}

// Each mark gets the text of the line being read when it was made; an outermost function
// gets all its lines, the line of its "end" included, after a first element Nil.
TEST_F(Parser, SourceCapture) {
  switches.store_source = 1;
  const Case cases[] = {
      {"f := func(x);\n  return x;\nend;",
       "(mark \"f := func(x);\\n\" (:= f (func (mark <- \"f := func(x);\\n\" \"  return "
       "x;\\n\" \"end;\"> [[x]]) [- (mark \"f := func(x);\\n\" -) (mark \"  return x;\\n\" "
       "(return x))])))"},
      {"if a then\n b;\nend;",
       "(mark \"if a then\\n\" (expr (if [a (mark \"if a then\\n\" (expr b))] [-])))"},
      {"x := 1;\ny := 2;", "(mark \"x := 1;\\n\" (:= x 1))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.input), 0);
    // The feed flushes a line when a token of a later line arrives. The last line, such as "end;",
    // has no later token and would be missing from the captured text without this call.
    Source_Flush();  // as the driver does after the parse
    EXPECT_EQ(AST_Dump(parser.parsed), c.tree) << c.input;
  }
  // Without the source switch the marks carry Nil and the function's lines are Nil.
  switches.store_source = 0;
  EXPECT_EQ(Tree("f := |x -> x|;"),
            "(mark (:= f (func (mark <- -> [[x]]) [- (mark -) (return x)])))");
}

// A statement after the first line of an input unit that spans lines.
TEST_F(Parser, MarkOfALaterStatementGetsItsOwnLine) {
  switches.store_source = 1;
  // The expected tree gives x := 1 the text of the "while" line, because its mark is made before
  // the token x is read. By the second statement the parser has already moved to the line of y.
  EXPECT_EQ(Run("while a do\n  x := 1;\n  y := 2;\nend;"), 0);
  Source_Flush();
  EXPECT_EQ(AST_Dump(parser.parsed),
            "(mark \"while a do\\n\" (while a [(mark \"while a do\\n\" (:= x 1)) (mark \"  y "
            ":= 2;\\n\" (:= y 2))]))");
}

// Every node is reachable from Live_AST while the parse runs, and so are the captured
// lines: a collection at every allocation loses nothing.
TEST_F(Parser, TreesSurviveACollectionAtEveryAllocation) {
  switches.store_source = 1;
  // Switched on just before the parse, so that a node or line not reachable at the moment of an
  // allocation would be lost and show up in the dump.
  store.gc_stress = 1;
  EXPECT_EQ(Run("f := func(x, y);\n  return {a : a in x, b in y | a > b};\nend;"), 0);
  Source_Flush();
  store.gc_stress = 0;
  // One more collection after the parse, so the dump and the store check work on what is still
  // reachable then.
  GC(0);
  EXPECT_EQ(AST_Dump(parser.parsed),
            "(mark \"f := func(x, y);\\n\" (:= f (func (mark <- \"f := func(x, y);\\n\" \"  "
            "return {a : a in x, b in y | a > b};\\n\" \"end;\"> [[x y]]) [- (mark \"f := "
            "func(x, y);\\n\" -) (mark \"  return {a : a in x, b in y | a > b};\\n\" (return ({ "
            "(: a (iter [(in a x) (in b y)] (> a b))))))])))");
  const char* why = nullptr;
  EXPECT_TRUE(Verify_Store(&why)) << why;
}

// Spreading x, y in e gives each iterator its own copy of e.
TEST_F(Parser, SpreadCopiesTheDomain) {
  EXPECT_EQ(Run("{x : x, y in f(s)};"), 0);
  // From the inside out: the mark's statement, the set former, its ":" node, the iter node and the
  // iterator list. In that list AST_1 is the element and AST_2 the rest.
  IPtr iters = AST_1(AST_2(AST_1(AST_1(AST_2(parser.parsed)))));
  IPtr first = AST_1(iters), second = AST_1(AST_2(iters));
  EXPECT_EQ(AST_Dump(first), "(in x (apply f (( [s])))");
  EXPECT_EQ(AST_Dump(second), "(in y (apply f (( [s])))");
  EXPECT_NE(AST_2(first), AST_2(second));
  // Even the leaf f differs between the two, so the copy goes down to the leaves and is not just a
  // new top node.
  EXPECT_NE(AST_1(AST_2(first)), AST_1(AST_2(second)));
}

// A statement inside a copied domain: the copy's mark receives the same source line.
TEST_F(Parser, SpreadCopiesPendingMarks) {
  switches.store_source = 1;
  const std::string line = "{x : x, y in [if a then b; end]};";
  EXPECT_EQ(Run(line), 0);
  // The input is one line, so the feed makes no flush during the parse and both marks wait for
  // this one. A copied mark that it did not reach would print without its text.
  Source_Flush();
  IPtr iters = AST_1(AST_2(AST_1(AST_1(AST_2(parser.parsed)))));
  const std::string domain =
      " ([ [(if [a (mark \"" + line + "\" (expr b))] [-])]))";
  EXPECT_EQ(AST_Dump(AST_1(iters)), "(in x" + domain);
  EXPECT_EQ(AST_Dump(AST_1(AST_2(iters))), "(in y" + domain);
}

const char Clear_Echo_Head[] = "\n!Syntax error - clearing input from:\n";

TEST_F(Parser, SyntaxErrorClearsTheInput) {
  const Case cases[] = {
      {"x := ;", "x := ;"},
      {"x := ) y z;", "x := )"},  // the tokens after the error are discarded quietly
      {"a < b < c;", "a < b <"},
      {"%iff s;", "%iff"},
      {"a ? b ? c;", "a ? b ?"},
      {"print;", "print;"},
      {"if a then end;", "if a then end"},
      {"[1 .. ];", "[1 .. ]"},
  };
  for (const Case& c : cases) {
    Capture_Output();
    // The queue and its flag are cleared for each row, so that what is checked below was put there
    // by this row's error.
    source.StringToBeExecuted[0] = 0;
    source.new_data = 0;
    // With true the feed supplies a clear once the rest of the input is discarded. Without it,
    // running out of tokens would throw Overrun instead of Recovery.
    EXPECT_THROW(Run(c.input, true), Recovery) << c.input;
    EXPECT_EQ(Captured(), std::string(Clear_Echo_Head) + c.tree + "\n\n!clear\n!clear complete\n")
        << c.input;
    EXPECT_STREQ(source.StringToBeExecuted, "!clear\n");
    EXPECT_EQ(source.new_data, 1);
  }
}

// The user's own clear is the token that ends the recovery; nothing more is queued.
TEST_F(Parser, ClearTypedByTheUser) {
  source.StringToBeExecuted[0] = 0;
  source.new_data = 0;
  // The clear is itself the token that does not fit the grammar. "!clear complete" is absent from
  // the output because the feed prints it only for a clear it adds itself.
  EXPECT_THROW(Run("x := !clear"), Recovery);
  EXPECT_EQ(Captured(), std::string(Clear_Echo_Head) + "x := !clear\n\n!clear\n");
  EXPECT_STREQ(source.StringToBeExecuted, "");
  EXPECT_EQ(source.new_data, 0);
}

// Nesting deeper than the parser's fixed stack gives up cleanly, and the next parse works.
TEST_F(Parser, StackOverflowGivesUp) {
  std::string deep = std::string(200, '(') + "1" + std::string(200, ')') + ";";
  EXPECT_EQ(Run(deep), 1);
  EXPECT_EQ(Captured(), "\n!Syntax: Parser stack overflow\n");
  // Fewer calls than opening parentheses means the parser gave up on the way in, before reaching
  // the 1. Sixty levels still fit, as the next parse shows.
  EXPECT_LT(feed.calls, 200);
  EXPECT_EQ(Tree(std::string(60, '(') + "1" + std::string(60, ')') + ";"), "(mark (expr 1))");
}

// An input unit abandoned inside a function literal leaves nothing for the next parse.
TEST_F(Parser, AbandonedParseLeavesNoState) {
  // The input ends inside the second function, so Overrun leaves yyparse with two function levels
  // open.
  EXPECT_THROW(Run("f := func(x); return func(y); return"), Overrun);
  EXPECT_EQ(parser.func_level, 2);
  // The "<- ->" belongs to an outermost function. It would be missing if the level had stayed at
  // 2.
  EXPECT_EQ(Tree("g := :x -> x:;"),
            "(mark (:= g (func (mark <- -> [[x]]) [- (mark -) (return x)])))");
  EXPECT_EQ(parser.Func_List, Nil);
}

// With the scanner itself: the console lines are read as the parser asks for tokens.
class Parser_And_Scanner : public ::testing::Test {
 protected:
  void SetUp() override {
    Fresh_Scanner();
    switches.store_source = 1;
  }
  // Follows the order of Run without a feed: the tree is reset before the parse, and the last line
  // is flushed after it.
  int Parse() {
    AST_Reset();
    Clear();
    int r = yyparse();
    Source_Flush();
    return r;
  }
};

TEST_F(Parser_And_Scanner, TwoStatementsOnALineAreTwoInputUnits) {
  Feed_Lines({"x := 1; y := 2;\n"});
  ASSERT_EQ(Parse(), 0);
  EXPECT_EQ(AST_Dump(parser.parsed), "(mark \"x := 1; y := 2;\\n\" (:= x 1))");
  // The first parse stopped at its semicolon, so this one continues in the same line, and its mark
  // carries the full line again.
  ASSERT_EQ(Parse(), 0);  // the rest of the line is still there
  EXPECT_EQ(AST_Dump(parser.parsed), "(mark \"x := 1; y := 2;\\n\" (:= y 2))");
}

TEST_F(Parser_And_Scanner, FunctionSourceIsItsLines) {
  Feed_Lines({"f := func(x);\n", "  return x; $ the value\n", "end;\n"});
  ASSERT_EQ(Parse(), 0);
  // Leads from the outer mark to the assignment, its right side, the function's own mark and that
  // mark's list of lines. The first element of the list is Nil and is skipped below.
  IPtr src = AST_1(AST_1(AST_2(AST_2(parser.parsed))));
  std::string text;
  for (IPtr l = src; l != Nil; l = B(l)->list.next)
    if (B(l)->list.info != Nil) text += Str_Val(B(l)->list.info);
  // The "$" comment is kept, so the lines are captured as typed and not rebuilt from tokens.
  EXPECT_EQ(text, "f := func(x);\n  return x; $ the value\nend;\n");
}

TEST_F(Parser_And_Scanner, SyntaxErrorEndsWithClearComplete) {
  Feed_Lines({"x := 1 +\n", " ; y := 3;\n", "z;\n"});
  EXPECT_THROW(Parse(), Recovery);
  // The echo runs across the line break up to the ";" that failed, while "y := 3;" on the same
  // line is dropped without being shown.
  EXPECT_EQ(Captured(), std::string(Clear_Echo_Head) +
                            "x := 1 +\n ;\n\n!clear\n!clear complete\n");
  ASSERT_EQ(Parse(), 0);  // the rest of the bad line is gone
  EXPECT_EQ(AST_Dump(parser.parsed), "(mark \"z;\\n\" (expr z))");
}

}  // namespace
