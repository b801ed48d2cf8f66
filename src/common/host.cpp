// The host record and its headless defaults.
#include "host.h"

#include <cstdio>
#include <cstdlib>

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
}  // namespace

void Host_Defaults() {
  host.put_string = Put_String;
  host.prompt = Prompt;
  host.wait_input = Wait_Input;
  host.poll = Nothing;
  host.still_running_popup = Nothing;
  host.still_running_unpopup = Nothing;
  host.still_running_update = Update;
  host.message_box = Message_Box;
  host.focus_console = Nothing;
  host.restore_cursor = Nothing;
  host.exit = Exit;
}

void Host_Exit(int status) {
  host.exit(status);
  abort();
}

static struct Install_Defaults {
  Install_Defaults() { Host_Defaults(); }
} install_defaults;
