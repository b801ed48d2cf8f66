// SPDX-License-Identifier: GPL-3.0-or-later
// Error reports and console output: the message form of every report, the value reports,
// and the console output through the host. Messages are formatted into io_temp; one too
// long for it is written whole.
#include "errors.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "hooks.h"
#include "host.h"
#include "stack.h"
#include "switches.h"

// Builds reports and sends console text to the host. An error passes through Message, which
// records it and prints the place, the source line and the text, then through Jump_Err_Ret, which
// throws Recovery; a warning takes the same path but returns to its caller. Value reports print
// their operands through the printer hooks between those two steps. The buffer io_temp is shared,
// so its text lasts only until the next formatted message.
void Jump_Err_Ret(bool error) {
  if (error) report.failed = 1;
  stack.Jump_Top = stack.Top;  // the traceback lists the stack as the report found it
  throw Recovery{};
}

// ---------------------------------------------------------------------------------------
// Console output

void mcPutString(const char* s) {
  // An empty string has no last character to test below, and it leaves at_line_start as it was.
  if (!*s) return;
  host.put_string(s);
  report.at_line_start = s[strlen(s) - 1] == '\n';
}

void mcputc(int ch) {
  char s[2] = {static_cast<char>(ch), 0};
  mcPutString(s);
}

bool Output_At_Line_Start() { return report.at_line_start; }

void mcEprintf(const char* format, ...) {
  va_list args, again;
  va_start(args, format);
  // The first vsnprintf uses up args, so the second pass for a long text needs its own copy.
  va_copy(again, args);
  int n = vsnprintf(report.io_temp, IO_Temp_Size, format, args);
  va_end(args);
  // The result leaves out the terminating zero: 209 characters fit the 210-byte buffer, 210 do
  // not. A zero or negative result writes nothing.
  if (n >= IO_Temp_Size) {
    // Too long for the message buffer: written whole all the same.
    std::string whole(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(whole.data(), whole.size(), format, again);
    mcPutString(whole.c_str());
  } else if (n > 0) {
    mcEputs();
  }
  va_end(again);
}

void mcEputs() { mcPutString(report.io_temp); }

void mcEfputs(FILE* f) {
  if (f == stdout) mcEputs();
  else fputs(report.io_temp, f);
}

void mcEfwrite(const char* text, size_t n, FILE* f) {
  // Each piece leaves one byte for the terminator, so 500 characters go out as 209, 209 and 82.
  for (size_t at = 0; at < n; at += IO_Temp_Size - 1) {
    size_t k = std::min(n - at, static_cast<size_t>(IO_Temp_Size - 1));
    memcpy(report.io_temp, text + at, k);
    report.io_temp[k] = 0;
    mcEfputs(f);
  }
}

void New_Line() {
  // The flag is set even when echo is off and nothing is written, so a second call in a row adds
  // no blank line.
  if (!report.last_nl && switches.echo_mode) mcputc('\n');
  report.last_nl = 1;
}

// ---------------------------------------------------------------------------------------
// Reports

void Note_Report() {
  // The flag must be set first, because Stop_If_Reported tests it.
  report.reported = 1;
  Stop_If_Reported();
}

void Note_Syntax_Error() { Note_Failure(); }

void Note_Failure() {
  report.failed = 1;
  Note_Report();
}

// Reading clears the flag, so a second call returns false until something new is reported.
bool Take_Reported_Flag() {
  bool was = report.reported;
  report.reported = 0;
  return was;
}

bool Take_Failed_Flag() {
  bool was = report.failed;
  report.failed = 0;
  return was;
}

void Stop_On_Error() { report.stop_on_error = 1; }

void Set_Line_Ended(bool ended) { report.last_nl = ended; }

void Stop_If_Reported() {
  if (report.stop_on_error && report.reported) do_exit(1);
}

void Show_Place() {
  const char* place = hooks.source_place();
  if (!*place) return;
  mcPutString("\n");
  mcPutString(place);
}

void Show_Line() {
  IPtr line = hooks.source_line();
  if (line == Nil) return;
  // The line may be longer than the message buffer: write it whole.
  mcPutString("\n*** ");
  mcPutString(Str_Val(line));
}

// Does not call Stop_If_Reported, so a value report can still print its operands after this
// heading. The message is passed as an argument, not as the format, so percent signs in it print
// as they are. It must not point into io_temp, which is being written here.
static void Message(const char* category, const char* message) {
  report.reported = 1;
  Show_Place();
  Show_Line();
  mcEprintf("\n!%s: %s\n", category, message);
  report.last_nl = 1;
}

void Report(const char* category, const char* message) {
  Message(category, message);
  Jump_Err_Ret();
}

void Warn(const char* category, const char* message) {
  // The host is told before and after, so that the whole text, place and source line included,
  // falls between the two calls.
  host.warning(true);
  Message(category, message);
  host.warning(false);
}

std::string Write_Failed_Text(const char* name, int error) {
  return std::string("Cannot write to '") + name + "': " + strerror(error);
}

void Write_Failed(const char* name, int error) {
  // The temporary string lives until Report has printed it; the throw then destroys it.
  Report("Error", Write_Failed_Text(name, error).c_str());
}

// ---------------------------------------------------------------------------------------
// Value reports

// The printer belongs to the machine: values and text go to its line buffer by hook.
static void show(const char* text, FILE* f) { hooks.show(text, f); }
static void Show_Value(IPtr v) { hooks.print(v, stdout, switches.verbose); }

[[noreturn]] static void End_Value_Report() {
  // Shown text may still sit in the printer's line buffer, so it is flushed before the throw
  // leaves this report.
  hooks.flush(stdout);
  Jump_Err_Ret();
}

void BAD_FORMAT(IPtr f, IPtr x) {
  Message("Error", "Bad format:");
  Show_Value(f);
  show(" for ", stdout);
  Show_Value(x);
  End_Value_Report();
}

void BAD_ARGS(const char* s, IPtr left, IPtr right) {
  Message("Error", "Bad arguments in:");
  // Only offset 0 means no operand. OM is at offset 32, so an undefined left operand is still
  // printed.
  if (left) {
    Show_Value(left);
    show(" ", stdout);
  }
  show(s, stdout);
  show(" ", stdout);
  Show_Value(right);
  End_Value_Report();
}

void BAD_VAL(const char* s, IPtr val) {
  Message("Error", s);
  Show_Value(val);
  End_Value_Report();
}

void BAD_REF(const char* s, IPtr ref) {
  // A null s leaves the text after the category empty.
  Message("Error -- Bad mapping", s ? s : "");
  Show_Value(ref);
  End_Value_Report();
}

// Prints the failing expression as written in the language: f, 2 and 5 give f(2..5).
void BAD_SLICE(const char* s, IPtr fn, IPtr low, IPtr high) {
  Message("Error -- Bad slice", s ? s : "");
  Show_Value(fn);
  show("(", stdout);
  Show_Value(low);
  show("..", stdout);
  Show_Value(high);
  show(")", stdout);
  End_Value_Report();
}

void BAD_SMAP(const char* s, IPtr fn, IPtr idx) {
  Message("Error -- Bad mapping", s ? s : "");
  Show_Value(fn);
  show("(", stdout);
  Show_Value(idx);
  show(")", stdout);
  End_Value_Report();
}

// Differs from BAD_SMAP only in the braces, which mark an image set.
void BAD_MMAP(const char* s, IPtr fn, IPtr idx) {
  Message("Error -- Bad mapping", s ? s : "");
  Show_Value(fn);
  show("{", stdout);
  Show_Value(idx);
  show("}", stdout);
  End_Value_Report();
}

void BAD_MAP(const char* s, IPtr fn, IPtr sel) {
  Message("Error -- Bad mapping", s ? s : "");
  Show_Value(fn);
  // The selector record: 2 an image set, 3 a slice, 1 a single application.
  Block* b = B(sel);
  // Only a slice reads to_index; codes other than 2 and 3 print as a single application.
  if (b->sel.sel_is == 2) {
    show("{", stdout);
    Show_Value(b->sel.at_index);
    show("}", stdout);
  } else if (b->sel.sel_is == 3) {
    show("(", stdout);
    Show_Value(b->sel.at_index);
    show("..", stdout);
    Show_Value(b->sel.to_index);
    show(")", stdout);
  } else {
    show("(", stdout);
    Show_Value(b->sel.at_index);
    show(")", stdout);
  }
  End_Value_Report();
}
