// SPDX-License-Identifier: GPL-3.0-or-later
// Directives: the split of a directive line, alias expansion and the dispatch table of
// directive words; a word of no directive may name an on/off switch (Set_Switch of the
// switches). Each directive prints its own messages; only an include nested too deeply
// abandons the input.
#include "directives.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../common/errors.h"
#include "../common/host.h"
#include "../common/license.h"
#include "../common/switches.h"
#include "../data/filetab.h"
#include "../data/manager.h"
#include "../data/symbol.h"
#include "../front/scanner.h"
#include "../front/tokens.h"
#include "../vm/mc_io.h"
#include "debug.h"
#include "interp.h"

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
// Aliases

Directives_State directives;

int find_alias(const char* name) {
  int i = 0;
  while (i < directives.aliases && directives.names[i] != name) i++;
  return i;
}

const char* in_alias(const char* name) {
  int i = find_alias(name);
  return i < directives.aliases ? directives.strings[i].c_str() : nullptr;
}

void alias(const char* name, const char* string) {
  int i = find_alias(name);
  if (i < directives.aliases) {
    mcEprintf("!Duplicate alias '%s' replaces old definition\n", name);
  } else if (directives.aliases == Max_Aliases) {
    mcPutString("!Too many aliases\n");
    return;
  } else {
    directives.aliases++;
  }
  directives.names[i] = name;
  directives.strings[i] = string;
}

void Clear_Aliases() {
  for (int i = 0; i < directives.aliases; i++)
    directives.names[i].clear(), directives.strings[i].clear();
  directives.aliases = 0;
}

// ---------------------------------------------------------------------------------------
// Directive routines

static int Do_Alias(const char*, char* arg) {
  if (*arg) {
    char* name_end = find_space(arg);
    char* string = skip_space(name_end);
    *name_end = 0;
    alias(arg, string);
    return 0;
  }
  mcPutString("Alias\nString\n");
  for (int i = 0; i < directives.aliases; i++) {
    mcPutString(directives.names[i].c_str());
    mcPutString("\n");
    mcPutString(directives.strings[i].c_str());
    mcPutString("\n");
  }
  return 0;
}

// Where the credits and the version are shown depends on the host; the licence is the same
// everywhere.
static int Do_Credits(const char*, char*) {
  mcPutString(host.about(About::credits));
  mcPutString(TAVRO_LICENSE "\n");
  return 0;
}

static int Do_Version(const char*, char*) {
  mcPutString(host.about(About::version));
  return 0;
}

// The manual's entry for a name (a directive may be asked for with its "!"), or its topics.
static int Do_Help(const char*, char* arg) {
  constexpr int Width = 75;
  std::string name = First_Word(arg);
  if (name.starts_with("!")) name.erase(0, 1);
  if (name.empty()) {
    mcPutString(Manual_Topics(Width).c_str());
    return 0;
  }
  std::string entry = Manual_Entry(name, Width);
  if (entry.empty()) mcEprintf("!No help for '%s': !help alone lists the topics\n", name.c_str());
  else mcPutString(entry.c_str());
  return 0;
}

static int Do_Clear(const char*, char*) {
  mcPutString("!clear complete\n");
  Clear();
  source.inside = 0;
  Note_Clear();
  return TK_CLEAR;
}

// A console that reads its input itself ends here; a window shell runs its Exit command,
// which may ask first.
static int Do_Quit(const char*, char*) {
  if (driver.direct_input) do_exit(0);
  host.quit();
  return 0;
}

static int Do_System(const char*, char*) {
  host.system();
  return 0;
}

// ---------------------------------------------------------------------------------------
// Identifiers

void All() {
  Id_Dump(1, 1);
  Id_Dump(1, 0);
  Id_Dump(0, 0);
  mcPutString("\n!dump complete\n");
}

static int Do_Oms(const char*, char*) {
  Id_Dump(0, 0);
  return 0;
}

static int Do_Ids(const char*, char*) {
  Id_Dump(1, 0);
  return 0;
}

static int Do_All(const char*, char*) {
  All();
  return 0;
}

static int Do_Locked(const char*, char*) {
  Id_Dump(1, 1);
  return 0;
}

// Sets or clears a flag of each identifier named in arg; word is the directive, which
// gives the past tense of the message ("watched", "unlocked").
static void For_Each_Id(const char* word, char* arg, void (*act)(const char*)) {
  for (char* w = skip_space(arg); *w; w = skip_space(w)) {
    char* end = find_space(w);
    char after = *end;
    *end = 0;
    if (!good_id(w)) {
      mcEprintf("!'%s' not an id\n", w);
    } else {
      if (switches.echo_mode || (!source.silent && !source.silent_running))
        mcEprintf("!'%s' %sed\n", w, word);
      act(w);
    }
    *end = after;
    w = end;
  }
}

static int Do_Watch(const char* word, char* arg) {
  For_Each_Id(word, arg, Watch);
  return 0;
}

static int Do_UnWatch(const char* word, char* arg) {
  For_Each_Id(word, arg, UnWatch);
  return 0;
}

static int Do_Lock(const char* word, char* arg) {
  For_Each_Id(word, arg, Lock);
  return 0;
}

static int Do_UnLock(const char* word, char* arg) {
  For_Each_Id(word, arg, UnLock);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Function sources

static void Pp_To_Console() {
  if (directives.pp_out && directives.pp_out != stdout) fclose(directives.pp_out);
  directives.pp_out = stdout;
  directives.ppfilename.clear();
}

// A source line may be longer than the message buffer: it is written whole.
static void Pp_Write(IPtr line) {
  if (directives.pp_out == stdout) mcPutString(Str_Val(line));
  else fputs(Str_Val(line), directives.pp_out);
}

// The source of a function is the list of the lines it was read from; lines not kept
// (the source switch off) are not strings.
static void Pp_Source(IPtr src) {
  if (src == Nil) return;
  if (Kind(src) == String) {
    Pp_Write(src);
    return;
  }
  for (IPtr e = src; e != Nil && Kind(e) == List; e = B(e)->list.next) {
    IPtr line = B(e)->list.info;
    if (line != Nil && Kind(line) == String) Pp_Write(line);
  }
}

// "pp name [file]": the source of a function to the console or appended to a file; "pp"
// alone sends what follows to the console again.
static int Do_Pp(const char*, char* arg) {
  if (!directives.pp_out) directives.pp_out = stdout;
  if (!*arg) {
    Pp_To_Console();
    mcPutString("!pp to standard output\n");
    return 0;
  }
  char* name = arg;
  char* name_end = find_space(name);
  char* file = First_Word(skip_space(name_end));
  *name_end = 0;
  if (*file) {
    Pp_To_Console();
    if (FILE* f = fopen(file, "a")) {
      directives.pp_out = f;
      directives.ppfilename = file;
    } else {
      mcEprintf("!can't append to %s\n", file);
      mcPutString("!pp to standard output\n");
    }
  }
  IPtr v = B(Get_Assoc(find_id(name)))->assoc.var_value;
  if (Kind(v) != Func) {
    mcEprintf("!'%s' is not a printable function\n", name);
    return 0;
  }
  Pp_Source(B(v)->close.cl_src);
  if (directives.pp_out != stdout) {
    if (int error = File_Flush(directives.pp_out)) {
      mcEprintf("!%s\n", Write_Failed_Text(directives.ppfilename.c_str(), error).c_str());
      Note_Failure();
    } else {
      mcEprintf("!'%s' appended\n", name);
    }
  }
  return 0;
}

static long Long_Arg(char* arg) {
  long n = strtol(First_Word(arg), nullptr, 10);
  return n;
}

static int Do_Allocate(const char*, char* arg) {
  long n = Long_Arg(arg);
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
  long n = Long_Arg(arg);
  // No more than the reserved store can serve (less than 2 GB only under a limit on
  // address space).
  long reach = static_cast<long>(Store_Reach());
  if (n > store.current_mem && n > reach && reach < INT32_MAX) {
    mcEprintf("A limit of %ld bytes cannot be reached: the data store has room for %ld\n", n,
              reach);
    n = reach;
  } else if (n > INT32_MAX) {
    // The limit is counted in 32 bits.
    mcEprintf("A limit of %ld bytes cannot be reached: the largest limit is %ld\n", n,
              static_cast<long>(INT32_MAX));
    n = INT32_MAX;
  }
  Set_Memory_Limit(n);
  mcEprintf("Current GC memory = %ld, New Limit = %ld\n", static_cast<long>(store.current_mem),
            static_cast<long>(store.max_mem));
  return 0;
}

// ---------------------------------------------------------------------------------------
// Include files and the transcript

static bool Same_File(FILE* a, FILE* b) {
  struct stat sa, sb;
  return a && b && fstat(fileno(a), &sa) == 0 && fstat(fileno(b), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A transcript is written with what is read: recording on a file that is being read
// would feed it its own lines without end.
static bool Being_Included(FILE* f) {
  if (Same_File(f, scanner.yyin)) return true;
  for (int k = 1; k < scanner.top; k++)  // level 0 is the primary input, no file
    if (Same_File(f, scanner.stack[k])) return true;
  return false;
}

static bool Open_For_Reading(FILE* f) {
  int mode = f ? fcntl(fileno(f), F_GETFL) : -1;
  return mode != -1 && (mode & O_ACCMODE) != O_WRONLY;
}

// The program file the host reads, or a data file open for reading.
static bool Being_Read(FILE* f) {
  if (Same_File(f, driver.input_file)) return true;
  for (FILE* g : file_table.files)
    if (Open_For_Reading(g) && Same_File(f, g)) return true;
  return false;
}

// Gives back the level pushed for a file that is not read after all.
static void Unpush_Include() {
  Pop_Include();
  prompt(source.last_prompt);
}

static int Do_Include(const char*, char* arg) {
  char* file = First_Word(arg);
  if (scanner.pushes > 0) {
    Warn("Warning", "Can't include during read...from...\n");
    return 0;
  }
  // Too deep a nesting abandons the input here, before anything is opened.
  Push_Include(nullptr, file);
  Set_Include_File(Open_Text(file, "r"));
  if (!scanner.yyin) {
    mcEprintf("Cannot open '%s'\n", file);
    Unpush_Include();
    return 0;
  }
  if (Same_File(scanner.yyin, scanner.record)) {
    fclose(scanner.yyin);
    mcEprintf("Cannot include '%s' while recording on it\n", file);
    Unpush_Include();
    return 0;
  }
  // The driver runs the file's statements; the scanner returns at its end.
  source.Including = 1;
  source.DelayAfterIncluding = 1;
  return 0;
}

static void Record_Failed(const std::string& name, int error) {
  mcEprintf("! %s\n", Write_Failed_Text(name.c_str(), error).c_str());
  Note_Failure();
}

static void Close_Record() {
  int error = Close_Transcript();
  std::string name = std::move(directives.recordfilename);
  directives.recordfilename.clear();
  if (error) Record_Failed(name, error);
}

void Check_Transcript() {
  int error = Take_Transcript_Error();
  if (!error || !scanner.record) return;
  std::string name = directives.recordfilename;
  Close_Transcript();  // a failure of its own is the same failure
  directives.recordfilename.clear();
  Record_Failed(name, error);
  mcPutString("! Recording off\n");
}

// A transcript that cannot be opened is announced all the same and records nothing.
static int Do_Record(const char*, char* arg) {
  char* file = First_Word(arg);
  if (*file) {
    FILE* f = fopen(file, "a");
    if (f && Being_Included(f)) {
      fclose(f);
      mcEprintf("! Cannot record on '%s' while including it\n", file);
      return 0;
    }
    if (f && Being_Read(f)) {
      fclose(f);
      mcEprintf("! Cannot record on '%s' while reading it\n", file);
      return 0;
    }
    if (scanner.record) {
      Close_Record();
      mcPutString("! Previous record closed\n");
    }
    Set_Transcript(f);
    if (f) directives.recordfilename = file;
    mcEprintf("! Recording on '%s'\n", file);
  } else if (scanner.record) {
    Close_Record();
    mcPutString("! Recording off\n");
  } else {
    mcPutString("! Recording stays off\n");
  }
  return 0;
}

// The directive words in the order they are tried.
static constexpr Directive directive_words[] = {
    {"alias", Do_Alias},       {"pp", Do_Pp},         {"credits", Do_Credits},
    {"clear", Do_Clear},       {"quit", Do_Quit},     {"oms", Do_Oms},
    {"ids", Do_Ids},           {"all", Do_All},       {"locked", Do_Locked},
    {"version", Do_Version},   {"system", Do_System}, {"watch", Do_Watch},
    {"unwatch", Do_UnWatch},   {"lock", Do_Lock},     {"unlock", Do_UnLock},
    {"allocate", Do_Allocate}, {"memory", Do_Memory}, {"include", Do_Include},
    {"record", Do_Record},     {"help", Do_Help},
};

// ---------------------------------------------------------------------------------------
// Dispatch

static int Dispatch(const char* word, char* arg, const char* whole) {
  for (const Directive& d : directive_words)
    if (!strcmp(d.word, word)) return d.action(word, arg);
  if (Set_Switch(word, arg)) return 0;  // the on/off switches
  mcEprintf("Unknown compiler directive \"%s\" ignored\n", whole);
  return 0;
}

static void Trim_End(char* s) {
  size_t n = strlen(s);
  while (n > 0 && Is_White(s[n - 1])) s[--n] = 0;
}

int Bang(char* text) {
  constexpr int Max_Expansions = 10;
  Forget_Clear();
  std::string line = text;
  for (int expansions = 0;; expansions++) {
    std::string whole = line;
    char* start = line.data();
    char* word = skip_space(start + 1);
    char* word_end = find_space(word);
    char* arg = skip_space(word_end);
    *word_end = 0;
    Trim_End(arg);
    const char* s = in_alias(word);
    if (!s) return Dispatch(word, arg, whole.c_str());
    if (expansions == Max_Expansions) {
      mcEprintf("!Alias loop in '%s'.  Ignored.\n", whole.c_str());
      return 0;
    }
    line = std::string("!") + s + " " + arg;
  }
}

const char* Directive_Word(int i) {
  constexpr int words = static_cast<int>(sizeof directive_words / sizeof directive_words[0]);
  if (i < 0) return nullptr;
  return i < words ? directive_words[i].word : Switch_Word(i - words);
}
