// SPDX-License-Identifier: GPL-3.0-or-later
// Predefined functions: the table of built-ins, their binding at start-up and their calls.
// The random-number generator they share with the sets is data/random.h.
#pragma once

#include <cstdint>

#include "../common/block.h"

// X(name, argument count, routine), in table order: the order in which the names enter the
// identifier table. A count of -1 passes the whole argument list.
#define TAVRO_PREDEFINED(X) \
  X(delay, 1, pdDelay) \
  X(XtoYratio, 0, pdXtoYratio) \
  X(where_am_I, 0, pdWhere) \
  X(clear_screen, 0, pdClearScreen) \
  X(rectangle, -1, pdRectangle) \
  X(new_object, 0, pdNewObj) \
  X(add_object, 1, pdAddObj) \
  X(del_object, 1, pdDelObj) \
  X(resolution, 0, pdRes) \
  X(title_window, 1, pdTitleW) \
  X(thickline, 1, pdThickLine) \
  X(graphics, 1, pdGraphics) \
  X(scale, 4, pdScale) \
  X(move, 2, pdMove) \
  X(draw, 2, pdDraw) \
  X(textout, -1, pdTextout) \
  X(get_coord, 0, pdGetCoord) \
  X(erasable, -1, pdErasable) \
  X(char_mult, 1, pdCharMult) \
  X(point, -1, pdPoint) \
  X(save_graph, 1, pdSaveGraph) \
  X(load_graph, 1, pdLoadGraph) \
  X(as_string, -1, pdAsString) \
  X(lo, 1, pdLo) \
  X(hi, 1, pdHi) \
  X(origin, -1, pdOrigin) \
  X(abs, 1, pdAbs) \
  X(arb, 1, pdRandom) \
  X(ceil, 1, pdCeil) \
  X(char, 1, pdChar) \
  X(domain, 1, pdDomain) \
  X(even, 1, pdEven) \
  X(fix, 1, pdFix) \
  X(float, 1, pdFloat) \
  X(floor, 1, pdFloor) \
  X(is_atom, 1, pdAtom) \
  X(is_boolean, 1, pdBool) \
  X(is_defined, 1, pdDefined) \
  X(is_integer, 1, pdInt) \
  X(is_file, 1, pdFile) \
  X(is_floating, 1, pdReal) \
  X(is_rational, 1, pdRational) \
  X(is_func, 1, pdFunc) \
  X(is_map, 1, pdMap) \
  X(is_number, 1, pdNumber) \
  X(is_om, 1, pdOm) \
  X(is_set, 1, pdSet) \
  X(is_string, 1, pdStr) \
  X(is_tuple, 1, pdTuple) \
  X(max, 2, pdMax) \
  X(max_line, 1, pdMaxLine) \
  X(min, 2, pdMin) \
  X(npow, 2, pdNpow) \
  X(odd, 1, pdOdd) \
  X(ord, 1, pdOrd) \
  X(pow, 1, pdPow) \
  X(precision, 1, pdPrec) \
  X(random, 1, pdRandom) \
  X(image, 1, pdRange) \
  X(sgn, 1, pdSign) \
  X(eof, 1, pdEof) \
  X(openr, 1, pdOpenr) \
  X(openw, 1, pdOpenw) \
  X(opena, 1, pdOpena) \
  X(close, 1, pdClose) \
  X(sqrt, 1, pdSqrt) \
  X(randomize, -1, pdSeed) \
  X(log, 1, pdLog) \
  X(exp, 1, pdExp) \
  X(ln, 1, pdLn) \
  X(sin, 1, pdSin) \
  X(cos, 1, pdCos) \
  X(tan, 1, pdTan) \
  X(asin, 1, pdASin) \
  X(acos, 1, pdACos) \
  X(atan, 1, pdATan) \
  X(sec, 1, pdSec) \
  X(csc, 1, pdCsc) \
  X(cot, 1, pdCot) \
  X(asec, 1, pdASec) \
  X(acsc, 1, pdACsc) \
  X(acot, 1, pdACot) \
  X(sinh, 1, pdSinh) \
  X(cosh, 1, pdCosh) \
  X(tanh, 1, pdTanh) \
  X(asinh, 1, pdAsinh) \
  X(acosh, 1, pdAcosh) \
  X(atanh, 1, pdAtanh) \
  X(den, 1, pdDenominator) \
  X(num, 1, pdNumerator)

// A body takes no argument, the first one, the first two, or the whole list.
struct Pd_Row {
  const char* name;
  int16_t arg_count;
  IPtr (*f0)();
  IPtr (*f1)(IPtr);
  IPtr (*f2)(IPtr, IPtr);
  IPtr (*fl)(IPtr);
};
extern const Pd_Row PdList[];
extern const int Pd_Count;

// Binds every predefined name as a locked identifier in a fresh Environment.
void Init_Pd();
void Mk_Pd(int32_t row);
// Calls a predefined function value with its argument list.
IPtr mcPdCall(IPtr pd, IPtr args);
// The name of a table entry.
const char* Pd_Name(int32_t pd_name);

// Sets the hooks through which the driver binds the predefined functions and the machine
// calls and names them. A host calls it once, before Init_TAVRO.
void Install_Predefined();
