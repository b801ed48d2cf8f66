// Raw input and error reports: the character source with its line buffer, echo,
// transcript and error ring; the message form of every report; the console output.
// Messages are formatted into io_temp; one too long for it is written whole.
#include <cstdarg>
#include <cstring>
#include <string>

#include "../common/globals.h"
#include "../common/host.h"
#include "../data/manager.h"
#include "../vm/mc_io.h"
#include "../vm/signals.h"
#include "errors.h"
#include "scanner.h"

// ---------------------------------------------------------------------------------------
// Console output

static bool at_line_start = true;

void mcPutString(const char* s) {
  if (!*s) return;
  host.put_string(s);
  at_line_start = s[strlen(s) - 1] == '\n';
}

void mcputc(int ch) {
  char s[2] = {static_cast<char>(ch), 0};
  mcPutString(s);
}

bool Output_At_Line_Start() { return at_line_start; }

void mcEprintf(const char* format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  int n = vsnprintf(io_temp, IO_Temp_Size, format, args);
  va_end(args);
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

void mcEputs() { mcPutString(io_temp); }

void mcEfputs(FILE* f) {
  if (f == stdout) mcEputs();
  else fputs(io_temp, f);
}

void New_Line() {
  if (!last_nl && echo_mode) mcputc('\n');
  last_nl = 1;
}

// ---------------------------------------------------------------------------------------
// Reports

void Show_Line() {
  if (Last_Line == Nil) return;
  // The line may be longer than the message buffer: write it whole.
  mcPutString("\n*** ");
  mcPutString(Str_Val(Last_Line));
}

static void Message(const char* category, const char* message) {
  Show_Line();
  mcEprintf("\n!%s: %s\n", category, message);
  last_nl = 1;
}

void Report(const char* category, const char* message) {
  Message(category, message);
  Jump_Err_Ret();
}

void Warn(const char* category, const char* message) { Message(category, message); }

// ---------------------------------------------------------------------------------------
// Value reports

static void Show_Value(IPtr v) { mcPrint(v, stdout, verbose); }

[[noreturn]] static void End_Value_Report() {
  mcFlush(stdout);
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
  Message("Error -- Bad mapping", s ? s : "");
  Show_Value(ref);
  End_Value_Report();
}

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

void Show_Error() {
  mcputc('\n');
  if (errfull)
    for (int i = in_err; i < Err_Ring; i++) mcputc(errbuff[i]);
  for (int i = 0; i < in_err; i++) mcputc(errbuff[i]);
  mcputc('\n');
}

void Clear() {
  in_err = 0;
  errfull = 0;
  Clear_Func_State();
}

// ---------------------------------------------------------------------------------------
// The character source

char catch_line[Line_Size + 1];
int16_t c_next = 0, c_len = 0;
int16_t last_caught = '\n';
// Where the end-of-input mark stands in catch_line, or -1: a byte 255 of the text is an
// ordinary character, not the end of the input.
static int16_t end_mark = -1;
char errbuff[Err_Ring];
int16_t in_err = 0;
flag errfull = 0;
FILE* record = nullptr;
// The last line taken from the shell's text stopped at the buffer size: the rest of the
// text belongs to the same line and is read without waiting.
static bool line_split = false;
// The whole current input line across buffer fills (its tail when very long), so that a
// statement or function on a long line keeps all of its source text.
constexpr size_t Max_Line_Text = 4000;
static std::string line_text;
static bool line_open = false;  // the last fill did not end the line

void Reset_Source() {
  c_next = c_len = 0;
  catch_line[0] = 0;
  end_mark = -1;
  last_caught = '\n';
  line_split = false;
  line_text.clear();
  line_open = false;
  in_err = 0;
  errfull = 0;
}

int immediate_char() {
  int c;
  if (Including || pushes > 0) {
    c = yyin ? getc(yyin) : EOF;
    if (c == EOF) return -1;
  } else {
    c = static_cast<unsigned char>(StringToBeExecuted[pos]);
    if (c == 0) return -1;
    pos++;
  }
  if (c == '\r') c = '\n';
  return c;
}

// Waits until the shell hands over new text; the end of the host's input reads as an
// empty text, so the scanner sees the end of input.
static void Wait_For_Data() {
  if (line_split && !new_data) return;
  if (!new_data) {
    CodeIsWaiting = 0;
    host.focus_console();
    host.prompt(CodeIsExecuting);
    while (!new_data)
      if (!host.wait_input()) {
        StringToBeExecuted[0] = 0;
        new_data = 1;
      }
  }
  new_data = 0;
  pos = 0;
}

// Before a new line is taken: wait for the shell where the input needs it.
static void Before_New_Line() {
  if (!DelayAfterIncluding) {
    if (!Including && pushes == 0) Wait_For_Data();
  } else if (!Including) {
    if (!inside && !reading) {
      DelayAfterIncluding = 0;
      on_int(50);
    }
    Wait_For_Data();
    DelayAfterIncluding = 0;
  }
}

static void Keep_Line_Text(int n) {
  if (!line_open) line_text.clear();
  for (int i = 0; i < n; i++)
    if (i != end_mark) line_text += catch_line[i];
  if (line_text.size() > Max_Line_Text) line_text.erase(0, line_text.size() - Max_Line_Text);
  line_open = n == 0 || (catch_line[n - 1] != '\n' && end_mark < 0);
}

const std::string& Current_Line_Text() { return line_text; }

void Set_Line_Text(const char* text) {
  line_text = text;
  line_open = false;
}

static void Fill_Line() {
  bool from_shell = !Including && pushes == 0;
  int n = 0, c = 0;
  end_mark = -1;
  while (n < Line_Size) {
    c = immediate_char();
    // A text that ends without a newline is a piece of a longer line: the rest comes with
    // the next text. Only an empty text is the end of the input.
    if (c == -1 && from_shell && pos > 0) break;
    if (c == -1) end_mark = static_cast<int16_t>(n);
    catch_line[n++] = static_cast<char>(c);
    if (c == -1 || c == '\n') break;
  }
  catch_line[n] = 0;
  c_len = static_cast<int16_t>(n);
  c_next = 0;
  line_split = from_shell && n == Line_Size && c != '\n' && c != -1;
  Keep_Line_Text(n);
  if (echo_mode) {
    std::string shown;
    for (int i = 0; i < n; i++)
      if (i != end_mark) shown += catch_line[i];
    mcPutString(shown.c_str());
  }
  last_nl = n > 0 && catch_line[n - 1] == '\n';
}

static void Keep(int c) {
  if (record && pushes == 0) {
    putc(c, record);
    if (c == '\n') fflush(record);
  }
  errbuff[in_err] = static_cast<char>(c);
  in_err = static_cast<int16_t>((in_err + 1) % Err_Ring);
  if (in_err == 0) errfull = 1;
}

int catch_char() {
  if (reading && pushes > 0) {
    // A read from a data file: no line buffering.
    int c = immediate_char();
    last_caught = static_cast<int16_t>(c);
    return c;
  }
  while (c_next >= c_len) {
    Before_New_Line();
    Fill_Line();
  }
  int i = c_next++;
  int c = i == end_mark ? -1 : static_cast<unsigned char>(catch_line[i]);
  if (c != -1) Keep(c);
  if (c == '\n') Source_Flush();
  last_caught = static_cast<int16_t>(c);
  return c;
}

void reset_line() {
  // The rest of the line goes with the statement it belongs to. Its marks are dropped, so
  // that the newline does not make their source text: that would allocate, perhaps in the
  // store whose exhaustion is the reason for discarding the line.
  Source_List = Nil;
  Clear_Func_State();
  for (int c = last_caught; c != '\n' && c != -1; c = catch_char()) {
  }
}
