// SPDX-License-Identifier: GPL-3.0-or-later
// Error reports: the source line, the message form, texts longer than the message
// buffer, the ring of recent input, and abandoning the input without a message.
#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "common/interrupt.h"
#include "front/scanner.h"
#include "support.h"
#include "vm/exec.h"
#include "vm/signals.h"

namespace {

// Checks what reaches the user when something goes wrong, and what state the front end is left in.
// Report, BAD_ARGS and on_int end by throwing Recovery, while Warn returns to its caller. The
// output is read back through Captured(), which keeps growing until it is cleared, so tests that
// report several times clear it or start from a fresh scanner in between.
class Errors : public ::testing::Test {
 protected:
  void SetUp() override { Fresh_Scanner(); }
};

// A text longer than the message buffer reaches a file whole.
TEST_F(Errors, WrittenTextLongerThanTheBufferArrivesWhole) {
  const std::string text = std::string(IO_Temp_Size * 2, 'x') + "\n";
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  mcEfwrite(text.data(), text.size(), f);
  rewind(f);
  // One byte longer than the text, so that a surplus byte in the file would be read too and make
  // the comparison fail.
  std::string back(text.size() + 1, 0);
  back.resize(fread(back.data(), 1, back.size(), f));
  fclose(f);
  EXPECT_EQ(back, text);
}

TEST_F(Errors, ReportShowsTheLineThenTheMessage) {
  static const std::string long_line = std::string(250, 'l') + "\n";
  struct Row {
    const char* line;  // nullptr: no statement has started
    const char* category;
    std::string message;
    std::string expected;
  } rows[] = {
      {"if 1 then x := 2; end;\n", "Error", "Boolean expected",
       "\n*** if 1 then x := 2; end;\n\n!Error: Boolean expected\n"},
      {nullptr, "Syntax", "Mis-matched 'end'", "\n!Syntax: Mis-matched 'end'\n"},
      {nullptr, "Error", std::string(300, 'm'), "\n!Error: " + std::string(300, 'm') + "\n"},
      {long_line.c_str(), "Error", "x",
       "\n*** " + std::string(250, 'l') + "\n\n!Error: x\n"},
  };
  for (const Row& r : rows) {
    Captured().clear();
    // The statement shown after the asterisks comes from Last_Line; with Nil that part is left out
    // and the report starts at the exclamation mark.
    machine.Last_Line = r.line ? New_String(r.line) : Nil;
    EXPECT_THROW(Report(r.category, r.message.c_str()), Recovery);
    EXPECT_EQ(Captured(), r.expected);
    EXPECT_EQ(report.last_nl, 1);
  }
  Captured().clear();
  machine.Last_Line = Nil;
  // The warning's text brings its own newline and another is added, hence the blank line at the
  // end.
  EXPECT_NO_THROW(Warn("Warning", "Can't include during read...from...\n"));
  EXPECT_EQ(Captured(), "\n!Warning: Can't include during read...from...\n\n");
}

TEST_F(Errors, BadArgumentsShowOperandsAndOperator) {
  EXPECT_THROW(BAD_ARGS("+", New_Integer(1), New_String("a")), Recovery);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves open what follows the operands.
  EXPECT_EQ(Captured().rfind("\n!Error: Bad arguments in:\n1 + \"a\"", 0), 0u) << Captured();
  Captured().clear();
  // A first operand of 0 means there is none, and the operator is shown as unary: "- 2".
  EXPECT_THROW(BAD_ARGS("-", 0, New_Integer(2)), Recovery);
  EXPECT_EQ(Captured().rfind("\n!Error: Bad arguments in:\n- 2", 0), 0u) << Captured();
}

TEST_F(Errors, FormattedTextsAreWrittenWhole) {
  std::string name(500, 'f');
  mcEprintf("Cannot open '%s'\n", name.c_str());
  EXPECT_EQ(Captured(), "Cannot open '" + name + "'\n");
}

// Reads the given text through the character source.
void Read_Through(const std::string& text) {
  // Takes exactly as many characters as were fed, so the source is never asked for a line beyond
  // them.
  Feed_Lines({text});
  for (size_t i = 0; i < text.size(); i++) catch_char();
}

TEST_F(Errors, RingShowsTheLastTwoHundredCharactersOldestFirst) {
  struct Row {
    std::string input;
    std::string shown;
  } rows[] = {
      {"abc\n", "abc\n"},
      {std::string(199, 'x') + "\n", std::string(199, 'x') + "\n"},
  };
  for (const Row& r : rows) {
    Fresh_Scanner();
    Read_Through(r.input);
    Show_Error();
    EXPECT_EQ(Captured(), "\n" + r.shown + "\n");
  }
  // 250 characters over two lines: the ring keeps the last 200.
  Fresh_Scanner();
  // The lines have 121 and 129 characters, 250 together, so the first 50 a's drop out and 70 a's,
  // a newline and the whole second line remain.
  std::string first = std::string(120, 'a') + "\n", second = std::string(128, 'b') + "\n";
  Read_Through(first);
  Feed_Lines({second});
  for (size_t i = 0; i < second.size(); i++) catch_char();
  Show_Error();
  std::string all = first + second;
  EXPECT_EQ(Captured(), "\n" + all.substr(all.size() - 200) + "\n");
  Captured().clear();
  Clear();
  Show_Error();
  EXPECT_EQ(Captured(), "\n\n");
}

TEST_F(Errors, AbandoningTheInputResetsTheFrontEnd) {
  struct Row {
    int code;
    const char* output;
  } rows[] = {{Abandon_Comment, ""},
              {Abandon_Clear, ""},
              {Abandon_Directive, ""},
              {Abandon_Interrupt, "\nINTERRUPT\n"}};
  for (const Row& r : rows) {
    Fresh_Scanner();
    Feed_Lines({"a b c\n"});
    // Reading one character brings the line in and leaves the rest of it unread, which gives
    // on_int something to discard.
    catch_char();
    // Everything is raised beforehand so that a reset can be seen. Just Abandon_Clear takes
    // CodeIsWaiting down, and just Abandon_Interrupt clears the pending break; the other codes
    // leave both standing.
    source.inside = machine.Executing = source.CodeIsExecuting = source.CodeIsWaiting = 1;
    interrupt_state.BreakOutOfProcessing = Break_Interrupt;
    EXPECT_THROW(on_int(r.code), Recovery);
    EXPECT_EQ(Captured(), r.output);
    EXPECT_EQ(source.inside, 0);
    EXPECT_EQ(machine.Executing, 0);
    EXPECT_EQ(source.CodeIsExecuting, 0);
    EXPECT_EQ(source.CodeIsWaiting, r.code == Abandon_Clear ? 0 : 1);
    EXPECT_EQ(interrupt_state.BreakOutOfProcessing, r.code == Abandon_Interrupt ? 0 : 1);
    EXPECT_EQ(scanner.c_next, scanner.c_len);  // the rest of the line is discarded
  }
  interrupt_state.BreakOutOfProcessing = Break_None;
}

}  // namespace
