// The terminal host: runs the start-up file and the files named on the command line, then
// reads standard input. At a terminal, lines are edited with readline (history, completion)
// after the prompts ">", ">>", "?" and "??"; otherwise they are read plainly, without prompts.
// Programs draw on the image surface, which can be written as a PNG file when the program
// ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/host.h"
#include "console.h"
#include "driver/interp.h"
#include "graph/graph.h"
#include "predef/predef.h"
#ifdef TAVRO_HAVE_SURFACE
#include "surface_loader.h"
#endif

namespace {

bool interactive = false;  // standard input is a terminal
FILE* input = nullptr;     // the file lines come from now
std::string pending;       // the lines being handed over, from pending_at on
size_t pending_at = 0;
bool pending_typed = false;  // pending came from the terminal
int busy = 0;                // the driver's flag for the prompt
const char* png_file = nullptr;  // --png
int graph_width = 640, graph_height = 480;

void Put_String(const char* s) { fputs(s, stdout); }

void Prompt(int b) { busy = b; }

// A prompt copied in with the text is dropped, as the window shell does: ">", ">>", "?",
// "??" or "?>", then one tab or up to eight spaces.
void Trim_Prompt(std::string* line) {
  auto is_prompt = [](char c) { return c == '>' || c == '?'; };
  if (line->empty() || !is_prompt((*line)[0])) return;
  size_t n = line->size() > 1 && is_prompt((*line)[1]) ? 2 : 1;
  if (n < line->size() && (*line)[n] == '\t') n++;
  else
    for (int k = 0; k < 8 && n < line->size() && (*line)[n] == ' '; k++) n++;
  line->erase(0, n);
}

// The next line typed at the terminal; false at its end (Ctrl-D). Ctrl-C at ">" gives a
// fresh prompt, at ">>" drops the unfinished statement, at "?" or "??" abandons the read
// (the last two through the driver's recovery, so they do not return).
bool Edit_Line(std::string* text) {
  for (;;) {
    std::string prompt = Prompt_Word(busy);
    if (!prompt.empty()) prompt += ' ';
    std::string got;
    Got g = Console_Read(prompt.c_str(), &got);
    if (g == Got::End) return false;
    if (g == Got::Interrupt) {
      if (Reading_Data()) Interrupt_Input();  // its message starts a line of its own
      fputs("\n", stdout);
      if (Inside_Statement()) Interrupt_Input();
      continue;
    }
    // A paste may bring several lines: each is remembered, and each ends in a newline.
    text->clear();
    for (size_t from = 0;;) {
      size_t nl = got.find('\n', from);
      std::string line = got.substr(from, nl == std::string::npos ? nl : nl - from);
      Trim_Prompt(&line);
      Console_Remember(line);
      *text += line;
      *text += '\n';
      if (nl == std::string::npos) break;
      from = nl + 1;
    }
    return true;
  }
}

// One line of a file, newline included; false at its end.
bool File_Line(FILE* f, std::string* line) {
  line->clear();
  int c;
  while ((c = getc(f)) != EOF) {
    // The console text is a C string: a NUL byte would end it, and with it the input.
    if (c == 0) continue;
    *line += static_cast<char>(c);
    if (c == '\n') break;
  }
  return !line->empty();
}

// Reads the next text of the current input; false at the end of every input.
bool Read_Line(std::string* line) {
  for (;;) {
    if (!input) return false;
    pending_typed = input == stdin && interactive;
    if (pending_typed ? Edit_Line(line) : File_Line(input, line)) return true;
    if (input != stdin) fclose(input);
    input = next_file();
  }
}


bool Wait_Input() {
  fflush(stdout);
  // An interrupt drops the rest of a paste, as the terminal drops the lines typed ahead.
  // A line begun is left alone: the driver discards its rest itself.
  bool at_line_start =
      pending_at == 0 || pending[pending_at - 1] == '\n' || pending[pending_at - 1] == '\r';
  if (Take_Interrupted() && pending_typed && at_line_start) pending_at = pending.size();
  if (pending_at == pending.size()) {
    // Cleared first: Ctrl-C at a prompt leaves through the driver's recovery.
    pending.clear();
    pending_at = 0;
    if (!Read_Line(&pending)) return false;
    // Ctrl-C while a read waited for a line of a file or pipe abandons the read with its
    // statement, as at a terminal's "?"; the line that came is the next statement's.
    if (!pending_typed && Reading_Data() && Interrupt_Pending()) Interrupt_Input();
  }
  // One line at a time, as the driver reads it; a line longer than the input buffer is
  // handed over in pieces (from an offset, so that a very long line costs no more than its
  // length).
  pending_at = Take_Input_Line(pending, pending_at);
  return true;
}

void Message_Box(const char* text, const char* caption) {
  printf("%s\n%s\n", caption, text);
  fflush(stdout);
}

// The program ends: the picture is written first when --png asks for it.
[[noreturn]] void Exit(int status) {
  fflush(stdout);
  if (interactive) Console_Close();
  // A batch run that could not read one of its files did not do what it was asked.
  if (status == 0 && !interactive && File_Missing()) status = 1;
#ifdef TAVRO_HAVE_SURFACE
  if (png_file && !Lazy_Surface_Save_Png(png_file)) {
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
      "A FILE named - is standard input, which is then not read again after the files.\n"
      "\n"
      "Options:\n"
      "  -e, --exit-on-error  end the run at the first error, warning or syntax error\n"
      "                       with exit status 1 (for scripts and grading)\n"
      "  -h, --help           show this help and exit\n"
      "  -v, --version        show the version and exit\n"
      "  --png FILE           when the program ends, write the graph window's picture to\n"
      "                       FILE as a PNG image\n"
      "  --graph-size WxH     the graph window's size in pixels (default 640x480)\n"
      "  --                   the arguments that follow are files\n"
      "\n"
      "Graphics: programs draw on an offscreen picture, which needs no display;\n"
      "get_coord cannot pick a point and reports so.\n"
      "\n"
      "Start-up file: the first of .tavrorc and tavro.ini in the current directory,\n"
      ".tavrorc and tavro.ini in the directory of the program, and\n"
      "$XDG_CONFIG_HOME/tavro/tavrorc (default ~/.config/tavro/tavrorc); it runs\n"
      "before FILE...\n"
      "\n"
      "At a terminal, lines are edited with GNU readline: Tab completes keywords, names\n"
      "and, after !, directives; the history is kept in $XDG_STATE_HOME/tavro/history\n"
      "(default ~/.local/state/tavro/history), at most 1000 lines. Ctrl-C interrupts a\n"
      "computation or drops the unfinished input; !quit or Ctrl-D leaves.\n"
      "\n"
      "Exit status: 0 at the end of the input or at !quit; 1 at an error with -e, when\n"
      "a FILE cannot be opened (without a terminal), or when the interpreter cannot go\n"
      "on; 2 for a bad option.\n"
      "\n"
      "Environment:\n"
      "  XDG_CONFIG_HOME, XDG_STATE_HOME, HOME  where the start-up file and the history are\n"
      "  INPUTRC            readline's key bindings (default ~/.inputrc)\n"
      "  TAVRO_GC_STRESS=N  collect garbage every N allocations (for testing)\n"
      "\n"
      "The manual (a tutorial and the reference of the language, its directives and all\n"
      "built-in functions) is docs/manual/ in the source tree, share/doc/tavro/manual\n"
      "once installed. See also: man tavro\n",
      f);
}

}  // namespace

int main(int argc, char** argv) {
  bool stop_on_error = false;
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
    if (!strcmp(a, "-e") || !strcmp(a, "--exit-on-error")) {
      stop_on_error = true;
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
  Lazy_Surface_Install(graph_width, graph_height);
#else
  if (png_file) {
    fprintf(stderr, "tavro: --png needs the image surface, which this build lacks (no Qt)\n");
    return 2;
  }
#endif
  host.about = About_Text;

  interactive = isatty(0);
  if (interactive) {
    Console_Open();
    printf("TAVRO %s. Leave with !quit or Ctrl-D; help: tavro --help, man tavro.\n", TAVRO_VERSION);
  }
  if (stop_on_error) Set_Stop_On_Error();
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
