// The read-execute driver: one input unit per cycle, the recovery point every error
// returns to, the resting-state checks, and the console start-up helpers.
// At rest the operand stack is empty and Environment is Base_Env.
#include "interp.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/stack.h"
#include "../common/interrupt.h"
#include "../common/switches.h"
#include "../common/block.h"
#include "../common/hooks.h"
#include "../common/host.h"
#include "../data/filetab.h"
#include "../data/manager.h"
#include "../vm/mc_io.h"
#include "../vm/signals.h"
#include "../data/symbol.h"
#include "../vm/instr.h"
#include "../front/ast.h"
#include "debug.h"
#include "directives.h"
#include "readers.h"
#include "../front/codegen.h"
#include "../front/emitter.h"
#include "../vm/exec.h"
#include "../front/parse.h"
#include "../front/tokens.h"
#include "../front/keywords.h"
#include "../front/scanner.h"

Driver_State driver;

void no_prompt(int b) { source.silent = static_cast<flag>(b); }

static long Clock_Ms() {
  using namespace std::chrono;
  return static_cast<long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ---------------------------------------------------------------------------------------
// One input unit: parse, generate, run.

// While a unit is parsed; a read during a run parses one of its own.
struct Parsing_Guard {
  flag saved = driver.parsing;
  Parsing_Guard() { driver.parsing = 1; }
  ~Parsing_Guard() { driver.parsing = saved; }
  Parsing_Guard(const Parsing_Guard&) = delete;
  Parsing_Guard& operator=(const Parsing_Guard&) = delete;
};

// Code run while other code is suspended (a read, the debugger) numbers its hidden
// variables from the same end as the suspended code, whose former may be midway through
// its accumulator: the new code gets bindings of its own for every hidden index handed out
// so far, in front of Environment.
static void Bind_Hidden(int16_t lowest) {
  for (int16_t i = lowest; i < 0; i++) {
    Slot_Frame frame;
    IPtr* a = Push_Slot();
    *a = New_Block(Assoc, 0);
    B(*a)->assoc.var_index = i;
    B(*a)->assoc.var_value = OM;
    bindings.Environment = New_List(*a, bindings.Environment);
  }
}

void ReadExecute(const char* new_prompt, int expr_only, FILE* f, int16_t* last) {
  bool nested = source.reading;  // a read or the debugger, inside running code
  AST_Reset();
  // The running code stays reachable while new code is made; the result goes in its slot.
  IPtr* base = stack.Top;
  Push(machine.PC.ep_ptr);
  // The line of a suspended statement (read, the debugger) is its own again afterwards.
  Push(machine.Last_Line);
  machine.Last_Line = Nil;
  Exec_Point saved_pc = machine.PC;
  if (f) fpush(f, *last);
  source.inside = 0;
  source.last_prompt = new_prompt;
  if (driver.need_prompt) prompt(new_prompt);
  driver.need_prompt = 0;

  Clear();
  int failed = 0;
  {
    Parsing_Guard guard;
    failed = yyparse();
  }
  Source_Flush();
  IPtr tree = parser.parsed;
  fflush(stdout);
  if (failed) Jump_Err_Ret();
  if (f) *last = static_cast<int16_t>(fpop());

  Start_Code();
  bool is_expr = false;
  if (!expr_only && AST_Kind(tree) == TK_PROGRAM) {
    w_Prog(tree);
  } else {
    IPtr t = tree;
    while (AST_Kind(t) == TK_STMT) t = AST_2(t);
    if (AST_Kind(t) == TK_EXPR_STMT && AST_Kind(AST_1(t)) != TK_IF) {
      w_Expr(AST_1(t));
      is_expr = true;
    } else if (expr_only) {
      Report("Error", "Input must be an expression");
    } else {
      w_Stmt(tree, 0);
    }
  }
  Stop_Code();
  parser.Live_AST = Nil;

  IPtr env = bindings.Environment;
  if (nested) Bind_Hidden(symbols.Anons);
  machine.PC.ep_ptr = parser.New_Code;
  machine.PC.ep_offset = 0;
  Execute();
  bindings.Environment = env;
  machine.PC = saved_pc;
  tv_assert(stack.Top == base + (is_expr ? 3 : 2));
  // Exactly one value is left: the expression's, or Nil for a statement or a program.
  // A nested run must not hand back a slot of the suspended code instead.
  IPtr result = is_expr ? *stack.Top : Nil;
  machine.Last_Line = base[2];
  stack.Top = base + 1;
  *stack.Top = result;
}

static void Done_Running() {
  if (driver.still_running) {
    driver.still_running = 0;
    host.still_running_unpopup();
    host.focus_console();
  }
}

std::string Elapsed_Text(long ms) {
  char text[96];
  snprintf(text, sizeof text, "Elapsed time:\n%ld.%03ld  seconds", ms / 1000, ms % 1000);
  return text;
}

// Debug and sanitizer builds check the whole store after every statement, so that a broken
// reference is found near where it was made rather than at some later collection.
static void Check_Store() {
#ifdef TAVRO_VERIFY_STORE
  const char* why = nullptr;
  if (!Verify_Store(&why)) Assert_Fail(why, __FILE__, __LINE__);
#endif
}

// The recovery path: what a report abandoned is let go, the traceback shown.
static void Recover() {
  Pop_Data_Files();  // a failed read from a file leaves input to the console again
  Release_Anonymous();
  Done_Running();
  if (switches.stack_dump) {
    for (IPtr* s = stack.Jump_Top ? stack.Jump_Top : stack.Top; s > stack.AStack; s--) {
      IPtr e = *s;
      if (e && Kind(e) == Func && B(e)->close.cl_src != Nil &&
          Kind(B(e)->close.cl_src) == String) {
        std::string line = "stack>>> ";
        line += Str_Val(B(e)->close.cl_src);
        line += "\n";
        mcPutString(line.c_str());
      }
    }
  }
  source.CodeIsExecuting = 0;
  machine.Executing = 0;
  host.restore_cursor();
  // At rest as after a statement that succeeded: what the report abandoned is let go now.
  mcMkEmpty();
  bindings.Environment = bindings.Base_Env;
}

// Debug and sanitizer builds check after every cycle, failed or not, that the interpreter
// is at rest: nothing left on the stack, the base environment, no data file open for a
// read, the interrupt signal not held.
static void Check_Rest() {
#ifdef TAVRO_VERIFY_STORE
  tv_assert(mcIsEmpty());
  tv_assert(bindings.Environment == bindings.Base_Env);
  tv_assert(scanner.pushes == 0);
  tv_assert(!Signals_Held_Now());
#endif
}

// One cycle: returns normally or through the recovery path.
static void Cycle() {
  driver.value_shown = false;
  store.counting = true;  // from the first statement on, for TAVRO_FAIL_ALLOC
  mcMkEmpty();
  bindings.Environment = bindings.Base_Env;
  driver.leap = -1;
  source.reading = 0;
  // A failed cycle leaves its statement's line behind; ReadExecute hands back the line it
  // found, and a bare expression, which has no line of its own, would show that stale one
  // when printing its value fails.
  machine.Last_Line = Nil;
  stack.Jump_Top = nullptr;
  try {
    int16_t dummy = 0;
    long t0 = Clock_Ms();
    ReadExecute(">", 0, nullptr, &dummy);
    long t1 = Clock_Ms();
    Done_Running();
    if (driver.Timing) host.message_box(Elapsed_Text(t1 - t0).c_str(), "Calculation Finished");
    IPtr v = *stack.Top;
    if (v != Nil && v != NonPrint) {
      driver.value_shown = true;
      mcPrint(v, stdout, 1);
      mcFlush(stdout);
    }
    stack.Top--;
    tv_assert(mcIsEmpty());
    tv_assert(bindings.Environment == bindings.Base_Env);
  } catch (const Recovery&) {
    Recover();
  } catch (const std::bad_alloc&) {
    // Memory outside the store ran out where no walk expected it: the exhaustion report,
    // then the recovery as after any report.
    try {
      Memory_Exhausted();
    } catch (const Recovery&) {
      Recover();
    }
  }
  Check_Store();
  Check_Rest();
  Stop_If_Reported();
}

void Execute_TAVRO_Line() {
  Cycle();
  source.CodeIsExecuting = (source.reading && source.DelayAfterIncluding) ? 1 : 0;
  source.inside = 0;
  if (interrupt_state.BreakOutOfProcessing == Break_Interrupt) {
    source.CodeIsWaiting = 0;
    source.CodeIsExecuting = 0;
    return;
  }
  while (source.Including) {
    // An interrupt that no statement took (directives and includes allocate little, and
    // a file that includes itself several times would run on for ages) ends the include
    // files, as the console's Ctrl-C is meant to.
    if (interrupt_state.BreakOutOfProcessing == Break_Interrupt) {
      interrupt_state.BreakOutOfProcessing = Break_None;
      driver.interrupted = true;
      mcPutString("\nINTERRUPT\n");
      yyclear();
      break;
    }
    Cycle();
  }
  if (driver.CurrentLine < driver.EndLine || source.StatementCount < driver.NumStatements) {
    source.CodeIsWaiting = 1;
  } else {
    source.CodeIsWaiting = 0;
    host.prompt(source.CodeIsExecuting);
  }
}

// ---------------------------------------------------------------------------------------
// Console start-up

// The name "-" stands for the console input; once it has been named, the console is not
// read again after the last file.
FILE* next_file() {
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
    driver.gargc--;
    driver.gargv++;
  }
  if (!f && driver.gargc == 0) {
    f = driver.console_named ? nullptr : driver.stdin1;
    driver.loading = source.silent = 0;
    driver.gargc = -1;
  }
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

FILE* open_init(const char* base) {
  std::string dir = driver.first_arg ? driver.first_arg : "";
  size_t cut = dir.find_last_of('/');
  if (cut == std::string::npos) cut = dir.find_last_of('\\');
  bool has_dir = cut != std::string::npos;
  dir = has_dir ? dir.substr(0, cut) : std::string();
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
    if (FILE* f = fopen(c.c_str(), "r")) return f;
  }
  // Last, the start-up file of the user's configuration, wherever the program is run.
  std::string config = Config_Dir();
  if (config.empty()) return nullptr;
  return fopen((config + "/" + base + "/" + base + "rc").c_str(), "r");
}

void Set_Arguments(const char* program, int count, char** files, FILE* console) {
  driver.first_arg = program;
  driver.gargc = count;
  driver.gargv = files;
  driver.stdin1 = console;
}

void Set_Loading() { driver.loading = source.silent = 1; }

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
    if (scanner.inReadF) return "";
    return source.inside ? "??" : "?";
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

Name_Binding Binding_Of(const std::string& name) {
  IPtr assoc = Nil;
  for (IPtr e = bindings.Environment; e != Nil && assoc == Nil; e = B(e)->list.next) {
    IPtr a = B(e)->list.info;
    int16_t i = B(a)->assoc.var_index;
    if (i > 0 && name == Id_String(i)) assoc = a;
  }
  // Looked up without find_id, which would enter a name that is new.
  for (int i = 1; i <= symbols.known && assoc == Nil; i++)
    if (name == Id_String(static_cast<int16_t>(i))) assoc = Global_Val(static_cast<int16_t>(i));
  Name_Binding b;
  if (assoc == Nil) return b;
  IPtr v = B(assoc)->assoc.var_value;
  if (Kind(v) == Undef) return b;
  b.kind = Kind(v);
  if (b.kind == Predef) b.pd_row = B(v)->pd.pd_name;
  return b;
}

bool Take_Reported() { return Take_Reported_Flag(); }

bool Take_Failed() { return Take_Failed_Flag(); }

bool Value_Shown() { return driver.value_shown; }

void Set_Stop_On_Error() { Stop_On_Error(); }


// ---------------------------------------------------------------------------------------
// What the store asks of the driver: the host's poll, the interrupt, the still-running box.

static void On_Alloc(bool poll) {
  if (poll) host.poll();
  if (!interrupt_state.BreakOutOfProcessing) return;
  driver.interrupted = true;
  if (driver.still_running) {
    host.still_running_unpopup();
    driver.still_running = source.CodeIsWaiting = source.CodeIsExecuting = source.new_data =
        driver.Peeking = 0;
    reset_line();
    host.focus_console();
    host.prompt(0);
  }
  on_int(Abandon_Interrupt);
}

static void On_Collect(Store_Event event, int32_t in_use) {
  switch (event) {
    case Store_Event::Collected:
      // The box shows that a long run is alive; input typed directly needs none.
      if (driver.direct_input) return;
      if (!driver.still_running) {
        driver.still_running = 1;
        host.still_running_popup();
      }
      host.still_running_update(in_use);
      return;
    case Store_Event::Exhausted:
      // A unit abandoned half-parsed would leave the rest of its line to the parser as a
      // fragment: it goes with the unit, also when no collection put the box up first.
      if (driver.parsing) reset_line();
      if (!driver.still_running) return;
      driver.still_running = 0;
      source.CodeIsWaiting = 0;
      source.CodeIsExecuting = 0;
      reset_line();
      host.still_running_unpopup();
      host.focus_console();
      return;
  }
}

// ---------------------------------------------------------------------------------------
// Start-up of the interpreter, in the order the subsystems depend on each other.

// An abandoned input unit (on_int): the run state is reset and the rest of the input goes.
static void Abandon_Input(int code) {
  machine.Executing = 0;
  source.CodeIsExecuting = 0;
  source.new_data = 0;
  if (code == Abandon_Clear) source.CodeIsWaiting = 0;
  Clear();
  reset_line();
  source.inside = 0;
  prompt(source.last_prompt);
}

// What the store, the values and the machine ask of the front end and the driver.
static void Set_Hooks() {
  hooks.reset_line = reset_line;
  // Only while a unit is read or compiled: a running bare expression has no line.
  hooks.input_line = [] { return machine.Executing ? "" : Current_Line_Text().c_str(); };
  hooks.source_line = [] { return machine.Last_Line; };
  hooks.interrupt = on_int;
  hooks.hold_signals = Hold_Signals;
  hooks.release_signals = Release_Signals;
  hooks.show = show;
  hooks.print = mcPrint;
  hooks.flush = mcFlush;
  hooks.directive = Bang;
  hooks.single_step = Single_Step_Check;
  hooks.read_value = Read_Value;
  hooks.readf_item = Read_Item;
  hooks.end_read = End_Read;
  hooks.abandon_input = Abandon_Input;
}

void Init_TAVRO() {
  Set_Hooks();
  hooks.alloc = On_Alloc;
  hooks.collect = On_Collect;
  Init_Operations();
  Register_Roots({.code = &machine.PC.ep_ptr,
                  .new_code = &parser.New_Code,
                  .live_ast = &parser.Live_AST,
                  .last_line = &machine.Last_Line,
                  .func_list = &parser.Func_List,
                  .source_list = &parser.Source_List});
  Init_Store();
  Init_Symbols();
  Init_Key();
  hooks.bind_predefined();
  bindings.Base_Env = bindings.Environment;
  machine.PC.ep_ptr = Nil;
  machine.PC.ep_offset = 0;
  Init_Signals();
}
