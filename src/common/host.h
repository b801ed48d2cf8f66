// SPDX-License-Identifier: GPL-3.0-or-later
// The host record: every operation the core needs of the world outside it.
// A host fills in what it supports at start-up; every entry has a headless default.
#pragma once

#include <cstdint>

// The graph window as the core sees it: a drawing surface in device pixels (x to the right,
// y downward, origin at the top left), the picking of a point, the delay, the file dialog.
// Black is the only colour; the erasable layer is drawn with the not-XOR raster operation,
// which draws black on white and restores the picture when the same figure is drawn again.
enum class Raster : int8_t { copy, not_xor };
enum class Pick_Result : int8_t { picked, unavailable };
enum class File_Choice : int8_t { chosen, cancelled, unavailable };

struct Graph_Host {
  // Width and height of the surface in pixels, and its pixel aspect ratio (horizontal over
  // vertical).
  void (*size)(int32_t* width, int32_t* height);
  double (*aspect)();
  // The raster mode and the pen stay in force until changed.
  void (*raster)(Raster mode);
  void (*pen)(int32_t width);
  // A line from the first point toward the second; with a one-pixel pen the second pixel
  // itself is not drawn, so that lines drawn one after another cover each joint once.
  void (*line)(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // The outline of the box between two corners (both included), drawn with the pen.
  void (*frame)(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void (*pixel)(int32_t x, int32_t y);
  // The box between two corners (both included) filled black and outlined with the pen.
  void (*fill)(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Writes a text with its left end and its baseline at (x, y); returns its width.
  int32_t (*text)(int32_t x, int32_t y, const char* s);
  // Each of line, frame, pixel, fill and text covers each of its pixels once, so that in
  // not-XOR mode it inverts them once.
  // Fills the whole surface white (CLEAR_GRAPH).
  void (*clear)();
  // What was drawn may be shown now (the window refreshes itself from the surface).
  void (*update)();
  // Gives the graph window the input focus.
  void (*focus)();
  // Lets the user pick a point with the cross cursor and a key: (x, y) holds the last pick
  // position on entry and the picked one on return; key the character typed.
  Pick_Result (*pick)(int32_t* x, int32_t* y, int* key);
  // Waits, keeping the graph window painted but handling no input; returns early when an
  // interrupt is pending (BreakOutOfProcessing).
  void (*delay)(int32_t ms);
  // The graph window's file dialog ("Save graph" or "Load graph"): the chosen name into
  // name (size bytes with its NUL).
  File_Choice (*file_dialog)(bool save, const char* title, char* name, int32_t size);
};
// What the credits and version directives ask the host to point to.
enum class About { credits, version };

struct Host {
  // Console output.
  void (*put_string)(const char* text);
  // Shows the prompt of the current cycle: ">" or ">>" when busy, "?" or "??" while reading.
  void (*prompt)(int busy);
  // Hands the next input line to the driver (Take_Input); false at end of input.
  bool (*wait_input)();
  // A statement goes on past the line handed over: a host running several lines of its
  // text (a selection) hands over the next one now, without a prompt or a wait.
  void (*next_line)();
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
  // The graph window. The defaults are a surface of 640 by 480 pixels that keeps nothing
  // (its text 6 pixels a character), no picking and no file dialog, and a delay that sleeps.
  Graph_Host graph;
  // The quit directive where input is not read directly: the main window's Exit command.
  void (*quit)();
  // The line the credits and version directives print: where this host shows them.
  const char* (*about)(About topic);
  // A warning's text begins (true) or has ended (false): a host that shows warnings apart
  // from the other output. The default does nothing.
  void (*warning)(bool begins);
  // Starts the user's shell (the system directive) and returns when it ends; a failure
  // is the host's own message box.
  void (*system)();
};

extern Host host;

// Installs the headless defaults; hosts then overwrite what they provide.
void Host_Defaults();

// The default delay: sleeps ms milliseconds, or until an interrupt is pending.
void Graph_Sleep(int32_t ms);

// host.exit(status); a host exit that returns after all aborts the program.
[[noreturn]] void Host_Exit(int status);
// Flushes the console's output, then Host_Exit.
[[noreturn]] void do_exit(int status);
