// SPDX-License-Identifier: GPL-3.0-or-later
// The host record and its headless defaults.
#include "host.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "interrupt.h"

// Fills the host record with defaults that let the program run with no window and no console of
// its own: text goes to stdout, drawing calls do nothing, and picking and file dialogs answer
// unavailable. A static object at the end of the file installs them before main, and a host then
// replaces single entries. Callers reach these functions through the record's pointers; endings go
// through Host_Exit, which calls whichever exit entry is installed at that moment.
extern char** environ;

Host host;

namespace {
void Put_String(const char* s) { fputs(s, stdout); }
void Prompt(int) {}
bool Wait_Input() { return false; }
void Nothing() {}
void Update(long) {}
void Message_Box(const char* text, const char* caption) { printf("%s: %s\n", caption, text); }
[[noreturn]] void Exit(int status) {
  fflush(stdout);
  exit(status);
}

void Graph_Size(int32_t* width, int32_t* height) {
  *width = 640;
  *height = 480;
}
double Graph_Aspect() { return 1.0; }
void Graph_Raster(Raster) {}
void Graph_Pen(int32_t) {}
void Graph_Line(int32_t, int32_t, int32_t, int32_t) {}
void Graph_Frame(int32_t, int32_t, int32_t, int32_t) {}
void Graph_Pixel(int32_t, int32_t) {}
void Graph_Fill(int32_t, int32_t, int32_t, int32_t) {}
// A nominal fixed font of 6 pixels a character, as the image surface's.
int32_t Graph_Text(int32_t, int32_t, const char* s) {
  // The cap keeps the product within int32_t: at most 100000000 * 6 = 600000000. "abc" gives 18.
  return static_cast<int32_t>(std::min<size_t>(strlen(s), 100000000) * 6);
}
Pick_Result Graph_Pick(int32_t*, int32_t*, int*) { return Pick_Result::unavailable; }
File_Choice Graph_File_Dialog(bool, const char*, char*, int32_t) {
  return File_Choice::unavailable;
}

void Quit() { Host_Exit(0); }

const char* About_Text(About topic) {
  return topic == About::credits ? "TAVRO " TAVRO_VERSION ": the credits are in its manual.\n"
                                 : "TAVRO version " TAVRO_VERSION "\n";
}

// The interrupt and quit keys belong to the shell while it runs, as with system(3): the
// interpreter ignores them until it ends, so that no interrupt is left pending.
struct Keys_To_Child {
  // The dispositions found on entry, put back by the destructor on every way out of System, the
  // failed spawn included.
  struct sigaction old_int, old_quit;
  Keys_To_Child() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
  }
  ~Keys_To_Child() {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
  }
  Keys_To_Child(const Keys_To_Child&) = delete;
  Keys_To_Child& operator=(const Keys_To_Child&) = delete;
};

// The user's shell ($SHELL, else /bin/sh) on the interpreter's own standard streams.
void System() {
  const char* env = getenv("SHELL");
  // An empty SHELL counts as unset.
  std::string shell = env && *env ? env : "/bin/sh";
  // Text still buffered here would otherwise appear after the shell's own output.
  fflush(stdout);
  fflush(stderr);
  Keys_To_Child keys;
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ignored signals stay ignored across an exec, so without this set the shell would inherit the
  // SIG_IGN that Keys_To_Child has just installed.
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // The mask and the default set take effect only when their flags are set.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {shell.data(), nullptr};
  pid_t pid;
  // The error comes back as the result, not in errno; pid is meaningful only when it is 0.
  int error = posix_spawn(&pid, shell.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (error) {
    std::string text = "Cannot shell to " + shell + "\nError code " + std::to_string(error);
    host.message_box(text.c_str(), "Error");
    return;
  }
  int status;
  // A signal handled meanwhile can cut the wait short with EINTR; waiting again keeps System from
  // returning while the shell still runs. The shell's exit status is not used.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}
}  // namespace

void Graph_Sleep(int32_t ms) {
  // In short steps, so that an interrupt ends the wait soon.
  using namespace std::chrono;
  // A fixed end on the steady clock keeps oversleeping in the steps from adding up, and clock
  // changes from mattering. A zero or negative ms returns without sleeping.
  auto end = steady_clock::now() + milliseconds(ms);
  while (!interrupt_state.BreakOutOfProcessing) {
    auto now = steady_clock::now();
    if (now >= end) return;
    // With 50 ms asked, the steps are about 20, 20 and 10. The request is only read here, so it is
    // still pending for whoever acts on it.
    std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, milliseconds(20)));
  }
}

void Host_Defaults() {
  host.put_string = Put_String;
  host.prompt = Prompt;
  host.wait_input = Wait_Input;
  host.next_line = Nothing;
  host.poll = Nothing;
  host.still_running_popup = Nothing;
  host.still_running_unpopup = Nothing;
  host.still_running_update = Update;
  host.message_box = Message_Box;
  host.focus_console = Nothing;
  host.restore_cursor = Nothing;
  host.exit = Exit;
  host.graph = {.size = Graph_Size,
                .aspect = Graph_Aspect,
                .raster = Graph_Raster,
                .pen = Graph_Pen,
                .line = Graph_Line,
                .frame = Graph_Frame,
                .pixel = Graph_Pixel,
                .fill = Graph_Fill,
                .text = Graph_Text,
                .clear = Nothing,
                .update = Nothing,
                .focus = Nothing,
                .pick = Graph_Pick,
                .delay = Graph_Sleep,
                .file_dialog = Graph_File_Dialog};
  host.quit = Quit;
  host.about = About_Text;
  host.system = System;
  host.warning = [](bool) {};
}

void Host_Exit(int status) {
  host.exit(status);
  abort();
}

void do_exit(int status) {
  fflush(stdout);
  Host_Exit(status);
}

// Constructed after host, which is defined above it in this file. The order against static objects
// of other files is not fixed, so entries should be replaced only once main has begun.
static struct Install_Defaults {
  Install_Defaults() { Host_Defaults(); }
} install_defaults;
