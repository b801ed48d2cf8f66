// The terminal host: runs the start-up file and the files named on the command line, then
// reads standard input.
// Prompts are written only when standard input is a terminal. Programs draw on the image
// surface, which can be written as a PNG file when the program ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/host.h"
#include "front/interp.h"
#include "graph/graph.h"
#include "predef/predef.h"
#ifdef TAVRO_HAVE_SURFACE
#include "surface/surface.h"
#endif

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
const char* png_file = nullptr;  // --png
int graph_width = 640, graph_height = 480;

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

// The program ends: the picture is written first when --png asks for it.
[[noreturn]] void Exit(int status) {
  fflush(stdout);
#ifdef TAVRO_HAVE_SURFACE
  if (png_file && !Surface_Save_Png(png_file)) {
    fprintf(stderr, "tavro: could not write the picture to '%s'\n", png_file);
    if (status == 0) status = 1;
  }
#endif
  exit(status);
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
      "  --png FILE     when the program ends, write the graph window's picture to FILE\n"
      "                 as a PNG image\n"
      "  --graph-size WxH\n"
      "                 the graph window's size in pixels (default 640x480)\n"
      "\n"
      "Graphics: programs draw on an offscreen picture, which needs no display;\n"
      "get_coord cannot pick a point and reports so.\n"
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
    if (!strcmp(a, "--png") || !strcmp(a, "--graph-size")) {
      if (first + 1 >= argc) {
        fprintf(stderr, "tavro: option '%s' needs a value\n", a);
        Usage(stderr);
        return 2;
      }
      const char* v = argv[++first];
      if (a[2] == 'p') {
        png_file = v;
      } else {
        int w = 0, h = 0;
        char end = 0;
        if (sscanf(v, "%dx%d%c", &w, &h, &end) != 2 || w < 1 || h < 1 || w > 8192 || h > 8192) {
          fprintf(stderr, "tavro: --graph-size wants WxH, each 1 to 8192, not '%s'\n", v);
          return 2;
        }
        graph_width = w;
        graph_height = h;
      }
      continue;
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
  host.exit = Exit;
#ifdef TAVRO_HAVE_SURFACE
  Surface_Install(graph_width, graph_height);
#else
  if (png_file) {
    fprintf(stderr, "tavro: --png needs the image surface, which this build lacks (no Qt)\n");
    return 2;
  }
#endif
  host.about = About_Text;

  interactive = isatty(0);
  Set_Arguments(argv[0], argc - first, argv + first, stdin);
  Install_Predefined();
  Init_TAVRO();
  Start_Graph();
  // A start-up file runs before the files named on the command line.
  input = open_init("tavro");
  if (input) Set_Loading();
  else input = next_file();
  for (;;) Execute_TAVRO_Line();
}
