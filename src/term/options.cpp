// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal host's command line: -e, --help, --version, --png, --graph-size and
// --trust-dir, then the files.
#include "options.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/license.h"

namespace {

// The caller picks the stream: --help passes stdout, and main then flushes it, so a failed write
// still gives status 1. The 640x480 told here is also the default in Term_Options; the two must
// change together.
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
      "  --trust-dir DIR      let the current directory's .tavrorc run when it is DIR\n"
      "  --                   the arguments that follow are files\n"
      "A long option's value may also follow an =, as in --png=FILE.\n"
      "\n"
      "Graphics: programs draw on an offscreen picture, which needs no display;\n"
      "get_coord cannot pick a point and reports so.\n"
      "\n"
      "Start-up file: the first of .tavrorc and tavro.ini in the current directory,\n"
      ".tavrorc and tavro.ini in the directory of the program, and\n"
      "$XDG_CONFIG_HOME/tavro/tavrorc (default ~/.config/tavro/tavrorc); it runs\n"
      "before FILE... The current directory's file runs only in a trusted directory:\n"
      "the one --trust-dir names, or one named by a line of\n"
      "$XDG_CONFIG_HOME/tavro/trusted; elsewhere it is passed over with a notice.\n"
      "\n"
      "At a terminal, lines are edited with GNU readline: Tab completes keywords, names\n"
      "and, after !, directives; the history is kept in $XDG_STATE_HOME/tavro/history\n"
      "(default ~/.local/state/tavro/history), at most 1000 lines. Ctrl-C interrupts a\n"
      "computation or drops the unfinished input; !quit or Ctrl-D leaves.\n"
      "\n"
      "Exit status:\n"
      "  0  the input ended or !quit ran, and (without a terminal) nothing failed\n"
      "  1  without a terminal: an error or syntax error was reported, a FILE could not\n"
      "     be opened, or standard output could not be written; with -e at the first\n"
      "     error; or the interpreter could not go on\n"
      "  2  a bad option\n"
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

// The GNU form of a refused command line: one line, and where to look.
int Refuse(const std::string& line) {
  // The text may hold what the user typed, so it goes through %s, where a % in it is printed as it
  // stands.
  fprintf(stderr, "tavro: %s\n", line.c_str());
  fputs("Try 'tavro --help' for more information.\n", stderr);
  return 2;
}

}  // namespace

// Walks argv from first_file, which first refers to, so that wherever the loop stops is where main
// finds the files; with no files it ends equal to argc. An option given twice keeps its last
// value.
int Parse_Options(int argc, char** argv, Term_Options* options) {
  int& first = options->first_file;
  for (; first < argc; first++) {
    const char* a = argv[first];
    if (!strcmp(a, "--")) {
      first++;
      break;
    }
    // A lone "-" is a file, as is an empty argument. The first file ends the options: in "a -e"
    // both words go to main as files.
    if (a[0] != '-' || !a[1]) break;
    // A long option may carry its value after "=".
    std::string name = a;
    const char* value = nullptr;
    if (a[1] == '-') {
      // The first = splits, so --png=a=b gives the value "a=b", and --png= gives an empty value,
      // which still counts as given. Short options are not split: -e=1 is refused below as
      // unknown.
      if (const char* eq = strchr(a, '=')) {
        name.assign(a, eq);
        value = eq + 1;
      }
    }
    bool wants_value = name == "--png" || name == "--graph-size" || name == "--trust-dir";
    bool known = wants_value || name == "-h" || name == "--help" || name == "-v" ||
                 name == "--version" || name == "-e" || name == "--exit-on-error";
    if (!known) {
      if (a[1] == '-') return Refuse("unrecognized option '" + name + "'");
      // Short options cannot be joined: -ev is refused whole, while -x is named by its letter
      // alone.
      if (a[2]) return Refuse("unrecognized option '" + name + "'");
      return Refuse(std::string("invalid option -- '") + a[1] + "'");
    }
    if (value && !wants_value) return Refuse("option '" + name + "' doesn't allow an argument");
    if (wants_value && !value) {
      if (first + 1 >= argc) return Refuse("option '" + name + "' needs a value");
      // The next argument is taken whatever it looks like: "--png --help" names a file "--help".
      // Moving first here keeps the loop from reading the value as an option.
      value = argv[++first];
    }
    if (name == "-h" || name == "--help") {
      Usage(stdout);
      return 0;
    }
    if (name == "-v" || name == "--version") {
      // The notice is joined to the format string, so a % in it would have to be doubled.
      printf("tavro %s\n" TAVRO_VERSION_NOTICE, TAVRO_VERSION);
      return 0;
    }
    if (name == "-e" || name == "--exit-on-error") {
      options->stop_on_error = true;
    } else if (name == "--png") {
      // The pointer is kept without a copy; it points into argv, which lasts as long as the
      // program.
      options->png_file = value;
    } else if (name == "--trust-dir") {
      options->trusted_dir = value;
    } else {
      // Only --graph-size is left here, so a new option needs its own branch above.
      int w = 0, h = 0;
      char end = 0;
      // The %c catches trailing text: "640x480" converts 2 items, "640x480px" 3 and "640" 1, and
      // only 2 passes.
      if (sscanf(value, "%dx%d%c", &w, &h, &end) != 2 || w < 1 || h < 1 || w > 8192 || h > 8192)
        return Refuse(std::string("--graph-size wants WxH, each 1 to 8192, not '") + value + "'");
      options->graph_width = w;
      options->graph_height = h;
    }
  }
#ifndef TAVRO_HAVE_SURFACE
  // Tested after the loop, so --help and --version still answer when --png came before them.
  if (options->png_file) {
    fprintf(stderr, "tavro: --png needs the image surface, which this build lacks (no Qt)\n");
    return 2;
  }
#endif
  // Any status from 0 up makes main exit, so going on needs a negative value.
  return -1;
}
