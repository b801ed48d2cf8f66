// SPDX-License-Identifier: GPL-3.0-or-later
// The web host: the interpreter in a page, on the page's own thread. Waits (the next line,
// a pick, a delay) and the allocator's poll give the browser its turn through Asyncify
// (emscripten_sleep), so that a long computation keeps the page alive and the Interrupt
// button reaches it. The page (page/tavro.js) shows the console, the graph canvas and
// the files; it calls the web_ functions below and these call it through the Tavro object.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "common/host.h"
#include "common/stack.h"
#include "driver/interp.h"
#include "graph/graph.h"
#include "predef/predef.h"
#include "surface/raster.h"

namespace {

// Milliseconds of computing between two turns of the browser.
constexpr double Turn_Every = 25;
// Milliseconds a wait sleeps before it looks again.
constexpr int Wait_Step = 15;

struct Web_Host_State {
  std::deque<std::string> lines;  // typed and not yet taken
  std::string pending;            // the line being handed over
  size_t pending_at = 0;
  int busy = 0;
  double last_turn = 0;
  bool picking = false, picked = false;
  int32_t pick_x = 0, pick_y = 0;
  int pick_key = 0;
};
Web_Host_State web;

// clang-format off
EM_JS(void, Page_Put, (const char* s), { Tavro.put(UTF8ToString(s)); });
EM_JS(void, Page_Prompt, (const char* p), { Tavro.prompt(UTF8ToString(p)); });
EM_JS(void, Page_Still, (int state, double bytes), { Tavro.still(state, bytes); });
EM_JS(void, Page_Show, (const uint8_t* pixels, int width, int height),
      { Tavro.show(pixels, width, height); });
EM_JS(void, Page_Message, (const char* text, const char* caption),
      { Tavro.message(UTF8ToString(text), UTF8ToString(caption)); });
EM_JS(void, Page_Pick, (int on, int x, int y), { Tavro.pick(on, x, y); });
EM_JS(void, Page_Exit, (int status), { Tavro.exit(status); });
EM_JS(int, Page_Ask_Name, (const char* title, char* name, int size), {
  var got = window.prompt(UTF8ToString(title), "graph.txt");
  if (got === null || got === "") return 0;
  stringToUTF8(got, name, size);
  return 1;
});
// clang-format on

// The browser takes its turn: it paints what was written and drawn, and runs the page's
// handlers (the Interrupt button among them).
void Show() { Page_Show(raster.pixels.data(), raster.width, raster.height); }

void Turn(int ms) {
  Show();
  emscripten_sleep(ms);
  web.last_turn = emscripten_get_now();
}

void Put_String(const char* s) { Page_Put(s); }

void Prompt(int busy) { web.busy = busy; }

void Poll() {
  if (emscripten_get_now() - web.last_turn >= Turn_Every) Turn(0);
}

// The next line typed; an interrupt while waiting abandons a read or an unfinished
// statement, as Ctrl-C does at a terminal, and is forgotten at the plain prompt.
bool Wait_Input() {
  if (web.pending_at == web.pending.size()) {
    web.pending.clear();
    web.pending_at = 0;
    Page_Prompt(Prompt_Word(web.busy));
    while (web.lines.empty()) {
      Turn(Wait_Step);
      if (Break_Asked()) {
        if (Reading_Data() || Inside_Statement()) {
          Page_Put("\n");
          Interrupt_Input();
        }
        Forget_Interrupt();
      }
    }
    web.pending = web.lines.front() + "\n";
    web.lines.pop_front();
  }
  web.pending_at = Take_Input_Line(web.pending, web.pending_at);
  return true;
}

void Still_Popup() { Page_Still(1, 0); }
void Still_Unpopup() { Page_Still(0, 0); }
void Still_Update(long bytes) { Page_Still(2, static_cast<double>(bytes)); }

void Message_Box(const char* text, const char* caption) { Page_Message(text, caption); }

[[noreturn]] void Exit(int status) {
  Page_Exit(status);
  for (;;) emscripten_sleep(60000);
}

void Update() { Show(); }
void Focus() {}

// A click on the canvas picks its point; a key typed over the canvas picks the pointer's.
Pick_Result Pick(int32_t* x, int32_t* y, int* key) {
  web.picking = true;
  web.picked = false;
  web.pick_x = *x;
  web.pick_y = *y;
  Page_Pick(1, *x, *y);
  while (!web.picked && !Break_Asked()) Turn(Wait_Step);
  Page_Pick(0, 0, 0);
  web.picking = false;
  *x = web.pick_x;
  *y = web.pick_y;
  *key = web.picked ? web.pick_key : 0;
  return Pick_Result::picked;
}

void Delay(int32_t ms) {
  double end = emscripten_get_now() + ms;
  for (double now = emscripten_get_now(); now < end && !Break_Asked(); now = emscripten_get_now())
    Turn(static_cast<int>(std::min<double>(end - now, Wait_Step)));
}

File_Choice File_Dialog(bool, const char* title, char* name, int32_t size) {
  return Page_Ask_Name(title, name, size) ? File_Choice::chosen : File_Choice::cancelled;
}

const char* About_Text(About topic) {
  return topic == About::credits
             ? "TAVRO " TAVRO_VERSION " in the browser: the credits are in the manual.\n"
             : "TAVRO version " TAVRO_VERSION " (WebAssembly): the manual is beside the console.\n";
}

}  // namespace

// What the page calls.
extern "C" {

// A line typed (UTF-8, without its newline).
EMSCRIPTEN_KEEPALIVE void web_submit(const char* line) { web.lines.emplace_back(line); }

EMSCRIPTEN_KEEPALIVE void web_interrupt() { Ask_Interrupt(); }

// The point picked on the canvas, in its pixels, with the key (13 for a click).
EMSCRIPTEN_KEEPALIVE void web_pick(int x, int y, int key) {
  if (!web.picking) return;
  web.pick_x = x;
  web.pick_y = y;
  web.pick_key = key;
  web.picked = true;
}

EMSCRIPTEN_KEEPALIVE int web_picking() { return web.picking; }

// The graph's pixels, one byte each (0 black, 255 white), rows top first.
EMSCRIPTEN_KEEPALIVE const uint8_t* web_pixels() { return raster.pixels.data(); }
EMSCRIPTEN_KEEPALIVE int web_width() { return raster.width; }
EMSCRIPTEN_KEEPALIVE int web_height() { return raster.height; }

}  // extern "C"

int main() {
  host.put_string = Put_String;
  host.prompt = Prompt;
  host.wait_input = Wait_Input;
  host.poll = Poll;
  host.still_running_popup = Still_Popup;
  host.still_running_unpopup = Still_Unpopup;
  host.still_running_update = Still_Update;
  host.message_box = Message_Box;
  host.exit = Exit;
  host.about = About_Text;
  // The browser's stack for WebAssembly is about a megabyte: in Chromium it holds some
  // 500 levels of the code generator's walk and 1000 of the data operations.
  nesting_limits = {.data = 600, .walk = 400, .print = 600};
  Raster_Install(640, 480);
  host.graph.update = Update;
  host.graph.focus = Focus;
  host.graph.pick = Pick;
  host.graph.delay = Delay;
  host.graph.file_dialog = File_Dialog;
  Set_Arguments("tavro", 0, nullptr, nullptr);
  Install_Predefined();
  Init_TAVRO();
  Start_Graph();
  web.last_turn = emscripten_get_now();
  for (;;) Execute_TAVRO_Line();
}
