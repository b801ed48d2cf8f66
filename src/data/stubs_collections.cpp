// Temporary stand-ins for routines of other modules, until they are merged.
#include <cstdlib>

#include "../common/check.h"
#include "manager.h"

int16_t Watched(int16_t) { return 0; }

double rrand() { return static_cast<double>(rand() % 32768) / 32768.0; }

const char* Pd_Name(int32_t) { return "pd"; }
const char* Id_String(int16_t) { return "x"; }
