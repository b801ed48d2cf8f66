// The drawing functions of the graph window, reached through the graph model. Until the
// model is there, each reports that graphics are not available.
#include <string>

#include "../common/errors.h"
#include "pd.h"

void Pd_No_Graphics(const char* name) {
  std::string m = std::string(name) + ": graphics are not available yet";
  Report("Error", m.c_str());
}

IPtr pdDelay(IPtr) { Pd_No_Graphics("delay"); }
IPtr pdXtoYratio() { Pd_No_Graphics("XtoYratio"); }
IPtr pdWhere() { Pd_No_Graphics("where_am_I"); }
IPtr pdClearScreen() { Pd_No_Graphics("clear_screen"); }
IPtr pdRectangle(IPtr) { Pd_No_Graphics("rectangle"); }
IPtr pdNewObj() { Pd_No_Graphics("new_object"); }
IPtr pdAddObj(IPtr) { Pd_No_Graphics("add_object"); }
IPtr pdDelObj(IPtr) { Pd_No_Graphics("del_object"); }
IPtr pdRes() { Pd_No_Graphics("resolution"); }
IPtr pdTitleW(IPtr) { Pd_No_Graphics("title_window"); }
IPtr pdThickLine(IPtr) { Pd_No_Graphics("thickline"); }
IPtr pdGraphics(IPtr) { Pd_No_Graphics("graphics"); }
IPtr pdScale(IPtr) { Pd_No_Graphics("scale"); }
IPtr pdMove(IPtr, IPtr) { Pd_No_Graphics("move"); }
IPtr pdDraw(IPtr, IPtr) { Pd_No_Graphics("draw"); }
IPtr pdTextout(IPtr) { Pd_No_Graphics("textout"); }
IPtr pdGetCoord() { Pd_No_Graphics("get_coord"); }
IPtr pdErasable(IPtr) { Pd_No_Graphics("erasable"); }
IPtr pdCharMult(IPtr) { Pd_No_Graphics("char_mult"); }
IPtr pdPoint(IPtr) { Pd_No_Graphics("point"); }
IPtr pdSaveGraph(IPtr) { Pd_No_Graphics("save_graph"); }
IPtr pdLoadGraph(IPtr) { Pd_No_Graphics("load_graph"); }
