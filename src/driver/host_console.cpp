// SPDX-License-Identifier: GPL-3.0-or-later
// What a console host asks of the driver and tells it: the files named on the command
// line and the start-up file, the input lines it hands over, the prompt of the wait, an
// interrupt of the wait, and the words Tab completes with the bindings behind them.
#include "interp.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "../common/errors.h"
#include "../common/interrupt.h"
#include "../data/filetab.h"
#include "../data/micro.h"
#include "../data/store.h"
#include "../data/symbol.h"
#include "../front/keywords.h"
#include "../front/scanner.h"
#include "../vm/signals.h"
#include "directives.h"

// The name "-" stands for the console input; once it has been named, the console is not
// read again after the last file.
FILE* next_file() {
  Note_File_End();
  FILE* f = nullptr;
  while (!f && driver.gargc > 0) {
    bool console = !strcmp(driver.gargv[0], "-");
    f = console ? driver.stdin1 : Open_Text(driver.gargv[0], "r");
    if (!f) {
      std::string m = std::string("Cannot open '") + driver.gargv[0] + "'\n";
      mcPutString(m.c_str());
      driver.file_missing = 1;
      Note_Report();
    }
    driver.loading = source.silent = console ? 0 : 1;
    if (console) driver.console_named = 1;
    if (f) Note_File_Name(console ? "" : driver.gargv[0]);
    driver.gargc--;
    driver.gargv++;
  }
  if (!f && driver.gargc == 0) {
    f = driver.console_named ? nullptr : driver.stdin1;
    Note_File_Name("");
    driver.loading = source.silent = 0;
    driver.gargc = -1;
  }
  driver.input_file = f;
  return f;
}

// The user's configuration directory: $XDG_CONFIG_HOME, else ~/.config; "" when neither
// is known.
static std::string Config_Dir() {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = getenv("HOME");
  if (home && *home) return std::string(home) + "/.config";
  return "";
}

// Whether dir is the current directory (the same directory, by whatever path).
static bool Is_Current_Dir(const std::string& dir) {
  std::error_code e;
  return !dir.empty() && std::filesystem::equivalent(dir, ".", e);
}

// A file in the current directory may come from anyone who handed the directory out:
// it runs only where the user said so, on the command line or in the trust file.
static bool Current_Dir_Trusted(const char* trusted_dir, const std::string& trust_file) {
  if (trusted_dir && Is_Current_Dir(trusted_dir)) return true;
  if (trust_file.empty()) return false;
  std::ifstream list(trust_file);
  std::string line;
  while (std::getline(list, line)) {
    size_t end = line.find_last_not_of(" \t\r");
    line.erase(end == std::string::npos ? 0 : end + 1);
    // Only an absolute name: a relative one would trust wherever tavro runs.
    if (!line.empty() && line[0] == '/' && Is_Current_Dir(line)) return true;
  }
  return false;
}

Init_Lookup open_init(const char* base, const char* trusted_dir) {
  Init_Lookup found;
  std::string config = Config_Dir();
  if (!config.empty()) found.trust_file = config + "/" + base + "/trusted";
  std::string dir = driver.first_arg ? driver.first_arg : "";
  size_t cut = dir.find_last_of('/');
  if (cut == std::string::npos) cut = dir.find_last_of('\\');
  bool has_dir = cut != std::string::npos;
  dir = has_dir ? dir.substr(0, cut) : std::string();
  // The program's own directory is the installation's, wherever it is.
  bool trusted = (has_dir && Is_Current_Dir(dir.empty() ? "/" : dir)) ||
                 Current_Dir_Trusted(trusted_dir, found.trust_file);
  const std::string candidates[] = {
      std::string(".") + base + "rc",
      std::string(base) + ".ini",
      dir + "/." + base + "rc",
      dir + "/" + base + ".ini",
  };
  for (int i = 0; i < 4; i++) {
    const std::string& c = candidates[i];
    if (i >= 2 && !has_dir) break;
    if (c.size() >= 100) continue;  // the names are built in a 100-character buffer
    if (i < 2 && !trusted) {
      std::error_code e;
      if (found.skipped.empty() && std::filesystem::is_regular_file(c, e)) found.skipped = c;
      continue;
    }
    if ((found.file = fopen(c.c_str(), "r"))) return found;
  }
  // Last, the start-up file of the user's configuration, wherever the program is run.
  if (!config.empty()) found.file = fopen((config + "/" + base + "/" + base + "rc").c_str(), "r");
  return found;
}

void Set_Arguments(const char* program, int count, char** files, FILE* console) {
  driver.first_arg = program;
  driver.gargc = count;
  driver.gargv = files;
  driver.stdin1 = console;
}

void Set_Loading(FILE* file) {
  driver.loading = source.silent = 1;
  driver.input_file = file;
}

size_t Take_Input(const char* text, size_t n) {
  n = std::min(n, static_cast<size_t>(Input_Size - 2));
  // A NUL byte is nothing, as in a file; the buffer's own NUL ends the text, and an empty
  // text is the end of the input, so a piece of NULs alone hands over nothing.
  size_t kept = 0;
  for (size_t i = 0; i < n; i++)
    if (text[i] != 0) source.StringToBeExecuted[kept++] = text[i];
  source.StringToBeExecuted[kept] = 0;
  source.new_data = kept > 0 || n == 0;
  // An interrupt that came while the console waited belongs to no statement. One that
  // comes between the statements of a line stays, and ends the next one.
  Drop_Pending_Interrupt();
  return n;
}

size_t Take_Input_Line(std::string_view text, size_t at) {
  // Looked for no further than the buffer takes at once: searching a line of megabytes
  // whole for each piece of it would take quadratic time.
  const size_t upto = std::min(text.size(), at + Input_Size);
  size_t e = at;
  while (e < upto && text[e] != '\r' && text[e] != '\n') e++;
  if (e < upto) {
    if (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') e++;
    e++;
  }
  return at + Take_Input(text.data() + at, e - at);
}

bool Reading_Data() { return source.reading; }
bool File_Missing() { return driver.file_missing; }
bool Inside_Statement() { return source.inside; }

// ---------------------------------------------------------------------------------------
// The console front end

const char* Prompt_Word(int busy) {
  if (source.reading) {
    return source.inside && !scanner.inReadF ? "??" : "?";
  }
  return busy || source.inside ? ">>" : ">";
}

void Interrupt_Input() {
  if (source.reading) {
    driver.interrupted = true;
    on_int(Abandon_Interrupt);
  }
  on_int(Abandon_Signal);
}

bool Interrupt_Pending() { return interrupt_state.BreakOutOfProcessing == Break_Interrupt; }

bool Take_Interrupted() {
  bool was = driver.interrupted;
  driver.interrupted = false;
  return was;
}

static void Add_Bound(IPtr a, std::vector<std::string>* words) {
  int16_t i = B(a)->assoc.var_index;
  if (i > 0 && Kind(B(a)->assoc.var_value) != Undef) words->push_back(Id_String(i));
}

std::vector<std::string> Completions(bool directive) {
  std::vector<std::string> words;
  if (directive) {
    for (int i = 0; const char* w = Directive_Word(i); i++) words.push_back(w);
  } else {
    for (const Binding& b : keywords.Table)
      if (b.key) words.push_back(b.key);
    // The built-ins and what a function being run binds, then the globals.
    for (IPtr e = bindings.Environment; e != Nil; e = B(e)->list.next)
      Add_Bound(B(e)->list.info, &words);
    for (int i = 1; i <= symbols.known; i++) Add_Bound(Global_Val(static_cast<int16_t>(i)), &words);
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// The binding of name, or Nil.
static IPtr Assoc_Of(const std::string& name) {
  IPtr assoc = Nil;
  for (IPtr e = bindings.Environment; e != Nil && assoc == Nil; e = B(e)->list.next) {
    IPtr a = B(e)->list.info;
    int16_t i = B(a)->assoc.var_index;
    if (i > 0 && name == Id_String(i)) assoc = a;
  }
  // Looked up without find_id, which would enter a name that is new.
  for (int i = 1; i <= symbols.known && assoc == Nil; i++)
    if (name == Id_String(static_cast<int16_t>(i))) assoc = Global_Val(static_cast<int16_t>(i));
  return assoc;
}

IPtr Value_Of(const std::string& name) {
  IPtr assoc = Assoc_Of(name);
  if (assoc == Nil || Kind(B(assoc)->assoc.var_value) == Undef) return Nil;
  return B(assoc)->assoc.var_value;
}

Name_Binding Binding_Of(const std::string& name) {
  Name_Binding b;
  IPtr assoc = Assoc_Of(name);
  if (assoc == Nil) return b;
  IPtr v = B(assoc)->assoc.var_value;
  if (Kind(v) == Undef) return b;
  b.kind = Kind(v);
  if (b.kind == Predef) b.pd_row = B(v)->pd.pd_name;
  if (b.kind == Set || b.kind == Tuple || b.kind == String) b.size = mcLen(v);
  return b;
}

void Limit_Memory(long bytes) { Set_Memory_Ceiling(bytes); }

bool Take_Reported() { return Take_Reported_Flag(); }

bool Take_Failed() { return Take_Failed_Flag(); }

bool Flush_Files() {
  auto failed = File_Flush_All();
  for (const auto& [name, error] : failed)
    mcEprintf("\n!Error: %s\n", Write_Failed_Text(name.c_str(), error).c_str());
  return failed.empty();
}

bool Value_Shown() { return driver.value_shown; }

void Set_Stop_On_Error() { Stop_On_Error(); }
