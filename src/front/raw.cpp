// SPDX-License-Identifier: GPL-3.0-or-later
// Raw input: the character source with its line buffer, echo, transcript and error ring.
#include <cerrno>
#include <cstring>
#include <string>

#include "../common/errors.h"
#include "../common/host.h"
#include "../common/interrupt.h"
#include "../common/switches.h"
#include "../data/manager.h"
#include "../data/store.h"
#include "../vm/signals.h"
#include "parse.h"
#include "scanner.h"

void Show_Error() {
  mcputc('\n');
  if (scanner.errfull)
    for (int i = scanner.in_err; i < Err_Ring; i++) mcputc(scanner.errbuff[i]);
  for (int i = 0; i < scanner.in_err; i++) mcputc(scanner.errbuff[i]);
  mcputc('\n');
}

void Clear() {
  scanner.in_err = 0;
  scanner.errfull = 0;
  Clear_Func_State();
}

// ---------------------------------------------------------------------------------------
// The character source

// The kept line text holds at most the last 4000 characters of a line.
constexpr size_t Max_Line_Text = 4000;

void Reset_Source() {
  scanner.c_next = scanner.c_len = 0;
  scanner.catch_line[0] = 0;
  scanner.end_mark = -1;
  scanner.last_caught = '\n';
  scanner.line_split = false;
  scanner.line_text.clear();
  scanner.line_open = false;
  scanner.in_err = 0;
  scanner.errfull = 0;
}

int immediate_char() {
  int c;
  if (source.Including || scanner.pushes > 0) {
    // A file may never end (a device, a file fed its own transcript), and NUL bytes
    // read as nothing: every read polls the interrupt.
    scanner.file_poll = true;
    Walk_Step();
    scanner.file_poll = false;
    c = scanner.yyin ? getc(scanner.yyin) : EOF;
    if (c == EOF) return -1;
  } else {
    c = static_cast<unsigned char>(source.StringToBeExecuted[source.pos]);
    if (c == 0) return -1;
    source.pos++;
  }
  if (c == '\r') c = '\n';
  return c;
}

// Waits until the shell hands over new text; the end of the host's input reads as an
// empty text, so the scanner sees the end of input.
static void Wait_For_Data() {
  if (source.held) {
    source.held = 0;
    source.pos = 0;
    return;
  }
  if (!source.new_data && !source.after_clear.empty()) {
    strcpy(source.StringToBeExecuted, source.after_clear.c_str());
    source.after_clear.clear();
    source.pos = 0;
    return;
  }
  if (scanner.line_split && !source.new_data) return;
  if (!source.new_data && source.inside) host.next_line();
  if (!source.new_data) {
    source.CodeIsWaiting = 0;
    host.focus_console();
    host.prompt(source.CodeIsExecuting);
    while (!source.new_data)
      if (!host.wait_input()) {
        source.StringToBeExecuted[0] = 0;
        source.new_data = 1;
      }
  }
  source.new_data = 0;
  source.pos = 0;
}

// Before a new line is taken: wait for the shell where the input needs it.
static void Before_New_Line() {
  if (!source.DelayAfterIncluding) {
    if (!source.Including && scanner.pushes == 0) Wait_For_Data();
  } else if (!source.Including) {
    if (!source.inside && !source.reading) {
      source.DelayAfterIncluding = 0;
      on_int(Abandon_Directive);
    }
    Wait_For_Data();
    source.DelayAfterIncluding = 0;
  }
}

static void Keep_Line_Text(int n) {
  if (!scanner.line_open) scanner.line_text.clear();
  for (int i = 0; i < n; i++)
    if (i != scanner.end_mark) scanner.line_text += scanner.catch_line[i];
  if (scanner.line_text.size() > Max_Line_Text)
    scanner.line_text.erase(0, scanner.line_text.size() - Max_Line_Text);
  scanner.line_open = n == 0 || (scanner.catch_line[n - 1] != '\n' && scanner.end_mark < 0);
}

const std::string& Current_Line_Text() { return scanner.line_text; }

void Set_Line_Text(const char* text) {
  scanner.line_text = text;
  scanner.line_open = false;
}

void Queue_Clear() {
  if (source.held) {
    source.after_clear = source.StringToBeExecuted;
    source.held = 0;
  }
  strcpy(source.StringToBeExecuted, "!clear\n");
  source.new_data = 1;
  source.queued_clear = 1;
}

void Note_File_End() {
  source.file_ended = 1;
  source.ended_name = source.file_name;
}

void Note_File_Name(const char* name) { source.file_name = name; }

// A statement still open where its file ends would run on into the next input: it is
// reported and dropped, and the next file's text waits for the next unit.
[[noreturn]] static void Unfinished_At_End() {
  source.held = 1;
  scanner.last_read = 0;
  scanner.saved = 0;
  Drop_Source_Capture();
  // Named by the file the statement began in, also when the input ends after it.
  const std::string& name = source.stmt_file.empty() ? source.ended_name : source.stmt_file;
  std::string m = name.empty() ? std::string() : name + ": ";
  m += name.empty() ? "unfinished statement at end of input" : "unfinished statement at end of file";
  m += " (begun at line " + std::to_string(source.stmt_line);
  if (!source.stmt_word.empty()) m += " with \"" + source.stmt_word + "\"";
  m += ")";
  Report("Syntax", m.c_str());
}

// The end of a file ends its last line, and with it a comment or a token: a line left
// open gets its newline before the next file's text, which is taken at the next fill.
// Then the statement must be complete, and the next file counts its lines from 1.
static bool End_File_Line() {
  source.skip_rest = 0;
  // At the end of all input the end itself ends them.
  bool open = source.StringToBeExecuted[0] != 0 && scanner.c_len > 0 &&
              scanner.catch_line[scanner.c_len - 1] != '\n' && scanner.end_mark < 0;
  if (open) {
    source.held = 1;
    scanner.catch_line[0] = '\n';
    scanner.catch_line[1] = 0;
    scanner.c_len = 1;
    scanner.c_next = 0;
    scanner.end_mark = -1;
    scanner.line_split = false;
    scanner.new_line = true;
    Keep_Line_Text(1);
    if (switches.echo_mode && !Output_At_Line_Start()) mcPutString("\n");
    Set_Line_Ended(true);
    return true;
  }
  source.file_ended = 0;
  source.file_start = 1;
  scanner.line_num = 0;
  scanner.new_line = true;
  if (source.inside && !source.reading) Unfinished_At_End();
  return false;
}

// What a file may start with that is no part of the program: a UTF-8 byte-order mark,
// and in a file named on the command line a script's "#!" line (kept as an empty line,
// so that the lines keep their numbers).
static int Skip_File_Marks(int n, bool named) {
  char* line = scanner.catch_line;
  if (source.file_start) {
    source.file_start = 0;
    if (n >= 3 && !memcmp(line, "\xEF\xBB\xBF", 3) &&
        (scanner.end_mark < 0 || scanner.end_mark >= 3)) {
      memmove(line, line + 3, static_cast<size_t>(n - 3));
      n -= 3;
      if (scanner.end_mark >= 0) scanner.end_mark = static_cast<int16_t>(scanner.end_mark - 3);
    }
    if (named && n >= 2 && line[0] == '#' && line[1] == '!' && scanner.end_mark != 0 &&
        scanner.end_mark != 1)
      source.skip_rest = 1;
  }
  if (!source.skip_rest || n == 0) return n;
  if (scanner.end_mark >= 0) {
    source.skip_rest = 0;
    scanner.end_mark = 0;
    return 1;
  }
  if (line[n - 1] != '\n') return 0;
  source.skip_rest = 0;
  line[0] = '\n';
  return 1;
}

static void Fill_Line() {
  bool from_shell = !source.Including && scanner.pushes == 0;
  if (from_shell && source.file_ended && End_File_Line()) return;
  int n = 0, c = 0;
  scanner.end_mark = -1;
  while (n < Line_Size) {
    c = immediate_char();
    // A text that ends without a newline is a piece of a longer line: the rest comes with
    // the next text. Only an empty text is the end of the input.
    if (c == -1 && from_shell && source.pos > 0) break;
    if (c == -1) scanner.end_mark = static_cast<int16_t>(n);
    scanner.catch_line[n++] = static_cast<char>(c);
    if (c == -1 || c == '\n') break;
  }
  scanner.line_split = from_shell && n == Line_Size && c != '\n' && c != -1;
  // The "!clear" queued after a syntax error is no line of the file being read.
  bool queued =
      from_shell && source.queued_clear && n == 7 && !memcmp(scanner.catch_line, "!clear\n", 7);
  if (from_shell) source.queued_clear = 0;
  if (!queued) n = Skip_File_Marks(n, from_shell && !source.file_name.empty());
  scanner.catch_line[n] = 0;
  scanner.c_len = static_cast<int16_t>(n);
  scanner.c_next = 0;
  if (scanner.new_line && !queued) scanner.line_num++;
  scanner.new_line = scanner.end_mark >= 0 || (n > 0 && scanner.catch_line[n - 1] == '\n');
  Keep_Line_Text(n);
  if (switches.echo_mode) {
    std::string shown;
    for (int i = 0; i < n; i++)
      if (i != scanner.end_mark) shown += scanner.catch_line[i];
    mcPutString(shown.c_str());
  }
  Set_Line_Ended(n > 0 && scanner.catch_line[n - 1] == '\n');
}

static void Keep(int c) {
  if (scanner.record && scanner.pushes == 0) {
    bool failed = putc(c, scanner.record) == EOF;
    if (c == '\n' && fflush(scanner.record) != 0) failed = true;
    // Told by the driver when the statement is done; the transcript goes on failing till then.
    if (failed && !scanner.record_error) scanner.record_error = errno ? errno : EIO;
  }
  scanner.errbuff[scanner.in_err] = static_cast<char>(c);
  scanner.in_err = static_cast<int16_t>((scanner.in_err + 1) % Err_Ring);
  if (scanner.in_err == 0) scanner.errfull = 1;
}

int catch_char() {
  if (source.reading && scanner.pushes > 0) {
    // A read from a data file: no line buffering.
    int c = immediate_char();
    scanner.last_caught = static_cast<int16_t>(c);
    return c;
  }
  while (scanner.c_next >= scanner.c_len) {
    Before_New_Line();
    Fill_Line();
  }
  int i = scanner.c_next++;
  int c = i == scanner.end_mark ? -1 : static_cast<unsigned char>(scanner.catch_line[i]);
  if (c != -1) Keep(c);
  if (c == '\n') Source_Flush();
  scanner.last_caught = static_cast<int16_t>(c);
  return c;
}

// The discarded text belongs to no statement, and neither does the scanner's lookahead,
// which was read from it: a report in the middle of a token (out of memory, an interrupt)
// must not leave a stray character to start the next input unit. Discarding must not
// allocate: it also runs inside the out-of-memory report, where a source line kept at the
// newline would run out of memory again and swallow the following lines.
void reset_line() {
  Drop_Source_Capture();
  if (scanner.file_poll) {
    // An interrupt while a file was read: neither the file nor its line need ever end. A
    // data file is left; an include ends, with the includes around it.
    scanner.file_poll = false;
    if (scanner.pushes == 0) {
      scanner.last_caught = '\n';  // the include's line is not the outer input's
      yyclear();
      return;
    }
    Pop_Data_Files();
  }
  for (int c = scanner.last_caught; c != '\n' && c != -1; c = catch_char()) {
  }
  scanner.last_read = 0;
  scanner.saved = 0;
}
