// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing functions of the graph window: each records actions in the graph model, or
// reads its state. Number arguments are converted to reals (Get_Real); a function used as
// a procedure returns NonPrint.
#include <cstdint>
#include <string>

#include "../common/errors.h"
#include "../common/hooks.h"
#include "../common/host.h"
#include "../common/interrupt.h"
#include "../common/stack.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/mp.h"
#include "../graph/graph.h"
#include "pd.h"

namespace {

// Shared by the whole family: g refers to the single graph_model, so each call sees the pen,
// window limits and settings left by earlier ones. The pen (CPx, CPy) is kept in device units and
// goes through User_X and User_Y before a program sees it.
Graph_Model& g = graph_model;

// No return follows the default case, so this relies on Report not coming back. A missing
// argument, which Pd_Arg gives as OM, ends there too.
double Get_Real(IPtr x) {
  switch (Kind(x)) {
    case Integer:
    case Bignum:
    case Real:
    case Rational: return mpDouble(x);
    default: Report("Error", "Number needed as arg to graphics routine");
  }
}

bool Is_Bool(IPtr x) { return x == ITRUE || x == IFALSE; }

// The tuple of two reals with origin 1.
IPtr Real_Pair(double a, double b) {
  // The slots keep the first real on the stack while the second and the list are allocated. The
  // top is restored only once the tuple exists, and nothing is allocated after that.
  IPtr* old_top = stack.Top;
  IPtr* x = Push_Slot();
  IPtr* y = Push_Slot();
  *x = New_Real(a);
  *y = New_Real(b);
  *x = mcCat(*x, *y);
  IPtr r = New_Tuple(*x, 1);
  stack.Top = old_top;
  return r;
}

// Ties End_Pick to the scope, so it also runs when an exception unwinds the block.
struct Pick_Guard {
  Pick_Guard() { Start_Pick(); }
  ~Pick_Guard() { End_Pick(); }
};

}  // namespace

IPtr pdDelay(IPtr seconds) {
  Graph_Ready();
  double ms = Get_Real(seconds) * 1000.0;
  // Written as a negation so that NaN returns here too, along with negative waits and those under
  // 1 ms.
  if (!(ms >= 1.0)) return NonPrint;
  // The limit is applied before the cast, because converting an out-of-range double is undefined:
  // 2.5 s gives 2500, while 3000000 s is cut to INT32_MAX.
  host.graph.delay(ms >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms));
  // An interrupt during the wait ends the run now, as at the next allocation.
  Interrupt_Poll(false);
  return NonPrint;
}

IPtr pdXtoYratio() {
  Graph_Ready();
  return New_Real(g.XtoYaspect);
}

IPtr pdWhere() {
  Graph_Ready();
  return Real_Pair(User_X(g.CPx), User_Y(g.CPy));
}

IPtr pdClearScreen() {
  Graph_Ready();
  clear_objects();
  Graph_Repaint();
  return NonPrint;
}

IPtr pdRectangle(IPtr args) {
  Graph_Ready();
  IPtr hollow = Pd_Arg(args, 4);
  if (Pd_Arg(args, 3) == OM) Report("Error", "rectangle: too few args");
  if (hollow != OM && !Is_Bool(hollow)) Report("Error", "rectangle(left,top,bottom,right, hollow)");
  double a1 = Get_Real(Pd_Arg(args, 0)), a2 = Get_Real(Pd_Arg(args, 1));
  double a3 = Get_Real(Pd_Arg(args, 2)), a4 = Get_Real(Pd_Arg(args, 3));
  // The program's order is left, top, bottom, right, so rectangle(1,5,2,4) passes 1, 4, 5, 2. An
  // omitted hollow is OM, which differs from IFALSE and so counts as true.
  ADD_RECTANGLE(a1, a4, a2, a3, hollow != IFALSE);
  return NonPrint;
}

IPtr pdNewObj() {
  Graph_Ready();
  return New_Integer(NEW_OBJECT());
}

IPtr pdAddObj(IPtr n) {
  Graph_Ready();
  if (Kind(n) != Integer) Report("Error", "add_object(int)");
  ADD_OBJECT(Int_Val(n));
  return NonPrint;
}

IPtr pdDelObj(IPtr n) {
  Graph_Ready();
  if (Kind(n) != Integer) Report("Error", "del_object(int)");
  DEL_OBJECT(Int_Val(n));
  return NonPrint;
}

IPtr pdRes() {
  Graph_Ready();
  // User units per device unit: a window from 0 to 10 with MAXX 500 gives 0.02.
  return Real_Pair((g.Val_Max_X - g.Val_Min_X) / g.MAXX, (g.Val_Max_Y - g.Val_Min_Y) / g.MAXY);
}

IPtr pdTitleW(IPtr s) {
  Graph_Ready();
  if (Kind(s) != String) Report("Error", "title_window needs string");
  std::string text = Str_Val(s);
  host.graph.focus();
  // The pen is saved in user units and put back after the title. With both axes from 0 to 10 the
  // title starts at (0.5, 9).
  double ux = User_X(g.CPx), uy = User_Y(g.CPy);
  MOVETO(g.Val_Min_X + 0.05 * (g.Val_Max_X - g.Val_Min_X),
         g.Val_Max_Y - 0.1 * (g.Val_Max_Y - g.Val_Min_Y));
  OUTTEXT(text.c_str());
  MOVETO(ux, uy);
  return NonPrint;
}

IPtr pdThickLine(IPtr b) {
  Graph_Ready();
  if (!Is_Bool(b)) Report("Error", "thickline(boolean)");
  // Read before the change, since the previous setting is the result and lets a program restore
  // it.
  bool was_thick = g.linewidth == 2;
  SET_LINEWIDTH(b == ITRUE ? 2 : 1);
  return New_Boolean(was_thick);
}

IPtr pdGraphics(IPtr b) {
  if (!Is_Bool(b)) Report("Error", "graphics(BOOL)");
  return NonPrint;
}

IPtr pdScale(IPtr args) {
  Graph_Ready();
  // All four limits are converted before the window changes, so a bad argument leaves the old
  // scale in place.
  double xmin = Get_Real(Pd_Arg(args, 0)), xmax = Get_Real(Pd_Arg(args, 1));
  double ymin = Get_Real(Pd_Arg(args, 2)), ymax = Get_Real(Pd_Arg(args, 3));
  Set_User_Window(xmin, xmax, ymin, ymax);
  Graph_Repaint();
  return NonPrint;
}

IPtr pdMove(IPtr x, IPtr y) {
  Graph_Ready();
  double ux = Get_Real(x), uy = Get_Real(y);
  MOVETO(ux, uy);
  return NonPrint;
}

IPtr pdDraw(IPtr x, IPtr y) {
  Graph_Ready();
  double ux = Get_Real(x), uy = Get_Real(y);
  LINETO(ux, uy);
  return NonPrint;
}

IPtr pdTextout(IPtr args) {
  Graph_Ready();
  IPtr a1 = Pd_Arg(args, 0), a2 = Pd_Arg(args, 1), a3 = Pd_Arg(args, 2);
  if (Kind(a1) == String && a2 == OM && a3 == OM) {
    std::string text = Str_Val(a1);
    OUTTEXT(text.c_str());
  } else if (Kind(a3) == String) {
    std::string text = Str_Val(a3);
    // Both coordinates are converted before the pen moves; the one-argument form above writes at
    // the current pen instead.
    double x = Get_Real(a1), y = Get_Real(a2);
    MOVETO(x, y);
    OUTTEXT(text.c_str());
  } else {
    Report("Error", "textout(x,y,string) or textout(string)");
  }
  return NonPrint;
}

IPtr pdGetCoord() {
  Graph_Ready();
  int32_t px = Dev_X(g.xCross), py = Dev_Y(g.yCross);
  int key = 0;
  {
    Pick_Guard picking;
    if (host.graph.pick(&px, &py, &key) == Pick_Result::unavailable)
      Report("Error", "get_coord: no point can be picked without a graph window");
  }
  // Carriage return becomes newline, so Enter reaches the program as a newline character.
  if (key == 13) key = 10;
  // The tuple below is built from g.xCross and g.yCross, not from px and py, so this call must
  // come first.
  Note_Pick(static_cast<int16_t>(key), User_X(px), User_Y(py));
  IPtr* old_top = stack.Top;
  IPtr* list = Push_Slot();
  IPtr* item = Push_Slot();
  // The list is built from its end, key, then y, then x, so the tuple reads [x, y, key]. Its
  // origin is the current default, unlike the fixed 1 of Real_Pair.
  char c = static_cast<char>(key);
  *item = New_String_N(&c, 1);
  *list = New_List(*item, Nil);
  *item = New_Real(g.yCross);
  *list = New_List(*item, *list);
  *item = New_Real(g.xCross);
  *list = New_List(*item, *list);
  IPtr r = New_Tuple(*list, store.def_orig);
  stack.Top = old_top;
  return r;
}

IPtr pdErasable(IPtr args) {
  Graph_Ready();
  IPtr b = Pd_Arg(args, 0);
  if (b == OM)
    erase_it();
  else if (b == ITRUE)
    erase_start();
  else if (b == IFALSE)
    erase_stop();
  else Report("Error", "Bad argument to 'erasable'");
  return NonPrint;
}

IPtr pdCharMult(IPtr m) {
  Graph_Ready();
  double was = g.char_mult;
  CHAR_MULT(Get_Real(m));
  return New_Real(was);
}

IPtr pdPoint(IPtr args) {
  Graph_Ready();
  IPtr a1 = Pd_Arg(args, 0), a2 = Pd_Arg(args, 1), a3 = Pd_Arg(args, 2);
  // point(3) draws type 3 at the pen. In point(1,2) the type is taken from the absent third
  // argument, so it is reported.
  bool at_pen = a2 == OM && a3 == OM;
  IPtr type = at_pen ? a1 : a3;
  if (Kind(type) != Integer) Report("Error", "point(x,y,type)");
  if (at_pen) {
    ADD_POINT(User_X(g.CPx), User_Y(g.CPy), Int_Val(type));
  } else {
    double x = Get_Real(a1), y = Get_Real(a2);
    ADD_POINT(x, y, Int_Val(type));
  }
  return NonPrint;
}

IPtr pdSaveGraph(IPtr name) {
  if (Kind(name) != String) Report("Error", "save_graph(filename)");
  std::string file = Str_Val(name);
  SAVE_GRAPH(file.c_str());
  return NonPrint;
}

IPtr pdLoadGraph(IPtr name) {
  if (Kind(name) != String) Report("Error", "load_graph(filename)");
  std::string file = Str_Val(name);
  LOAD_GRAPH(file.c_str());
  return NonPrint;
}
