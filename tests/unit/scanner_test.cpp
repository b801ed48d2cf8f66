// SPDX-License-Identifier: GPL-3.0-or-later
// The token recogniser: every token, numbers, strings, identifiers, comments and
// directives at the top level, the lookahead after ";", data files and include files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "common/license.h"
#include "common/switches.h"
#include "data/symbol.h"
#include "front/scanner.h"
#include "front/tokens.h"
#include "support.h"
#include "vm/mc_io.h"

namespace {

// Feeds the scanner lines held in memory, or temporary files, and checks token numbers, texts,
// messages and the state left behind. Scan calls yylex until Program_Exit marks the end of the
// input and collects a Tok for each token; tests that stop midway or expect a Recovery call yylex
// themselves. Run_Bang hands a directive straight to Bang. The scanner, source and switches are
// global, so Fresh_Scanner runs before each test, and again in row loops whose rows start from a
// clean state.
struct Tok {
  int token;
  std::string text;  // yytext for identifiers, numbers and strings
  bool operator==(const Tok& o) const { return token == o.token && text == o.text; }
};

std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << "{" << t.token << ", \"" << t.text << "\"}";
}

// Identifiers, integers, strings and floats hold the consecutive numbers 257 to 260, so one range
// test covers the kinds whose yytext is compared.
bool Has_Text(int t) { return t >= TK_ID && t <= TK_FLOAT; }

// The tokens of the given lines, up to the end of the input.
std::vector<Tok> Scan(const std::vector<std::string>& lines) {
  Feed_Lines(lines);
  std::vector<Tok> out;
  // The end of the input arrives as a Program_Exit, which ends the loop normally. A Recovery is
  // not caught here and fails the calling test.
  try {
    for (int i = 0; i < 100; i++) {
      int t = yylex();
      // The text is copied at once, since the next yylex may write over yytext. Other tokens get
      // an empty text, so a row needs only their number.
      out.push_back({t, Has_Text(t) ? scanner.yytext : ""});
    }
  } catch (const Program_Exit&) {
  }
  return out;
}

class Scanner : public ::testing::Test {
 protected:
  void SetUp() override { Fresh_Scanner(); }
};

TEST_F(Scanner, EveryTokenHasItsNumber) {
  struct Row {
    const char* text;
    int token;
    bool value_is_token;  // yylval is the token number
  } rows[] = {
      {"abc", 257, false}, {"12", 258, false},   {"\"s\"", 259, false}, {"1.5", 260, false},
      {":=", 264, false},  {":", 266, false},    {"|", 266, false},     {"<", 275, true},
      {"<=", 276, true},   {"=", 277, true},     {"/=", 278, true},     {">", 279, true},
      {">=", 280, true},   {"+", 282, true},     {"-", 283, true},      {"*", 286, true},
      {"/", 287, true},    {"**", 290, true},    {"%", 291, false},     {"..", 294, false},
      {"~", 295, false},   {"->", 296, false},   {";", ';', false},     {",", ',', false},
      {"(", '(', false},   {")", ')', false},    {"[", '[', false},     {"]", ']', false},
      {"{", '{', false},   {"}", '}', false},    {"#", '#', false},     {"?", '?', false},
      {"@", '@', false},   {".", '.', false},    {"union", 282, true},  {"inter", 286, true},
      {"where", 265, true}, {"iff", 267, true},  {"om", 316, true},     {"OM", 316, true},
  };
  for (const Row& r : rows) {
    Fresh_Scanner();
    // -7 is no token number, so a yylval still holding it shows that yylex left it alone, as with
    // ";" or ":=". Tokens with text leave the address of yytext there instead.
    scanner.yylval = -7;
    auto toks = Scan({std::string(r.text) + "\n"});
    ASSERT_EQ(toks.size(), 1u) << r.text;
    EXPECT_EQ(toks[0].token, r.token) << r.text;
    if (r.value_is_token) EXPECT_EQ(scanner.yylval, r.token) << r.text;
    else if (Has_Text(r.token)) EXPECT_EQ(scanner.yylval, reinterpret_cast<intptr_t>(scanner.yytext)) << r.text;
    else EXPECT_EQ(scanner.yylval, -7) << r.text;
  }
}

// An include level given back leaves the line number and the file as they were.
TEST_F(Scanner, IncludeNotReadGivesBackItsLevel) {
  scanner.line_num = 7;
  FILE* before = scanner.yyin;
  Push_Include(nullptr, "none.tvr");
  Set_Include_File(nullptr);
  EXPECT_EQ(scanner.line_num, 0);  // no line of it filled yet
  Pop_Include();
  EXPECT_EQ(scanner.line_num, 7);
  EXPECT_EQ(scanner.yyin, before);
  EXPECT_EQ(scanner.top, 0);
}

// A point decides the kind of number: "1..5" is 1, ".." and 5, "1." is a float, and "2e5" is the
// integer 2 followed by the identifier e5. The exponent letters E and f come out as e. A backslash
// at the line end joins "123" and "456" across the leading blanks. In strings, \101 is octal for A
// and \q gives a double quote, while a doubled single quote ends one string and begins another.
TEST_F(Scanner, NumbersStringsAndIdentifiers) {
  struct Row {
    std::vector<std::string> lines;
    std::vector<Tok> tokens;
  } rows[] = {
      {{"1..5\n"}, {{258, "1"}, {294, ""}, {258, "5"}}},
      {{"1.5 .5\n"}, {{260, "1.5"}, {260, ".5"}}},
      {{"1. x\n"}, {{260, "1."}, {257, "x"}}},
      {{"2e5\n"}, {{258, "2"}, {257, "e5"}}},
      {{"2.0e5 2.0E+5 3.5f-2\n"}, {{260, "2.0e5"}, {260, "2.0e+5"}, {260, "3.5e-2"}}},
      {{"123\\\n", "  456\n"}, {{258, "123456"}}},
      {{"'It''s'\n"}, {{259, "It"}, {259, "s"}}},
      {{"\"a'b\"\n"}, {{259, "a'b"}}},
      {{"\"t\\tq\\qo\\101\\z\\\\\"\n"}, {{259, "t\tq\"oAz\\"}}},
      {{"x' f^ a_1\n"}, {{257, "x'"}, {257, "f^"}, {257, "a_1"}}},
      {{"x:y|z\n"}, {{257, "x"}, {266, ""}, {257, "y"}, {266, ""}, {257, "z"}}},
      {{"a.b f(x):=[1]\n"},
       {{257, "a"}, {'.', ""}, {257, "b"}, {257, "f"}, {'(', ""}, {257, "x"}, {')', ""},
        {264, ""}, {'[', ""}, {258, "1"}, {']', ""}}},
      {{"If printx Om\n"}, {{257, "If"}, {257, "printx"}, {257, "Om"}}},
      {{"x :=\n", "$ a comment inside a statement\n", "1;\n"},
       {{257, "x"}, {264, ""}, {258, "1"}, {';', ""}}},
      {{"x := !stack on\n", "1;\n"}, {{257, "x"}, {264, ""}, {258, "1"}, {';', ""}}},
  };
  for (const Row& r : rows) {
    Fresh_Scanner();
    std::vector<Tok> got = Scan(r.lines);
    EXPECT_EQ(got, r.tokens) << r.lines[0];
    EXPECT_EQ(Captured(), "\n") << r.lines[0];  // only the newline at the end of input
  }
}

// Each row still yields one token. A float with an empty exponent gets a 0, so "2.0e" becomes
// "2.0e0"; an unclosed string ends at the newline; \400 is 256, past the largest byte, and leaves
// no text; a skipped character does not end the scan, so 7 follows.
TEST_F(Scanner, WarningsGoOnScanning) {
  struct Row {
    const char* line;
    Tok token;
    const char* message;
  } rows[] = {
      {"2.0e\n", {260, "2.0e0"}, "\n!Syntax: Badly formed float\n"},
      {"\"ab\n", {259, "ab"}, "\n!Syntax: Embedded newline in string\n"},
      {"\"\\0x\"\n", {259, "x"}, "\n!Syntax: bad octal char\n"},
      {"\"\\400\"\n", {259, ""}, "\n!Syntax: bad octal char\n"},
      {"`7\n", {258, "7"}, "char '`(0x60)' skipped\n"},
  };
  for (const Row& r : rows) {
    Fresh_Scanner();
    auto toks = Scan({r.line});
    ASSERT_EQ(toks.size(), 1u) << r.line;
    EXPECT_EQ(toks[0], r.token) << r.line;
    EXPECT_EQ(Captured(), std::string(r.message) + "\n") << r.line;
  }
}

// The first 399 characters are dropped with one warning and the token starts again with what
// follows, so 450 letters leave 51.
TEST_F(Scanner, TooLongTokenRestarts) {
  std::string id(450, 'a');
  auto toks = Scan({id + "\n"});
  ASSERT_EQ(toks.size(), 1u);
  EXPECT_EQ(toks[0], (Tok{257, std::string(450 - 399, 'a')}));
  EXPECT_EQ(Captured(), "\n!Syntax: Token too long\n\n");
}

TEST_F(Scanner, NothingIsReadAfterTheSemicolon) {
  Feed_Lines({"x; y\n", "never read\n"});
  EXPECT_EQ(yylex(), TK_ID);
  EXPECT_EQ(yylex(), ';');
  EXPECT_EQ(scanner.last_read, 0);
  EXPECT_STREQ(scanner.catch_line + scanner.c_next, " y\n");
  EXPECT_EQ(Pending_Lines().size(), 1u);
  EXPECT_EQ(source.StatementCount, 1);
}

// With no statement begun, such a line makes yylex throw Recovery instead of returning a token. A
// comment or directive inside a statement is skipped, as the rows starting with "x :=" above show.
TEST_F(Scanner, CommentOrDirectiveAloneAbandonsTheInput) {
  struct Row {
    const char* line;
    const char* output;
  } rows[] = {
      {"$ only a comment\n", ""},
      {"!echo\n", "!value is off\n"},
      {"  !foo bar\n", "Unknown compiler directive \"!foo bar\" ignored\n"},
  };
  for (const Row& r : rows) {
    Fresh_Scanner();
    Feed_Lines({r.line});
    EXPECT_THROW(yylex(), Recovery) << r.line;
    EXPECT_EQ(Captured(), r.output) << r.line;
    EXPECT_EQ(source.StatementCount, 1) << r.line;
    EXPECT_EQ(source.inside, 0);
  }
}

// Inside a statement !clear takes two calls: the first returns TK_CLEAR with source.inside already
// 0, the second throws Recovery and resets LastClear.
TEST_F(Scanner, ClearReturnsItsTokenThenAbandons) {
  Feed_Lines({"x := !clear\n", "y\n"});
  EXPECT_EQ(yylex(), TK_ID);
  EXPECT_EQ(yylex(), TK_ASSIGN);
  EXPECT_EQ(yylex(), TK_CLEAR);
  EXPECT_EQ(source.inside, 0);
  EXPECT_THROW(yylex(), Recovery);
  EXPECT_EQ(scanner.LastClear, 0);
  EXPECT_EQ(Captured(), "!clear complete\n");
}

TEST_F(Scanner, ExhaustedDataFileReadsAsOm) {
  FILE* f = tmpfile();
  fputs("5", f);
  rewind(f);
  Feed_Lines({"rest\n"});
  fpush(f, 0);
  source.reading = 1;
  EXPECT_EQ(yylex(), TK_INTEGER);
  EXPECT_STREQ(scanner.yytext, "5");
  // The end of the file yields om and then ";", so a read past the last value still forms a whole
  // statement.
  EXPECT_EQ(yylex(), TK_OM);
  EXPECT_EQ(yylex(), ';');
  EXPECT_EQ(scanner.geof, 1);
  Pop_Data_Files();
  source.reading = 0;
  fclose(f);
  EXPECT_EQ(scanner.geof, 0);
  EXPECT_EQ(scanner.top, 0);
  EXPECT_EQ(yylex(), TK_ID);
  EXPECT_STREQ(scanner.yytext, "rest");
}

TEST_F(Scanner, IncludeFileEndsAndReturnsToTheConsole) {
  FILE* f = tmpfile();
  fputs("1;\n2;\n", f);
  rewind(f);
  source.Including = source.DelayAfterIncluding = 1;
  Push_Include(f, "lib.tvr");
  scanner.line_num = 1;
  std::vector<int> got;
  for (int i = 0; i < 4; i++) got.push_back(yylex());
  EXPECT_EQ(got, (std::vector<int>{TK_INTEGER, ';', TK_INTEGER, ';'}));
  // No parser runs here to finish the statement, so it is marked as finished by hand; the end of
  // the file then falls between statements.
  source.inside = 0;
  // The end of the file closes it; with nothing open the input unit ends.
  EXPECT_THROW(yylex(), Recovery);
  EXPECT_EQ(scanner.top, 0);
  EXPECT_EQ(source.Including, 0);
  EXPECT_EQ(source.DelayAfterIncluding, 0);
  EXPECT_EQ(Captured(), "!include lib.tvr completed\n");
}

// Nine levels are accepted; the tenth push throws and leaves top at 9. yyclear then drops all the
// levels at once.
TEST_F(Scanner, IncludesNestAtMostNineDeep) {
  host.message_box = [](const char* text, const char* caption) {
    EXPECT_STREQ(text, "Includes too deeply nested");
    EXPECT_STREQ(caption, "!include Error");
  };
  for (int i = 0; i < 9; i++) Push_Include(nullptr, "x");
  EXPECT_EQ(scanner.top, 9);
  EXPECT_THROW(Push_Include(nullptr, "x"), Recovery);
  EXPECT_EQ(scanner.top, 9);
  source.Including = 1;
  yyclear();
  EXPECT_EQ(scanner.top, 0);
  EXPECT_EQ(source.Including, 0);
  Host_Defaults();
}

TEST_F(Scanner, LongShellLinesAreReadWhole) {
  std::string line(300, ' ');
  line += "z\n";
  auto toks = Scan({line});
  EXPECT_EQ(toks, (std::vector<Tok>{{257, "z"}}));
}

TEST_F(Scanner, EchoShowsEveryLineRead) {
  switches.echo_mode = 1;
  auto toks = Scan({"a\n", "b"});
  EXPECT_EQ(toks.size(), 2u);
  EXPECT_EQ(Captured(), "a\nb\n");
}

// ---------------------------------------------------------------------------------------
// Directives

int Run_Bang(const std::string& line) {
  std::string text = line;
  return Bang(text.data());
}

// Memory grows in segments of 32012 bytes: !allocate 300000 needs 10 of them, 320120 in all, and
// 5000000 stops at 31, or 992372, because a 32nd would pass the limit of 1000000. A limit of 10,
// below the memory in use, is not taken. An alias that leads back to itself is reported and
// ignored.
TEST_F(Scanner, DirectivesPrintTheirMessages) {
  struct Row {
    std::vector<std::string> lines;  // run in order; the output of the last is checked
    std::string output;
  } rows[] = {
      {{"!echo"}, "!value is off\n"},
      {{"!echo on", "!echo"}, "!value is on\n"},
      {{"!echo on", "!echo yes"}, "!value is on\n"},
      {{"!echo on", "!echo off", "! echo  "}, "!value is off\n"},
      {{"!alias e echo", "!e on", "!echo"}, "!value is on\n"},
      {{"!alias e echo", "!alias k stack off", "!alias"}, "Alias\nString\ne\necho\nk\nstack off\n"},
      {{"!alias e echo", "!alias e gc"}, "!Duplicate alias 'e' replaces old definition\n"},
      {{"!alias x x", "!x"}, "!Alias loop in '!x '.  Ignored.\n"},
      {{"!memory"}, "Current GC memory = 160060, Limit = 1000000\n"},
      {{"!memory 10"}, "Current GC memory = 160060, New Limit = 1000000\n"},
      {{"!memory 2000000 junk"}, "Current GC memory = 160060, New Limit = 2000000\n"},
      {{"!allocate 300000"}, "Current GC memory = 320120, Limit = 1000000\n"},
      {{"!allocate 5000000"}, "Current GC memory = 992372, Limit = 1000000\n"},
      {{"!credits"},
       "TAVRO " TAVRO_VERSION ": the credits are in its manual.\n" TAVRO_LICENSE "\n"},
      {{"!version"}, "TAVRO version " TAVRO_VERSION "\n"},
      {{"!foo bar"}, "Unknown compiler directive \"!foo bar\" ignored\n"},
      {{"!Echo"}, "Unknown compiler directive \"!Echo\" ignored\n"},
      {{"!pp f"}, "!'f' is not a printable function\n"},
      {{"!pp"}, "!pp to standard output\n"},
      {{"!pp f /nonexistent/dir/f.txt"},
       "!can't append to /nonexistent/dir/f.txt\n!pp to standard output\n"
       "!'f' is not a printable function\n"},
      {{"!lock x 1y  z"}, "!'x' locked\n!'1y' not an id\n!'z' locked\n"},
      {{"!record"}, "! Recording stays off\n"},
      {{"!include /nonexistent/lib.tvr"}, "Cannot open '/nonexistent/lib.tvr'\n"},
  };
  for (const Row& r : rows) {
    Fresh_Scanner();
    for (const std::string& l : r.lines) {
      Captured().clear();
      EXPECT_EQ(Run_Bang(l), 0) << l;
    }
    EXPECT_EQ(Captured(), r.output) << r.lines.back();
  }
  switches.echo_mode = 0;
  switches.stack_dump = 1;
}

// The identifier directives act on the table, and a failed include leaves the input as
// it was.
TEST_F(Scanner, DirectivesSetIdentifierFlagsAndKeepTheInput) {
  struct Row {
    const char* line;
    int16_t (*flag)(int16_t);
    int16_t want;
  } rows[] = {{"!watch a b", Watched, 1}, {"!unwatch b a", Watched, 0},
              {"!lock a b", Locked, 1},   {"!unlock a  b", Locked, 0}};
  // The rows share one scanner and their order counts: !unwatch and !unlock clear the flags that
  // the row before them set.
  for (const Row& r : rows) {
    Run_Bang(r.line);
    EXPECT_EQ(r.flag(find_id("a")), r.want) << r.line;
    EXPECT_EQ(r.flag(find_id("b")), r.want) << r.line;
  }
  scanner.line_num = 7;
  scanner.last_read = '\n';
  Run_Bang("!include /nonexistent/lib.tvr");
  EXPECT_EQ(scanner.top, 0);
  EXPECT_EQ(scanner.line_num, 7);
  EXPECT_EQ(scanner.yyin, nullptr);
  EXPECT_EQ(source.Including, 0);
}

TEST_F(Scanner, SwitchesSetTheirFlags) {
  struct Row {
    const char* word;
    int16_t* flag;
  } rows[] = {{"setrandom", &switches.setrandom},       {"echo", &switches.echo_mode},
              {"verbose", &switches.verbose},           {"trace", &switches.trace_debug},
              {"source", &switches.store_source},       {"stack", &switches.stack_dump},
              {"code", &switches.instruction_printing}, {"gc", &switches.gc_debug},
              {"rational", &switches.do_rational}};
  for (const Row& r : rows) {
    // The old value is put back after each row. Turning the switch on and then off shows both
    // settings whatever it was before.
    int16_t before = *r.flag;
    Run_Bang(std::string("!") + r.word + " on");
    EXPECT_EQ(*r.flag, 1) << r.word;
    Run_Bang(std::string("!") + r.word + " off");
    EXPECT_EQ(*r.flag, 0) << r.word;
    *r.flag = before;
  }
  // LastClear tells whether the latest directive was !clear: it is set here, and the !echo that
  // follows resets it.
  EXPECT_EQ(Run_Bang("!clear"), TK_CLEAR);
  EXPECT_EQ(scanner.LastClear, 1);
  EXPECT_EQ(Run_Bang("!echo"), 0);
  EXPECT_EQ(scanner.LastClear, 0);
}

}  // namespace
