// Raw input and error reports: the character source with its echo and error ring,
// the message form of every report, and the console output routines.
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

void mcPutString(const char* s) { host.put_string(s); }

void mcputc(int ch) {
  char s[2] = {static_cast<char>(ch), 0};
  host.put_string(s);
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
  int n = snprintf(io_temp, IO_Temp_Size, "\n!%s: %s\n", category, message);
  if (n >= IO_Temp_Size) {
    std::string whole = std::string("\n!") + category + ": " + message + "\n";
    mcPutString(whole.c_str());
  } else {
    mcEputs();
  }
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
  // The selector record: an image set, a slice or a single application.
  Block* b = B(sel);
  if (b->sel.sel_is == '{') {
    show("{", stdout);
    Show_Value(b->sel.at_index);
    show("}", stdout);
  } else if (b->sel.to_index != OM) {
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

char catch_line[201];
int16_t c_next = 0, c_len = 0;
char last_caught = '\n';
char errbuff[Err_Ring];
int16_t in_err = 0;
flag errfull = 0;
FILE* record = nullptr;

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

// Waits for the shell to hand over a new line.
static void Wait_For_Data() {
  if (!new_data) {
    CodeIsWaiting = 0;
    host.focus_console();
    host.prompt(CodeIsExecuting);
    while (!new_data)
      if (!host.wait_input()) {
        // End of the primary input.
        StringToBeExecuted[0] = 0;
        new_data = 1;
        break;
      }
  }
  new_data = 0;
  pos = 0;
}

int catch_char() {
  if (reading && pushes > 0) return immediate_char();
  while (c_next >= c_len) {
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
    int n = 0, c = 0;
    while (n < 200) {
      c = immediate_char();
      if (c == -1) break;
      catch_line[n++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    if (c == -1 && n < 200) catch_line[n++] = static_cast<char>(-1);
    catch_line[n] = 0;
    c_len = static_cast<int16_t>(n);
    c_next = 0;
    if (echo_mode) {
      std::string shown;
      for (int i = 0; i < n; i++)
        if (static_cast<unsigned char>(catch_line[i]) != 255) shown += catch_line[i];
      mcPutString(shown.c_str());
    }
    last_nl = n > 0 && catch_line[n - 1] == '\n';
  }
  int c = static_cast<signed char>(catch_line[c_next++]);
  if (c != -1) {
    if (record && pushes == 0) {
      putc(c, record);
      if (c == '\n') fflush(record);
    }
    errbuff[in_err] = static_cast<char>(c);
    in_err = static_cast<int16_t>((in_err + 1) % Err_Ring);
    if (in_err == 0) errfull = 1;
  }
  if (c == '\n') Source_Flush();
  last_caught = static_cast<char>(c);
  return c;
}

void reset_line() {
  while (last_caught != '\n' && last_caught != static_cast<char>(-1)) catch_char();
}
