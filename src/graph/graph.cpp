// SPDX-License-Identifier: GPL-3.0-or-later
// The graph object model: the queues of actions, the objects and the image list, the
// erasable layer, the mapping from user coordinates to the host's surface, and the drawing
// primitives on that surface. A repaint leaves the pen where it was.
#include "graph.h"

#include <algorithm>
#include <cmath>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/host.h"

Graph_Model graph_model;

namespace {

Graph_Model& g = graph_model;

// Device coordinates are 16-bit: truncated toward zero, and held at the ends of the range.
int16_t Trunc16(double d) {
  if (std::isnan(d)) return 0;
  if (d <= -32768.0) return -32768;
  if (d >= 32767.0) return 32767;
  return static_cast<int16_t>(d);
}

int32_t Clamp32(double d) {
  if (std::isnan(d)) return 0;
  if (d <= -2147483648.0) return INT32_MIN;
  if (d >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(d);
}

int64_t Act_Bytes(const ACTS& a) {
  return Act_Charge + static_cast<int64_t>(a.do_it == Atext ? a.str.size() + 1 : 0);
}

int64_t Queue_Bytes(const QueueList& q) {
  int64_t n = 0;
  for (const ACTS& a : q.acts) n += Act_Bytes(a);
  return n;
}

[[noreturn]] void Out_Of_Graph_Space() {
  clear_objects();
  Report("Error", "Out of graphics space");
}

// NEW: takes bytes of graphics space. Failing while clearing is fatal.
void Charge(int64_t bytes) {
  if (bytes <= g.space_limit - g.space_used) {
    g.space_used += bytes;
    return;
  }
  Out_Of_Graph_Space();
}

ACTS Size_Act(int16_t w) {
  ACTS a;
  a.do_it = Asize;
  a.data = w;
  return a;
}

// A queue that begins with the pen width in use.
void Start_Queue(QueueList* q) {
  Charge(Act_Charge);
  q->acts.clear();
  q->acts.push_back(Size_Act(g.linewidth));
}

QueueList& Target() { return g.Erase_Mode ? g.QErase : g.Objects.back(); }

// The pen's state, put back when a redraw is done: a repaint shows the picture and
// changes nothing of it.
struct Pen_Keeper {
  int16_t CPx = g.CPx, CPy = g.CPy, pen_width = g.pen_width, linewidth = g.linewidth;
  double char_mult = g.char_mult;
  ~Pen_Keeper() {
    host.graph.pen(pen_width);
    g.pen_width = pen_width;
    g.linewidth = linewidth;
    g.char_mult = char_mult;
    g.CPx = CPx;
    g.CPy = CPy;
  }
};

// The primitives, in device pixels.

void SMOVETO(double x, double y) {
  g.CPx = Dev_X(x);
  g.CPy = Dev_Y(y);
}

void SLINETO(double x, double y) {
  int16_t px = Dev_X(x), py = Dev_Y(y);
  host.graph.line(g.CPx, g.CPy, px, py);
  g.CPx = px;
  g.CPy = py;
}

void PENSIZE(int16_t w) {
  host.graph.pen(w);
  g.pen_width = w;
  g.linewidth = w == 1 ? 1 : 2;
}

void SOUTTEXT(const char* s) {
  int32_t w = host.graph.text(g.CPx, g.CPy, s);
  g.CPx = Trunc16(static_cast<double>(g.CPx) + w);
}

void SMULT(double m) { g.char_mult = m; }

void SPOINT(double x, double y, int16_t t) {
  SMOVETO(x, y);
  int32_t px = g.CPx, py = g.CPy;
  if (t == 0) {
    host.graph.pixel(px, py);
  } else if (t > 0) {
    host.graph.frame(px - t, Clamp32(py - t * g.XtoYaspect), px + t,
                     Clamp32(py + t * g.XtoYaspect));
  } else {
    host.graph.fill(px - t, py - t, px + t, py + t);
  }
}

void SRECTANGLE(double x1, double y1, double x2, double y2, int16_t hollow) {
  int32_t ax = Dev_X(x1), ay = Dev_Y(y1), bx = Dev_X(x2), by = Dev_Y(y2);
  if (hollow)
    host.graph.frame(ax, ay, bx, by);
  else
    host.graph.fill(ax, ay, bx, by);
  g.CPx = static_cast<int16_t>(bx);
  g.CPy = static_cast<int16_t>(by);
}

// The mapping a user window gives on the surface as it is now; false if it is improper.
struct Mapping {
  int16_t MAXX, MAXY;
  double X_Mult, Y_Mult, X_Offset, Y_Offset;
};

bool Map_Window(double xmin, double xmax, double ymin, double ymax, Mapping* m) {
  if (!(xmin < xmax) || !(ymin < ymax)) return false;
  int32_t w = 0, h = 0;
  host.graph.size(&w, &h);
  m->MAXX = static_cast<int16_t>(std::clamp(w, 1, 32767));
  m->MAXY = static_cast<int16_t>(std::clamp(h, 1, 32767));
  m->X_Mult = m->MAXX / (xmax - xmin);
  m->Y_Mult = m->MAXY / (ymax - ymin);
  m->X_Offset = -xmin * m->X_Mult;
  m->Y_Offset = ymin * m->Y_Mult + m->MAXY;
  for (double d : {m->X_Mult, m->Y_Mult, m->X_Offset, m->Y_Offset})
    if (!std::isfinite(d)) return false;
  return m->X_Mult > 0 && m->Y_Mult > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Start-up and the mapping

void Start_Graph() {
  g.started = true;
  // The window's provisional user window, then one unit per pixel.
  Set_User_Window(-1, 1, -1, 1);
  Set_User_Window(0, g.MAXX, 0, g.MAXY);
  g.xCross = g.MAXX / 2;
  g.yCross = g.MAXY / 2;
  clear_objects();
  g.XtoYaspect = host.graph.aspect();
}

void Graph_Ready() {
  if (!g.started) Start_Graph();
}

int16_t Dev_X(double x) { return Trunc16(x * g.X_Mult + g.X_Offset); }
int16_t Dev_Y(double y) { return Trunc16(-y * g.Y_Mult + g.Y_Offset); }
double User_X(int32_t px) { return (px - g.X_Offset) / g.X_Mult; }
// -(py - Y_Offset) / Y_Mult, written so that the bottom edge is 0 and not -0.
double User_Y(int32_t py) { return (g.Y_Offset - py) / g.Y_Mult; }

void Set_User_Window(double xmin, double xmax, double ymin, double ymax) {
  Mapping m;
  if (!Map_Window(xmin, xmax, ymin, ymax, &m)) Report("Error", "Attempt to set improper scale");
  host.graph.focus();
  double ux = User_X(g.CPx), uy = User_Y(g.CPy);
  g.Val_Min_X = xmin;
  g.Val_Max_X = xmax;
  g.Val_Min_Y = ymin;
  g.Val_Max_Y = ymax;
  g.MAXX = m.MAXX;
  g.MAXY = m.MAXY;
  g.X_Mult = m.X_Mult;
  g.Y_Mult = m.Y_Mult;
  g.X_Offset = m.X_Offset;
  g.Y_Offset = m.Y_Offset;
  // The pen keeps its place in user coordinates.
  g.CPx = Dev_X(ux);
  g.CPy = Dev_Y(uy);
}

void set_scale() { Set_User_Window(g.Val_Min_X, g.Val_Max_X, g.Val_Min_Y, g.Val_Max_Y); }

void Graph_Resize() {
  Graph_Ready();
  set_scale();
  Graph_Repaint();
}

// ---------------------------------------------------------------------------------------
// Recording

void add_act(actions kind, int16_t value, double x, double y, const char* str) {
  tv_assert(kind >= Aline && kind <= Arect2);
  ACTS a;
  a.do_it = kind;
  switch (kind) {
    case Asize: a.data = value; break;
    case Atext: a.str = str ? str : ""; break;
    case Amult: a.P.x = x; break;
    case Apoint:
    case Arect1: a.P = {x, y, value}; break;
    default: a.P = {x, y, 0}; break;
  }
  Charge(Act_Bytes(a));
  QueueList& q = Target();
  q.acts.push_back(std::move(a));
  if (kind == Arect1) return;  // drawn when its second corner comes
  host.graph.focus();
  if (g.Erase_Mode)
    host.graph.raster(Raster::not_xor);
  else
    draw_erasable();
  size_t i = q.acts.size() - 1;
  if (kind != Arect2)
    do_act(q, i);
  else if (i > 0 && q.acts[i - 1].do_it == Arect1)
    do_act(q, i - 1);
  if (g.Erase_Mode)
    host.graph.raster(Raster::copy);
  else
    draw_erasable();
  host.graph.update();
}

void MOVETO(double x, double y) { add_act(Amove, 0, x, y, nullptr); }
void LINETO(double x, double y) { add_act(Aline, 0, x, y, nullptr); }
void OUTTEXT(const char* str) { add_act(Atext, 0, 0, 0, str); }
void SET_LINEWIDTH(int16_t w) { add_act(Asize, w, 0, 0, nullptr); }
void CHAR_MULT(double m) { add_act(Amult, 0, m, 0, nullptr); }
void ADD_POINT(double x, double y, int16_t type) { add_act(Apoint, type, x, y, nullptr); }

void ADD_RECTANGLE(double x1, double y1, double x2, double y2, int16_t hollow) {
  add_act(Arect1, hollow, x1, y1, nullptr);
  add_act(Arect2, 0, x2, y2, nullptr);
}

// ---------------------------------------------------------------------------------------
// Objects and the erasable layer

void clear_image() {
  g.space_used -= Entry_Charge * static_cast<int64_t>(g.Image.size());
  g.Image.clear();
  Charge(Entry_Charge);
  g.Image.push_back(0);
}

void clear_objects() {
  if (g.clearing) {
    Warn("Fatal", "No free memory for graphics");
    Host_Exit(1);
  }
  g.clearing = 1;
  g.obj_count = 0;
  // Everything goes, the erasable layer too, so that object 0's start is recorded in
  // object 0 even in erasable mode.
  g.Objects.clear();
  g.QErase.acts.clear();
  g.Image.clear();
  g.space_used = 0;
  g.Erase_Mode = 0;
  clear_image();
  Charge(Object_Charge);
  g.Objects.emplace_back();
  Start_Queue(&g.Objects[0]);
  Start_Queue(&g.QErase);
  CHAR_MULT(g.char_mult);
  SET_LINEWIDTH(g.linewidth);
  MOVETO(0, 0);
  clear_erasable();
  g.clearing = 0;
}

void clear_erasable() {
  g.space_used -= Queue_Bytes(g.QErase);
  g.QErase.acts.clear();
  Start_Queue(&g.QErase);
  g.Erase_Mode = 0;
}

int16_t NEW_OBJECT() {
  if (g.obj_count == INT16_MAX) Out_Of_Graph_Space();
  Charge(Object_Charge);
  g.Objects.emplace_back();
  g.obj_count++;
  Start_Queue(&g.Objects.back());
  // The object replays from where the pen stood when it was made.
  double ux = User_X(g.CPx), uy = User_Y(g.CPy);
  CHAR_MULT(g.char_mult);
  SET_LINEWIDTH(g.linewidth);
  MOVETO(ux, uy);
  Charge(Entry_Charge);
  g.Image.push_back(g.obj_count);
  return g.obj_count;
}

void DEL_OBJECT(int16_t n) {
  for (size_t i = 1; i < g.Image.size(); i++) {
    if (g.Image[i] != n) continue;
    g.Image.erase(g.Image.begin() + static_cast<std::ptrdiff_t>(i));
    g.space_used -= Entry_Charge;
    Graph_Repaint();
    return;
  }
}

void ADD_OBJECT(int16_t n) {
  for (size_t i = 1; i < g.Image.size(); i++)
    if (g.Image[i] == n) return;
  Charge(Entry_Charge);
  g.Image.push_back(n);
  draw_erasable();
  {
    Pen_Keeper keep;
    draw_obj(n);
  }
  draw_erasable();
  host.graph.update();
}

void erase_start() {
  g.Erase_Mode = 1;
  double ux = User_X(g.CPx), uy = User_Y(g.CPy);
  SET_LINEWIDTH(g.linewidth);
  CHAR_MULT(g.char_mult);
  MOVETO(ux, uy);
}

void erase_stop() { g.Erase_Mode = 0; }

void erase_it() {
  draw_erasable();
  clear_erasable();
  host.graph.update();
}

// ---------------------------------------------------------------------------------------
// Drawing

void do_act(const QueueList& q, size_t i) {
  const ACTS& a = q.acts[i];
  switch (a.do_it) {
    case Aline: SLINETO(a.P.x, a.P.y); break;
    case Amove: SMOVETO(a.P.x, a.P.y); break;
    case Asize: PENSIZE(a.data); break;
    case Atext: SOUTTEXT(a.str.c_str()); break;
    case Amult: SMULT(a.P.x); break;
    case Apoint: SPOINT(a.P.x, a.P.y, a.P.type); break;
    case Arect1:
      // Never drawn from a second corner that is not there.
      if (i + 1 < q.acts.size() && q.acts[i + 1].do_it == Arect2)
        SRECTANGLE(a.P.x, a.P.y, q.acts[i + 1].P.x, q.acts[i + 1].P.y, a.P.type);
      break;
    case Arect2: break;
  }
}

void draw_obj(int16_t n) {
  if (n < 0 || static_cast<size_t>(n) >= g.Objects.size()) return;
  const QueueList& q = g.Objects[static_cast<size_t>(n)];
  for (size_t i = 0; i < q.acts.size(); i++) do_act(q, i);
}

// The layer goes on in not-XOR mode, not the plain XOR of the original design: on a white
// surface a plain XOR of the black pen changes nothing, and the layer would not show.
// Not-XOR draws black on white, and drawing the layer again restores the picture.
void draw_erasable() {
  int16_t x = g.CPx, y = g.CPy, w = g.pen_width;
  host.graph.raster(Raster::not_xor);
  for (size_t i = 0; i < g.QErase.acts.size(); i++) do_act(g.QErase, i);
  host.graph.raster(Raster::copy);
  PENSIZE(w);
  g.CPx = x;
  g.CPy = y;
}

void refreshscreen() {
  {
    Pen_Keeper keep;
    for (int16_t n : g.Image) draw_obj(n);
  }
  draw_erasable();
}

void CLEAR_GRAPH() { host.graph.clear(); }

void Graph_Repaint() {
  Graph_Ready();
  CLEAR_GRAPH();
  refreshscreen();
  host.graph.update();
}
