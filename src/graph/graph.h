// SPDX-License-Identifier: GPL-3.0-or-later
// The graph object model: every drawing step is an action recorded in the queue of a graph
// object and drawn at once on the host's surface. Objects are shown and hidden by number;
// the erasable layer is drawn over them with the not-XOR raster operation. Actions hold
// user coordinates, mapped to device pixels only when drawn. Also the graph files.
// Invariants: every queue begins with an Asize; an Arect1 is directly followed by its
// Arect2; object n is Objects[n]; the first image entry is object 0.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../common/block.h"

enum actions : int16_t { Aline, Amove, Asize, Atext, Amult, Apoint, Arect1, Arect2 };

struct APt {
  double x = 0, y = 0;
  int16_t type = 0;
};

// One action: data for Asize, str for Atext, P for the others.
struct ACTS {
  actions do_it = Asize;
  int16_t data = 0;
  APt P;
  std::string str;
};

struct QueueList {
  std::vector<ACTS> acts;
};

// What the model charges against its graphics space.
constexpr int64_t Graph_Space = 32 * 1024 * 1024;
constexpr int64_t Act_Charge = 32, Object_Charge = 32, Entry_Charge = 8;

struct Graph_Model {
  std::vector<QueueList> Objects;  // in creation order; Current is the last
  QueueList QErase;                // the erasable layer
  std::vector<int16_t> Image;      // the objects shown, in drawing order
  int16_t obj_count = 0;
  flag Erase_Mode = 0;
  flag clearing = 0;
  // The user window and its mapping to the surface.
  double Val_Min_X = -1, Val_Max_X = 1, Val_Min_Y = -1, Val_Max_Y = 1;
  int16_t MAXX = 1, MAXY = 1;
  double X_Mult = 1, Y_Mult = 1, X_Offset = 0, Y_Offset = 0;
  // The pen, in device pixels.
  int16_t CPx = 0, CPy = 0;
  double char_mult = 1;
  int16_t linewidth = 1;  // 1 or 2
  int16_t pen_width = 1;  // the width PENSIZE gave the surface's pen
  double XtoYaspect = 1;
  // The pick of get_coord.
  flag Cross_On = 0, keypressed = 0;
  int16_t key = 0;
  double xCross = 0, yCross = 0;
  // Graphics space in use and its limit, in bytes charged.
  int64_t space_used = 0;
  int64_t space_limit = Graph_Space;
  bool started = false;
};

extern Graph_Model graph_model;

// The pick of get_coord: Cross_On is 1 exactly while it waits, whatever ends it.
inline void Start_Pick() {
  graph_model.Cross_On = 1;
  graph_model.keypressed = 0;
}
inline void End_Pick() { graph_model.Cross_On = 0; }
// The key typed and the point picked, in user coordinates.
inline void Note_Pick(int16_t key, double x, double y) {
  graph_model.keypressed = 1;
  graph_model.key = key;
  graph_model.xCross = x;
  graph_model.yCross = y;
}

// Start-up and Reset graphics (InitGraphData): one unit per pixel, origin at the bottom
// left, a fresh picture. Graph_Ready runs it once if the host has not.
void Start_Graph();
void Graph_Ready();

// The mapping between user coordinates and device pixels.
int16_t Dev_X(double x);
int16_t Dev_Y(double y);
double User_X(int32_t px);
double User_Y(int32_t py);

// Recording.
void add_act(actions kind, int16_t value, double x, double y, const char* str);
void MOVETO(double x, double y);
void LINETO(double x, double y);
void OUTTEXT(const char* str);
void SET_LINEWIDTH(int16_t w);
void CHAR_MULT(double m);
void ADD_POINT(double x, double y, int16_t type);
void ADD_RECTANGLE(double x1, double y1, double x2, double y2, int16_t hollow);

// Objects and the layer.
int16_t NEW_OBJECT();
void DEL_OBJECT(int16_t n);
void ADD_OBJECT(int16_t n);
void clear_objects();
void clear_image();
void clear_erasable();
void erase_start();
void erase_stop();
void erase_it();

// Drawing.
void do_act(const QueueList& q, size_t i);
void draw_obj(int16_t n);
void draw_erasable();
void refreshscreen();
void CLEAR_GRAPH();
// The whole picture again: the surface cleared, refreshscreen, and the window updated.
void Graph_Repaint();

// The mapping from the user window and the surface's size; "Attempt to set improper
// scale" for a window whose minimum is not below its maximum (or whose mapping is not a
// finite one), before anything changes.
void set_scale();
void Set_User_Window(double xmin, double xmax, double ymin, double ymax);
// The surface changed its size: the user window fills it, and the picture is repainted.
void Graph_Resize();

// Graph files: the shown objects, then the erasable layer, one action a line.
void SAVE_GRAPH(const char* name);
void LOAD_GRAPH(const char* name);
void write_obj(FILE* file, int16_t n);
