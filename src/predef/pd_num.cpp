// Numeric functions: arithmetic of one or two numbers, the functions of reals, the
// printer's precision and line length, and random choices.
#include "pd.h"

IPtr pdAbs(IPtr) { Pd_Missing("abs"); }
IPtr pdRandom(IPtr) { Pd_Missing("arb"); }
IPtr pdCeil(IPtr) { Pd_Missing("ceil"); }
IPtr pdEven(IPtr) { Pd_Missing("even"); }
IPtr pdFix(IPtr) { Pd_Missing("fix"); }
IPtr pdFloat(IPtr) { Pd_Missing("float"); }
IPtr pdFloor(IPtr) { Pd_Missing("floor"); }
IPtr pdMaxLine(IPtr) { Pd_Missing("max_line"); }
IPtr pdOdd(IPtr) { Pd_Missing("odd"); }
IPtr pdPrec(IPtr) { Pd_Missing("precision"); }
IPtr pdSign(IPtr) { Pd_Missing("sgn"); }
IPtr pdSqrt(IPtr) { Pd_Missing("sqrt"); }
IPtr pdSeed(IPtr) { Pd_Missing("randomize"); }
IPtr pdLog(IPtr) { Pd_Missing("log"); }
IPtr pdExp(IPtr) { Pd_Missing("exp"); }
IPtr pdLn(IPtr) { Pd_Missing("ln"); }
IPtr pdSin(IPtr) { Pd_Missing("sin"); }
IPtr pdCos(IPtr) { Pd_Missing("cos"); }
IPtr pdTan(IPtr) { Pd_Missing("tan"); }
IPtr pdASin(IPtr) { Pd_Missing("asin"); }
IPtr pdACos(IPtr) { Pd_Missing("acos"); }
IPtr pdATan(IPtr) { Pd_Missing("atan"); }
IPtr pdSec(IPtr) { Pd_Missing("sec"); }
IPtr pdCsc(IPtr) { Pd_Missing("csc"); }
IPtr pdCot(IPtr) { Pd_Missing("cot"); }
IPtr pdASec(IPtr) { Pd_Missing("asec"); }
IPtr pdACsc(IPtr) { Pd_Missing("acsc"); }
IPtr pdACot(IPtr) { Pd_Missing("acot"); }
IPtr pdSinh(IPtr) { Pd_Missing("sinh"); }
IPtr pdCosh(IPtr) { Pd_Missing("cosh"); }
IPtr pdTanh(IPtr) { Pd_Missing("tanh"); }
IPtr pdAsinh(IPtr) { Pd_Missing("asinh"); }
IPtr pdAcosh(IPtr) { Pd_Missing("acosh"); }
IPtr pdAtanh(IPtr) { Pd_Missing("atanh"); }
