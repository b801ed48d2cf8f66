// The host record: every operation the core needs of the world outside it.
// A host fills in what it supports at start-up; every entry has a headless default.
#pragma once

#include <cstdint>

// What the credits and version directives ask the host to point to.
enum class About { credits, version };

struct Host {
  // Console output.
  void (*put_string)(const char* text);
  // Shows the prompt of the current cycle: ">" or ">>" when busy, "?" or "??" while reading.
  void (*prompt)(int busy);
  // Hands the next input line to the driver (Take_Input); false at end of input.
  bool (*wait_input)();
  // Lets the window system run; may set BreakOutOfProcessing.
  void (*poll)();
  // The still-running box.
  void (*still_running_popup)();
  void (*still_running_unpopup)();
  void (*still_running_update)(long bytes_in_use);
  // A message box with a caption; returns when the user has seen it.
  void (*message_box)(const char* text, const char* caption);
  // Gives the input focus back to the console.
  void (*focus_console)();
  // Restores the text cursor after a run ends.
  void (*restore_cursor)();
  // Ends the program (the quit paths of the driver); must not return. Call it through
  // Host_Exit, since a pointer cannot carry [[noreturn]].
  void (*exit)(int status);
  // The quit directive where input is not read directly: the main window's Exit command.
  void (*quit)();
  // The line the credits and version directives print: where this host shows them.
  const char* (*about)(About topic);
  // Starts the user's shell (the system directive) and returns when it ends; a failure
  // is the host's own message box.
  void (*system)();
};

extern Host host;

// Installs the headless defaults; hosts then overwrite what they provide.
void Host_Defaults();

// host.exit(status); a host exit that returns after all aborts the program.
[[noreturn]] void Host_Exit(int status);
