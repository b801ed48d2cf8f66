// Directives: the split of a directive line, alias expansion, the dispatch table of
// directive words and the table of on/off switches. No directive reports through the
// recovery point; each prints its own messages.
#include "bang.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../common/errors.h"
#include "../data/manager.h"
#include "../vm/mc_io.h"
#include "debug.h"
#include "interp.h"
#include "scanner.h"
#include "tokens.h"


// Bang cuts a private copy of the line into a word and an argument, and loops: while the word
// names an alias, the line is rebuilt from the alias string and split again. Once it names none,
// Dispatch looks it up among the routines first and the switches second, and the routine's result
// travels back through Bang to its caller. The result is 0 except after a clear. The alias arrays
// are shared by the functions here, and only the slots below directives.aliases are in use.
static const char* const ON = "on";
static const char* const OFF = "off";

// ---------------------------------------------------------------------------------------
// Words

static bool Is_White(char c) { return c && isspace(static_cast<unsigned char>(c)); }

char* skip_space(char* s) {
  while (Is_White(*s)) s++;
  return s;
}

char* find_space(char* s) {
  while (*s && !Is_White(*s)) s++;
  return s;
}

// Accepts ASCII names only; the tests against 127 stand beside isalpha and isalnum because those
// follow the locale. x_1 passes, while _x, 1x and an empty string fail at the first character.
bool good_id(const char* s) {
  if (!isalpha(static_cast<unsigned char>(*s)) || static_cast<unsigned char>(*s) > 127)
    return false;
  for (; *s; s++)
    if (static_cast<unsigned char>(*s) > 127 ||
        !(isalnum(static_cast<unsigned char>(*s)) || *s == '_'))
      return false;
  return true;
}

// Cuts s at its first white space (the directives that take one word).
static char* First_Word(char* s) {
  *find_space(s) = 0;
  return s;
}

// ---------------------------------------------------------------------------------------
// Switches

void toggle(int16_t* var, const char* arg) {
  // The match is exact, case included. Any other argument, an empty one too, leaves the variable
  // alone and prints its state.
  if (!strcmp(arg, ON)) *var = 1;
  else if (!strcmp(arg, OFF)) *var = 0;
  else mcEprintf("!value is %s\n", *var ? ON : OFF);
}

// The closing null row ends the search in Dispatch and is subtracted in Directive_Word, so a new
// switch goes before it.
static const Cmd cmds[] = {
    {"setrandom", toggle, &switches.setrandom},
    {"echo", toggle, &switches.echo_mode},
    {"verbose", toggle, &switches.verbose},
    {"trace", toggle, &switches.trace_debug},
    {"source", toggle, &switches.store_source},
    {"stack", toggle, &switches.stack_dump},
    {"code", toggle, &switches.instruction_printing},
    {"gc", toggle, &switches.gc_debug},
    {"rational", toggle, &switches.do_rational},
    {"step", toggle, &switches.single_step},  // the single-step debugger
    {nullptr, nullptr, nullptr},
};

// ---------------------------------------------------------------------------------------
// Aliases

static std::string names[Max_Aliases], strings[Max_Aliases];
Directives_State directives;

// Gives the slot of the name, or directives.aliases when it is unknown. The second value is also
// the first free slot, which alias() fills; with a full table it is Max_Aliases, outside the
// arrays.
int find_alias(const char* name) {
  int i = 0;
  while (i < directives.aliases && names[i] != name) i++;
  return i;
}

// The pointer leads into the stored string and holds only until that alias is replaced or cleared.
const char* in_alias(const char* name) {
  int i = find_alias(name);
  return i < directives.aliases ? strings[i].c_str() : nullptr;
}

void alias(const char* name, const char* string) {
  int i = find_alias(name);
  // A known name is tested before the full table, so an alias can still be redefined when all
  // slots are taken.
  if (i < directives.aliases) {
    mcEprintf("!Duplicate alias '%s' replaces old definition\n", name);
  } else if (directives.aliases == Max_Aliases) {
    mcPutString("!Too many aliases\n");
    return;
  } else {
    directives.aliases++;
  }
  names[i] = name;
  strings[i] = string;
}

void Clear_Aliases() {
  for (int i = 0; i < directives.aliases; i++) names[i].clear(), strings[i].clear();
  directives.aliases = 0;
}

// ---------------------------------------------------------------------------------------
// Directive routines

static int Do_Alias(const char*, char* arg) {
  if (*arg) {
    char* name_end = find_space(arg);
    // The string must be found before the name is cut, as skip_space would stop at the zero. "t
    // trace on" gives the name t and the string "trace on".
    char* string = skip_space(name_end);
    *name_end = 0;
    alias(arg, string);
    return 0;
  }
  mcPutString("Alias\nString\n");
  for (int i = 0; i < directives.aliases; i++) {
    mcPutString(names[i].c_str());
    mcPutString("\n");
    mcPutString(strings[i].c_str());
    mcPutString("\n");
  }
  return 0;
}

static int Do_Credits(const char*, char*) {
  mcPutString("Click Help then click About TAVROW to see the credits.\n");
  return 0;
}

static int Do_Version(const char*, char*) {
  mcPutString("Click Help then click About TAVROW to see the version.\n");
  return 0;
}

static int Do_Clear(const char*, char*) {
  mcPutString("!clear complete\n");
  Clear();
  driver.inside = 0;
  // Bang zeroes this flag on entry, so it stays set only until the next directive.
  scanner.LastClear = 1;
  return TK_CLEAR;
}

static int Do_Quit(const char*, char*) { do_exit(0); }

// A word that does not start with a number yields 0; both callers act only on sizes above
// store.current_mem.
static long Long_Arg(char* arg) {
  long n = strtol(First_Word(arg), nullptr, 10);
  return n;
}

static int Do_Allocate(const char*, char* arg) {
  long n = Long_Arg(arg);
  // Grows until the size is reached or Add_Segment refuses, so the printed figure may be above or
  // below the request.
  while (n > store.current_mem && Add_Segment()) {
  }
  mcEprintf("Current GC memory = %ld, Limit = %ld\n", static_cast<long>(store.current_mem),
            static_cast<long>(store.max_mem));
  return 0;
}

static int Do_Memory(const char*, char* arg) {
  if (!*First_Word(arg)) {
    mcEprintf("Current GC memory = %ld, Limit = %ld\n", static_cast<long>(store.current_mem),
              static_cast<long>(store.max_mem));
    return 0;
  }
  // The limit changes only when n exceeds the memory already held; it may go down, but not to that
  // size or under it. With a large enough reach, a request for 3000000000 is stored as 2147483647.
  long n = Long_Arg(arg);
  // No more than the reserved store can serve (less than 2 GB only under a limit on
  // address space).
  long reach = static_cast<long>(Store_Reach());
  if (n > store.current_mem && n > reach && reach < INT32_MAX) {
    mcEprintf("A limit of %ld bytes cannot be reached: the data store has room for %ld\n", n,
              reach);
    n = reach;
  }
  // The limit is a 32-bit count of bytes.
  if (n > store.current_mem) store.max_mem = static_cast<int32_t>(n > INT32_MAX ? INT32_MAX : n);
  mcEprintf("Current GC memory = %ld, New Limit = %ld\n", static_cast<long>(store.current_mem),
            static_cast<long>(store.max_mem));
  return 0;
}

// The directive words in the order they are tried. A row without a routine is a
// directive this build does not provide yet.
static const Directive directive_words[] = {
    {"alias", Do_Alias},     {"pp", nullptr},          {"credits", Do_Credits},
    {"clear", Do_Clear},     {"quit", Do_Quit},        {"oms", nullptr},
    {"ids", nullptr},        {"all", nullptr},         {"locked", nullptr},
    {"version", Do_Version}, {"system", nullptr},      {"watch", nullptr},
    {"unwatch", nullptr},    {"lock", nullptr},        {"unlock", nullptr},
    {"allocate", Do_Allocate}, {"memory", Do_Memory},  {"include", nullptr},
    {"record", nullptr},
};

// ---------------------------------------------------------------------------------------
// Dispatch

static int Dispatch(const char* word, char* arg, const char* whole) {
  // A listed word without a routine is answered here and never reaches the switches.
  for (const Directive& d : directive_words) {
    if (strcmp(d.word, word) != 0) continue;
    if (d.action) return d.action(word, arg);
    mcEprintf("!%s is not available yet\n", word);
    return 0;
  }
  for (const Cmd* c = cmds; c->cmd; c++)
    if (!strcmp(c->cmd, word)) {
      c->cmd_action(c->var, arg);
      return 0;
    }
  mcEprintf("Unknown compiler directive \"%s\" ignored\n", whole);
  return 0;
}

static void Trim_End(char* s) {
  size_t n = strlen(s);
  while (n > 0 && Is_White(s[n - 1])) s[--n] = 0;
}

// The text must hold at least its first character, which is skipped unread. With the alias t for
// trace, "!t on" is split into t and on, rebuilt as "!trace on" and split again, and Dispatch gets
// trace and on. Aliases are looked up first, so one hides a directive or switch of the same name.
int Bang(char* text) {
  constexpr int Expanded_Size = 100;
  constexpr int Max_Expansions = 10;
  scanner.LastClear = 0;
  std::string line = text;
  for (int expansions = 0;; expansions++) {
    // Kept whole for the messages, since the split writes zeros into line.
    std::string whole = line;
    char* start = line.data();
    char* word = skip_space(start + 1);
    char* word_end = find_space(word);
    char* arg = skip_space(word_end);
    *word_end = 0;
    Trim_End(arg);
    const char* s = in_alias(word);
    if (!s) return Dispatch(word, arg, whole.c_str());
    // Ten substitutions are allowed, at expansions 0 to 9. A word that is still an alias after
    // them drops the line, which ends aliases that lead back to themselves.
    if (expansions == Max_Expansions) {
      mcEprintf("!Alias loop in '%s'.  Ignored.\n", whole.c_str());
      return 0;
    }
    char expanded[Expanded_Size];
    // arg points into line, so the new text is built in its own buffer before line is assigned. At
    // most 99 characters are kept.
    snprintf(expanded, sizeof expanded, "!%s %s", s, arg);
    line = expanded;
  }
}

// Numbers both tables as one: with 19 directive words and 10 switches, 0 is alias, 19 is
// setrandom, 28 is step and 29 gives null. Words without a routine count too.
const char* Directive_Word(int i) {
  constexpr int words = static_cast<int>(sizeof directive_words / sizeof directive_words[0]);
  constexpr int toggles = static_cast<int>(sizeof cmds / sizeof cmds[0]) - 1;  // the closing row
  if (i < 0 || i >= words + toggles) return nullptr;
  return i < words ? directive_words[i].word : cmds[i - words].cmd;
}
