// SPDX-License-Identifier: GPL-3.0-or-later
#include "session.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/hooks.h"
#include "common/host.h"
#include "common/interrupt.h"
#include "common/switches.h"
#include "data/manager.h"
#include "data/symbol.h"
#include "driver/interp.h"
#include "front/scanner.h"
#include "graph/graph.h"
#include "predef/predef.h"
#include "vm/exec.h"
#include "vm/signals.h"
#ifdef TAVRO_HAVE_SURFACE
#include "surface/surface.h"
#endif

namespace {

struct Input {
  std::string text;
  size_t at = 0;
  bool done = false;
  std::string out;
};
Input input;

// The inputs of a console start-up, read a line at a time as the terminal reads them.
struct Files {
  FILE* current = nullptr;  // the input being read; nullptr when none is left
  FILE* console = nullptr;  // the console input that follows the files
  std::string pending;      // the line read and how much of it was handed over
  size_t pending_at = 0;
  std::vector<std::string> names;
  std::vector<char*> argv;
};
Files files;

// The text every directive line must come from (with its NUL bytes dropped, as the scanner
// drops them), and whether a directive is a fault at all.
std::string directive_source;
bool forbid_directives = false;
int (*run_directive)(char*) = nullptr;

Session_Limits limits;
int16_t known_at_start = 0;  // the identifiers of the built-ins and the start-up
std::string work_dir;        // the process's own directory, emptied after every input

// Removes the files the input wrote (transcripts, data files), so that they do not grow
// from input to input; an input that was slow only because of its forerunners' files
// would be no fault of its own.
void Empty_Work_Dir() {
  DIR* d = opendir(".");
  if (!d) return;
  while (dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) unlink(e->d_name);
  closedir(d);
}

void Leave_Work_Dir() {
  Empty_Work_Dir();
  if (chdir("..") == 0) rmdir(work_dir.c_str());
}

// Entered at the first input, after the fuzzer has read its files by their names.
void Enter_Work_Dir() {
  if (!work_dir.empty()) return;
  work_dir = "run-" + std::to_string(getpid());
  if (mkdir(work_dir.c_str(), 0700) == 0 && chdir(work_dir.c_str()) == 0) atexit(Leave_Work_Dir);
}

void Put_String(const char* s) {
  // Kept to a bound: a loop of prints within the budget can still write megabytes.
  if (input.out.size() < (1u << 20)) input.out += s;
}

// One line of a file, newline included, NUL bytes dropped as the terminal drops them;
// false at its end.
bool File_Line(FILE* f, std::string* line) {
  line->clear();
  for (int c; (c = getc(f)) != EOF;) {
    if (c == 0) continue;
    *line += static_cast<char>(c);
    if (c == '\n') break;
  }
  return !line->empty();
}

// The next piece of the start-up inputs; false when every one has ended. The console
// comes last: what follows it is typed at the console (the harness's own text).
bool Next_File_Text() {
  while (files.pending_at == files.pending.size()) {
    files.pending.clear();
    files.pending_at = 0;
    if (!files.current) return false;
    if (File_Line(files.current, &files.pending)) break;
    if (files.current == files.console) return false;
    fclose(files.current);
    files.current = next_file();
  }
  files.pending_at = Take_Input_Line(files.pending, files.pending_at);
  return true;
}

// At the end of the input the cycle waiting for more is dropped, as the kernel does. The
// drop discards the rest of the current line, which may ask for more once again: then
// there is none.
bool Wait_Input() {
  if (Next_File_Text()) return true;
  if (input.at == input.text.size()) {
    if (input.done) return false;
    input.done = true;
    on_int(Abandon_Signal);
  }
  input.at = Take_Input_Line(input.text, input.at);
  return true;
}

[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "fuzz: %s\n--- console text ---\n%s\n", what, input.out.c_str());
  abort();
}

void Exit(int status) {
  fprintf(stderr, "fuzz: the interpreter exited with status %d\n", status);
  Fail("exit");
}

// A directive line (its "!" included) comes whole from the input, never from the tail of a
// longer line; a syntax error's own "!clear" excepted.
int Checked_Directive(char* line) {
  const bool queued = !strcmp(line, "!clear");
  if (forbid_directives && !queued) Fail("a directive ran from a data file");
  if (!source.Including && !queued && directive_source.find(line) == std::string::npos) {
    fprintf(stderr, "fuzz: the directive line: \"%s\"\n", line);
    Fail("a directive ran that no line of the input holds");
  }
  return run_directive(line);
}

void Nothing() {}
void No_Delay(int32_t) {}
const char* About_Text(About) { return "TAVRO (fuzzing)\n"; }

// A clock of the input's own, as a person would press Ctrl-C: work the step budget does not
// count (a walk over a value with billions of shared parts, an include file that includes
// itself on every line) is interrupted after a second, wherever it is, and from then on
// every tenth of a second.
void On_Alarm(int) { interrupt_state.BreakOutOfProcessing = Break_Interrupt; }

void Set_Alarm(long ms) {
  itimerval t{};
  t.it_value.tv_sec = ms / 1000;
  t.it_value.tv_usec = (ms % 1000) * 1000;
  if (ms > 0) t.it_interval.tv_usec = 100000;
  setitimer(ITIMER_REAL, &t, nullptr);
}

// The text directive lines must come from: the input's own, with the statement after it.
void Set_Directive_Source(std::string_view text) {
  directive_source.clear();
  for (char c : text)
    if (c != 0) directive_source += c;
}

void Run_Text(std::string_view text) {
  // The switches are the directives' to set within one input; each input starts afresh,
  // so that one that ends with the debugger or the trace on leaves nothing behind.
  switches = Switches_State{};
  input.text.assign(text);
  if (!input.text.empty() && input.text.back() != '\n') input.text += '\n';
  input.at = 0;
  input.done = false;
#ifdef TAVRO_STEP_BUDGET
  machine.step_budget = limits.steps;
#endif
  signal(SIGALRM, On_Alarm);
  Set_Alarm(limits.alarm_ms);
  while (!input.done) Execute_TAVRO_Line();
  Set_Alarm(0);
  // A late alarm belongs to no statement.
  if (interrupt_state.BreakOutOfProcessing == Break_Interrupt)
    interrupt_state.BreakOutOfProcessing = Break_None;
#ifdef TAVRO_STEP_BUDGET
  machine.step_budget = -1;
#endif
}

// At rest after the input: nothing on the stack, the base environment, no include or data
// file open, the interrupt signal not held, and a store whose every block and reference
// is sound.
void Check_Rest(const std::string& out) {
  const char* why = nullptr;
  if (!Verify_Store(&why)) {
    fprintf(stderr, "fuzz: store: %s\n", why);
    input.out = out;
    Fail("the store is broken");
  }
  if (!mcIsEmpty() || bindings.Environment != bindings.Base_Env || scanner.pushes != 0 ||
      Signals_Held_Now()) {
    input.out = out;
    Fail("not at rest after the input");
  }
}

// Each input starts with the names it makes unbound and the memory limit as set, so that
// one that filled the store or raised the limit leaves nothing for the next.
void Forget_Input() {
  for (int i = known_at_start + 1; i <= symbols.known; i++) {
    IPtr a = Global_Val(static_cast<int16_t>(i));
    if (a != Nil) B(a)->assoc.var_value = OM;
  }
  if (store.current_mem <= limits.max_mem) store.max_mem = limits.max_mem;
}

}  // namespace

void Session_Start(const Session_Limits& l) {
  limits = l;
  host.put_string = Put_String;
  host.wait_input = Wait_Input;
  host.exit = Exit;
  host.quit = Nothing;
  host.system = Nothing;
  host.about = About_Text;
  host.graph.delay = No_Delay;
#ifdef TAVRO_HAVE_SURFACE
  if (limits.surface) Surface_Install(640, 480);
#endif
  Set_Arguments("tavro", 0, nullptr, nullptr);
  Install_Predefined();
  Init_TAVRO();
  Start_Graph();
  run_directive = hooks.directive;
  hooks.directive = Checked_Directive;
  store.max_mem = limits.max_mem;
  known_at_start = symbols.known;
}

namespace {

// After the input: the interpreter at rest, and a statement that still works.
void Check_After(const std::string& out) {
  Check_Rest(out);
  // At rest: a statement that allocates runs and prints its value. The input may have
  // switched output off or left a file open for recording; neither hides this value from
  // the console text.
  input.out.clear();
  Forget_Input();
  Run_Text("fuzz_check := {7 * 191}; fuzz_check;\n");
  if (input.out.find("1337") == std::string::npos) {
    input.out = out + "\n--- then ---\n" + input.out;
    Fail("the statement after the input did not work");
  }
  Empty_Work_Dir();
  // TAVRO_FUZZ_ECHO=1 shows the console text, to read what an input did.
  static const bool echo = getenv("TAVRO_FUZZ_ECHO") != nullptr;
  if (echo) fwrite(out.data(), 1, out.size(), stdout);
}

void Write_File(const std::string& name, const std::string& text) {
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) Fail("cannot write an input file");
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// What may rightly keep the first line of the next input from running: a directive (an
// alias, a switch, a quit, an include), a read taking it as data, the debugger, an
// interrupt (the budget's or the alarm's), a fatal report or a full store.
bool May_Stop_Next(const std::string& before, const std::string& out) {
  for (const char* word : {"!", "read", "quit", "step", "get_coord"})
    if (before.find(word) != std::string::npos) return true;
  for (const char* word : {"INTERRUPT", "exhausted", "Fatal", "Stack Overflow"})
    if (out.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

std::string Session_Run(std::string_view text) {
  Enter_Work_Dir();
  Forget_Input();
  input.out.clear();
  Set_Directive_Source(text);
  Run_Text(text);
  std::string out = std::move(input.out);
  Check_After(out);
  return out;
}

std::string Session_Run_Inputs(const std::vector<std::string>& texts, bool startup,
                               const std::string* console) {
  static const char* const Marker = "fuzz_seen := 4321 * 3; fuzz_seen;\n";
  static const char* const Marked = "12963";
  Enter_Work_Dir();
  Forget_Input();
  input.out.clear();
  // The console follows the files, as at a terminal; without a console input of its own
  // the user presses Enter there, so that the files end as they end before typed text.
  std::vector<std::string> inputs(texts);
  inputs.push_back(console ? *console : "");
  const std::string before = texts.empty() ? "" : texts[0];
  inputs[1] = Marker + inputs[1];
  if (inputs.back().empty() || inputs.back().back() != '\n') inputs.back() += '\n';
  std::string all;
  for (const std::string& t : inputs) all += t;
  Set_Directive_Source(all);
  files.names.clear();
  for (size_t i = 0; i < texts.size(); i++) {
    files.names.push_back(Session_File(("-" + std::to_string(i) + ".tvr").c_str()));
    Write_File(files.names.back(), inputs[i]);
  }
  const std::string console_name = Session_File("-console.txt");
  Write_File(console_name, inputs.back());
  files.console = fopen(console_name.c_str(), "rb");
  files.argv.clear();
  for (size_t i = startup ? 1 : 0; i < files.names.size(); i++)
    files.argv.push_back(files.names[i].data());
  driver.console_named = 0;
  Set_Arguments("tavro", static_cast<int>(files.argv.size()), files.argv.data(), files.console);
  if (startup && !files.names.empty()) {
    files.current = fopen(files.names[0].c_str(), "rb");
    Set_Loading(files.current);
  } else {
    files.current = next_file();
  }
  Run_Text("");
  if (files.current && files.current != files.console) fclose(files.current);
  files.current = nullptr;
  if (files.console) fclose(files.console);
  files.console = nullptr;
  files.pending.clear();
  files.pending_at = 0;
  Set_Arguments("tavro", 0, nullptr, nullptr);
  std::string out = std::move(input.out);
  if (out.find(Marked) == std::string::npos && !May_Stop_Next(before, out)) {
    input.out = out;
    Fail("the first line of the next input did not run");
  }
  Check_After(out);
  return out;
}

void Session_Forbid_Directives(bool forbid) { forbid_directives = forbid; }

std::string Session_File(const char* suffix) {
  Enter_Work_Dir();
  return "fuzz-" + std::to_string(getpid()) + suffix;
}
