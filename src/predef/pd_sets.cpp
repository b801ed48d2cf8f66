// Set, tuple, type, string and conversion functions.
#include "pd.h"

IPtr pdAsString(IPtr) { Pd_Missing("as_string"); }
IPtr pdLo(IPtr) { Pd_Missing("lo"); }
IPtr pdHi(IPtr) { Pd_Missing("hi"); }
IPtr pdOrigin(IPtr) { Pd_Missing("origin"); }
IPtr pdChar(IPtr) { Pd_Missing("char"); }
IPtr pdDomain(IPtr) { Pd_Missing("domain"); }
IPtr pdAtom(IPtr) { Pd_Missing("is_atom"); }
IPtr pdBool(IPtr) { Pd_Missing("is_boolean"); }
IPtr pdDefined(IPtr) { Pd_Missing("is_defined"); }
IPtr pdInt(IPtr) { Pd_Missing("is_integer"); }
IPtr pdFile(IPtr) { Pd_Missing("is_file"); }
IPtr pdReal(IPtr) { Pd_Missing("is_floating"); }
IPtr pdRational(IPtr) { Pd_Missing("is_rational"); }
IPtr pdFunc(IPtr) { Pd_Missing("is_func"); }
IPtr pdMap(IPtr) { Pd_Missing("is_map"); }
IPtr pdNumber(IPtr) { Pd_Missing("is_number"); }
IPtr pdOm(IPtr) { Pd_Missing("is_om"); }
IPtr pdSet(IPtr) { Pd_Missing("is_set"); }
IPtr pdStr(IPtr) { Pd_Missing("is_string"); }
IPtr pdTuple(IPtr) { Pd_Missing("is_tuple"); }
IPtr pdMax(IPtr, IPtr) { Pd_Missing("max"); }
IPtr pdMin(IPtr, IPtr) { Pd_Missing("min"); }
IPtr pdNpow(IPtr, IPtr) { Pd_Missing("npow"); }
IPtr pdOrd(IPtr) { Pd_Missing("ord"); }
IPtr pdPow(IPtr) { Pd_Missing("pow"); }
IPtr pdRange(IPtr) { Pd_Missing("image"); }
IPtr pdDenominator(IPtr) { Pd_Missing("den"); }
IPtr pdNumerator(IPtr) { Pd_Missing("num"); }
