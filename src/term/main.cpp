// The terminal host: runs the start-up file and the files named on the command line, then
// reads standard input.
// Prompts are written only when standard input is a terminal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/host.h"
#include "front/interp.h"
#include "predef/predef.h"

#ifdef TAVRO_HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#endif

namespace {

bool interactive = false;   // standard input is a terminal
FILE* input = nullptr;      // the file lines come from now
std::string pending;        // the line being handed over, from pending_at on
size_t pending_at = 0;
const char* prompt_text = "> ";

void Put_String(const char* s) { fputs(s, stdout); }

void Prompt(int busy) {
  if (Reading_Data()) prompt_text = busy ? "?? " : "? ";
  else prompt_text = busy ? ">> " : "> ";
}

// Reads one line of the current input; false at the end of every input.
bool Read_Line(std::string* line) {
  for (;;) {
    if (!input) return false;
    if (input == stdin && interactive) {
#ifdef TAVRO_HAVE_READLINE
      char* l = readline(Reading_Data() ? "? " : (Inside_Statement() ? ">> " : prompt_text));
      if (!l) return false;
      if (*l) add_history(l);
      *line = l;
      *line += "\n";
      free(l);
      return true;
#else
      fputs(Reading_Data() ? "? " : (Inside_Statement() ? ">> " : prompt_text), stdout);
      fflush(stdout);
#endif
    }
    std::string s;
    int c;
    while ((c = getc(input)) != EOF) {
      // The console text is a C string: a NUL byte would end it, and with it the input.
      if (c == 0) continue;
      s += static_cast<char>(c);
      if (c == '\n') break;
    }
    if (!s.empty()) {
      *line = s;
      return true;
    }
    if (input != stdin) fclose(input);
    input = input == stdin ? nullptr : next_file();
  }
}

bool Wait_Input() {
  fflush(stdout);
  if (pending_at == pending.size()) {
    pending_at = 0;
    if (!Read_Line(&pending)) {
      pending.clear();
      return false;
    }
  }
  // A line longer than the input buffer is handed over in pieces (from an offset, so that
  // a very long line costs no more than its length).
  pending_at += Take_Input(pending.data() + pending_at, pending.size() - pending_at);
  return true;
}

void Message_Box(const char* text, const char* caption) {
  printf("%s\n%s\n", caption, text);
  fflush(stdout);
}

// The credits and the version are in the manual page; the options in --help.
const char* About_Text(About topic) {
  return topic == About::credits
             ? "TAVRO " TAVRO_VERSION ": the credits are in the manual (man tavro); "
               "tavro --help lists the options.\n"
             : "TAVRO version " TAVRO_VERSION ": tavro --help lists the options, the manual "
               "(man tavro) tells the rest.\n";
}

void Usage(FILE* f) {
  fputs(
      "Usage: tavro [options] [FILE...]\n"
      "Runs the TAVRO programs in FILE..., then reads statements from standard input.\n"
      "\n"
      "Options:\n"
      "  -h, --help     show this help and exit\n"
      "  -v, --version  show the version and exit\n"
      "\n"
      "Start-up file: .tavrorc or tavro.ini in the current directory, else in the\n"
      "directory of the program; it runs before FILE...\n"
      "\n"
      "Environment:\n"
      "  TAVRO_GC_STRESS=N  collect garbage every N allocations (for testing)\n",
      f);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  for (; first < argc; first++) {
    const char* a = argv[first];
    if (!strcmp(a, "-h") || !strcmp(a, "--help")) {
      Usage(stdout);
      return 0;
    }
    if (!strcmp(a, "-v") || !strcmp(a, "--version")) {
      printf("tavro %s\n", TAVRO_VERSION);
      return 0;
    }
    if (!strcmp(a, "--")) {
      first++;
      break;
    }
    if (a[0] == '-' && a[1]) {
      fprintf(stderr, "tavro: unknown option '%s'\n", a);
      Usage(stderr);
      return 2;
    }
    break;
  }

  host.put_string = Put_String;
  host.prompt = Prompt;
  host.wait_input = Wait_Input;
  host.message_box = Message_Box;
  host.about = About_Text;

  interactive = isatty(0);
  Set_Arguments(argv[0], argc - first, argv + first, stdin);
  Install_Predefined();
  Init_TAVRO();
  // A start-up file runs before the files named on the command line.
  input = open_init("tavro");
  if (input) Set_Loading();
  else input = next_file();
  for (;;) Execute_TAVRO_Line();
}
