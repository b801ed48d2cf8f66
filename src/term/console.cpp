// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's line editor. Readline runs through its callback interface, so that Ctrl-C
// at a prompt comes back here as a result instead of going on with the half-typed line:
// the host's own handlers take SIGINT and SIGWINCH while a line is edited, and the core's
// interrupt handler is back in place whenever a statement runs.
#include "console.h"

#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/interp.h"

Term_Console_State term_console;

#ifdef TAVRO_HAVE_READLINE

#include <readline/history.h>
#include <readline/readline.h>

namespace {

constexpr int History_Size = 1000;  // lines kept in the history file

// $XDG_STATE_HOME/tavro/history, else ~/.local/state/tavro/history, with the directories
// made as needed; "" when there is no place for it.
std::string History_Path() {
  std::string dir;
  const char* state = getenv("XDG_STATE_HOME");
  const char* home = getenv("HOME");
  if (state && state[0] == '/') dir = state;
  else if (home && *home) dir = std::string(home) + "/.local/state";
  else return "";
  dir += "/tavro";
  for (size_t at = 1; at != std::string::npos; at = dir.find('/', at + 1)) {
    std::string part = dir.substr(0, at);
    mkdir(part.c_str(), 0700);
  }
  mkdir(dir.c_str(), 0700);
  return dir + "/history";
}

// ---------------------------------------------------------------------------------------
// Completion

bool Is_Id_Char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '\'' || c == '^';
}

// What the word ending at end is: the word of a directive ("!" first on the line), a file
// name (a directive's argument, or inside a string), or a word of the language.
enum class Context { Code, Directive, File };

Context Context_At(const char* line, int end) {
  int i = 0;
  while (i < end && (line[i] == ' ' || line[i] == '\t')) i++;
  if (i < end && line[i] == '!') {
    int k = i + 1;
    while (k < end && (line[k] == ' ' || line[k] == '\t')) k++;
    while (k < end && line[k] != ' ' && line[k] != '\t') k++;
    return k == end ? Context::Directive : Context::File;
  }
  char quote = 0;
  for (int k = i; k < end; k++) {
    char c = line[k];
    if (quote) {
      if (c == '\\') k++;
      else if (c == quote) quote = 0;
    } else if (c == '"' || (c == '\'' && (k == 0 || !Is_Id_Char(line[k - 1])))) {
      quote = c;  // a quote after a name's letters is part of the name (x')
    } else if (c == '$') {
      return Context::Code;  // a comment
    }
  }
  return quote ? Context::File : Context::Code;
}

char* Word_Breaks() {
  static char code[] = " \t\n\"!$#%&()*+,-./:;<=>?@[\\]{|}~`";
  static char file[] = " \t\n\"'";
  return Context_At(rl_line_buffer, rl_point) == Context::File ? file : code;
}

char* Next_Match(const char*, int state) {
  std::vector<std::string>& matches = term_console.matches;
  size_t& next = term_console.next_match;
  if (state == 0) next = 0;
  return next < matches.size() ? strdup(matches[next++].c_str()) : nullptr;
}

char** Complete(const char* text, int start, int) {
  Context c = Context_At(rl_line_buffer, start);
  if (c == Context::File) return nullptr;  // readline's own completion of file names
  rl_attempted_completion_over = 1;
  term_console.matches.clear();
  try {
    size_t n = strlen(text);
    for (std::string& w : Completions(c == Context::Directive))
      if (w.compare(0, n, text) == 0) term_console.matches.push_back(std::move(w));
  } catch (...) {
    return nullptr;  // nothing may be thrown through readline
  }
  return rl_completion_matches(text, Next_Match);
}

// ---------------------------------------------------------------------------------------
// Reading a line

void On_Signal(int sig) {
  if (sig == SIGINT) term_console.got_interrupt = 1;
  else term_console.got_resize = 1;
}

// For one line's editing: the host's handlers take SIGINT and SIGWINCH, which stay blocked
// except while the editor waits for a key. Every way out puts the core's handlers back.
struct Editing_Signals {
  sigset_t old_mask;
  struct sigaction old_int, old_winch;
  Editing_Signals() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGWINCH);
    sigprocmask(SIG_BLOCK, &block, &old_mask);
    struct sigaction sa {};
    sa.sa_handler = On_Signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_int);
    sigaction(SIGWINCH, &sa, &old_winch);
    term_console.got_interrupt = 0;
    term_console.got_resize = 0;
  }
  ~Editing_Signals() {
    // Unblocked first: a signal still pending goes to the host's handler, not to the next
    // statement.
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGWINCH, &old_winch, nullptr);
  }
  Editing_Signals(const Editing_Signals&) = delete;
  Editing_Signals& operator=(const Editing_Signals&) = delete;
};

void Take_Line(char* line) {
  term_console.line_taken = line;
  term_console.line_done = true;
  rl_callback_handler_remove();  // the terminal is as it was while the statement runs
}

}  // namespace

void Console_Open() {
  rl_readline_name = "tavro";
  rl_catch_signals = 0;
  rl_catch_sigwinch = 0;
  rl_attempted_completion_function = Complete;
  rl_completion_word_break_hook = Word_Breaks;
  stifle_history(History_Size);
  term_console.history_file = History_Path();
  if (term_console.history_file.empty()) return;
  read_history(term_console.history_file.c_str());
  history_truncate_file(term_console.history_file.c_str(), History_Size);
  // append_history needs the file to exist.
  int fd = open(term_console.history_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd >= 0) close(fd);
}

Got Console_Read(const char* prompt, std::string* line) {
  fflush(stdout);
  Editing_Signals signals;
  using_history();
  term_console.line_done = false;
  term_console.line_taken = nullptr;
  rl_callback_handler_install(prompt, Take_Line);
  int fd = fileno(rl_instream ? rl_instream : stdin);
  while (!term_console.line_done) {
    if (term_console.got_resize) {
      term_console.got_resize = 0;
      rl_resize_terminal();
    }
    if (term_console.got_interrupt) {
      rl_free_line_state();
      rl_callback_sigcleanup();
      rl_echo_signal_char(SIGINT);
      rl_callback_handler_remove();
      fflush(stdout);
      return Got::Interrupt;
    }
    fd_set in;
    FD_ZERO(&in);
    FD_SET(fd, &in);
    if (pselect(fd + 1, &in, nullptr, nullptr, nullptr, &signals.old_mask) < 0) {
      if (errno == EINTR) continue;
      rl_callback_handler_remove();
      return Got::End;
    }
    rl_callback_read_char();
  }
  if (!term_console.line_taken) return Got::End;
  *line = term_console.line_taken;
  free(term_console.line_taken);
  return Got::Line;
}

void Console_Remember(const std::string& line) {
  if (line.find_first_not_of(" \t") == std::string::npos) return;
  HIST_ENTRY* last = history_length > 0 ? history_get(history_base + history_length - 1) : nullptr;
  if (last && line == last->line) return;
  add_history(line.c_str());
  // Written at once, so that a session that ends any way at all keeps its lines.
  if (!term_console.history_file.empty()) append_history(1, term_console.history_file.c_str());
}

void Console_Close() {
  if (!term_console.history_file.empty())
    history_truncate_file(term_console.history_file.c_str(), History_Size);
}

#else  // a plain prompt and read

void Console_Open() {}

Got Console_Read(const char* prompt, std::string* line) {
  fputs(prompt, stdout);
  fflush(stdout);
  line->clear();
  int c;
  while ((c = getchar()) != EOF && c != '\n')
    if (c != 0) *line += static_cast<char>(c);
  return c == EOF && line->empty() ? Got::End : Got::Line;
}

void Console_Remember(const std::string&) {}
void Console_Close() {}

#endif
