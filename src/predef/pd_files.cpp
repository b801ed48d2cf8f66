// Files: opening, closing and the end-of-file test.
#include "pd.h"

IPtr pdEof(IPtr) { Pd_Missing("eof"); }
IPtr pdOpenr(IPtr) { Pd_Missing("openr"); }
IPtr pdOpenw(IPtr) { Pd_Missing("openw"); }
IPtr pdOpena(IPtr) { Pd_Missing("opena"); }
IPtr pdClose(IPtr) { Pd_Missing("close"); }
