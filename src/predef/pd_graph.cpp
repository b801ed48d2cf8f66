// The drawing functions of the graph window, reached through the graph model.
#include "pd.h"

IPtr pdDelay(IPtr) { Pd_Missing("delay"); }
IPtr pdXtoYratio() { Pd_Missing("XtoYratio"); }
IPtr pdWhere() { Pd_Missing("where_am_I"); }
IPtr pdClearScreen() { Pd_Missing("clear_screen"); }
IPtr pdRectangle(IPtr) { Pd_Missing("rectangle"); }
IPtr pdNewObj() { Pd_Missing("new_object"); }
IPtr pdAddObj(IPtr) { Pd_Missing("add_object"); }
IPtr pdDelObj(IPtr) { Pd_Missing("del_object"); }
IPtr pdRes() { Pd_Missing("resolution"); }
IPtr pdTitleW(IPtr) { Pd_Missing("title_window"); }
IPtr pdThickLine(IPtr) { Pd_Missing("thickline"); }
IPtr pdGraphics(IPtr) { Pd_Missing("graphics"); }
IPtr pdScale(IPtr) { Pd_Missing("scale"); }
IPtr pdMove(IPtr, IPtr) { Pd_Missing("move"); }
IPtr pdDraw(IPtr, IPtr) { Pd_Missing("draw"); }
IPtr pdTextout(IPtr) { Pd_Missing("textout"); }
IPtr pdGetCoord() { Pd_Missing("get_coord"); }
IPtr pdErasable(IPtr) { Pd_Missing("erasable"); }
IPtr pdCharMult(IPtr) { Pd_Missing("char_mult"); }
IPtr pdPoint(IPtr) { Pd_Missing("point"); }
IPtr pdSaveGraph(IPtr) { Pd_Missing("save_graph"); }
IPtr pdLoadGraph(IPtr) { Pd_Missing("load_graph"); }
