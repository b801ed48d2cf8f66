// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal host: at a terminal, lines are edited with readline (history, completion)
// after the prompts ">", ">>", "?" and "??"; otherwise they are read plainly, without
// prompts. The picture can be written as a PNG file when the program ends.
#include "term_host.h"

#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/host.h"
#include "console.h"
#include "driver/interp.h"
#ifdef TAVRO_HAVE_SURFACE
#include "surface_loader.h"
#endif

Term_Host_State term_host;

namespace {

void Put_String(const char* s) {
  if (fputs(s, stdout) == EOF && !term_host.write_errno) term_host.write_errno = errno;
}

// Standard output is flushed; false when it failed, now or before.
bool Flush_Output() {
  if (fflush(stdout) != 0 && !term_host.write_errno) term_host.write_errno = errno;
  return !ferror(stdout);
}

void Prompt(int b) { term_host.busy = b; }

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
    std::string prompt = Prompt_Word(term_host.busy);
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
    if (!term_host.input) return false;
    term_host.pending_typed = term_host.input == stdin && term_host.interactive;
    if (term_host.pending_typed ? Edit_Line(line) : File_Line(term_host.input, line)) return true;
    if (term_host.input != stdin) fclose(term_host.input);
    term_host.input = next_file();
  }
}

bool Wait_Input() {
  Flush_Output();
  // Kept here: the driver's flag says only what happened since the last question.
  if (Take_Failed()) term_host.failed = true;
  // An interrupt drops the rest of a paste, as the terminal drops the lines typed ahead.
  // A line begun is left alone: the driver discards its rest itself.
  bool at_line_start = term_host.pending_at == 0 ||
                       term_host.pending[term_host.pending_at - 1] == '\n' ||
                       term_host.pending[term_host.pending_at - 1] == '\r';
  if (Take_Interrupted() && term_host.pending_typed && at_line_start)
    term_host.pending_at = term_host.pending.size();
  if (term_host.pending_at == term_host.pending.size()) {
    // Cleared first: Ctrl-C at a prompt leaves through the driver's recovery.
    term_host.pending.clear();
    term_host.pending_at = 0;
    if (!Read_Line(&term_host.pending)) return false;
    // Ctrl-C while a read waited for a line of a file or pipe abandons the read with its
    // statement, as at a terminal's "?"; the line that came is the next statement's.
    if (!term_host.pending_typed && Reading_Data() && Interrupt_Pending()) Interrupt_Input();
  }
  // One line at a time, as the driver reads it; a line longer than the input buffer is
  // handed over in pieces (from an offset, so that a very long line costs no more than its
  // length).
  term_host.pending_at = Take_Input_Line(term_host.pending, term_host.pending_at);
  return true;
}

void Message_Box(const char* text, const char* caption) {
  printf("%s\n%s\n", caption, text);
  fflush(stdout);
}

// The program ends: the picture is written first when --png asks for it.
[[noreturn]] void Exit(int status) {
  // The core flushes standard output just before: a failure there is told by errno alone.
  int at_entry = errno;
  // The files still open are written now: one that cannot be is reported and fails the run.
  if (!Flush_Files()) term_host.failed = true;
  if (!Flush_Output()) {
    Term_Write_Error(term_host.write_errno ? term_host.write_errno : at_entry);
    status = 1;
  }
  if (term_host.interactive) Console_Close();
  // A batch run that reported an error or could not read one of its files did not do
  // what it was asked; a session at the terminal ends as the user chose.
  if (Take_Failed()) term_host.failed = true;
  if (status == 0 && !term_host.interactive && (term_host.failed || File_Missing())) status = 1;
#ifdef TAVRO_HAVE_SURFACE
  if (term_host.png_file && !Lazy_Surface_Save_Png(term_host.png_file)) {
    fprintf(stderr, "tavro: could not write the picture to '%s'\n", term_host.png_file);
    if (status == 0) status = 1;
  }
#endif
  exit(status);
}

// The credits and the version are in the manual page; the options in --help.
const char* About_Text(About topic) {
  return topic == About::credits ? "TAVRO " TAVRO_VERSION
                                   ": the credits are in the manual (man tavro); "
                                   "tavro --help lists the options.\n"
                                 : "TAVRO version " TAVRO_VERSION
                                   ": tavro --help lists the options, the manual "
                                   "(man tavro) tells the rest.\n";
}

}  // namespace

void Term_Write_Error(int error) {
  fprintf(stderr, "tavro: cannot write to standard output: %s\n", strerror(error ? error : EIO));
}

void Term_Install_Host(const Term_Options& options) {
  term_host.png_file = options.png_file;
  term_host.trusted_dir = options.trusted_dir;
  host.put_string = Put_String;
  host.prompt = Prompt;
  host.wait_input = Wait_Input;
  host.message_box = Message_Box;
  host.exit = Exit;
#ifdef TAVRO_HAVE_SURFACE
  Lazy_Surface_Install(options.graph_width, options.graph_height);
#endif
  host.about = About_Text;
}

namespace {

// Under Node (the web build's tests) the runtime takes every standard input for a
// terminal: Node itself knows.
bool Input_Is_Terminal() {
#ifdef __EMSCRIPTEN__
  return EM_ASM_INT({ return require('tty').isatty(0) ? 1 : 0; }) != 0;
#else
  return isatty(0);
#endif
}

}  // namespace

void Term_Open_Console() {
  term_host.interactive = Input_Is_Terminal();
  if (term_host.interactive) {
    Console_Open();
    printf("TAVRO %s. Leave with !quit or Ctrl-D; help: !help, tavro --help, man tavro.\n",
           TAVRO_VERSION);
  }
}

void Term_Open_Input() {
  // A start-up file runs before the files named on the command line.
  Init_Lookup init = open_init("tavro", term_host.trusted_dir);
  if (!init.skipped.empty()) {
    std::string how = "--trust-dir .";
    if (!init.trust_file.empty()) how += " or a line in " + init.trust_file;
    if (term_host.interactive)
      printf("Not run: %s (this directory is not trusted; allow it with %s).\n",
             init.skipped.c_str(), how.c_str());
    else
      fprintf(stderr, "tavro: %s not run: this directory is not trusted (allow it with %s)\n",
              init.skipped.c_str(), how.c_str());
  }
  term_host.input = init.file;
  if (term_host.input) Set_Loading(term_host.input);
  else term_host.input = next_file();
}
