// The scanner: the input-file stack and the token recogniser.
#include "scanner.h"

FILE* yyin = nullptr;
int16_t top = 0, pushes = 0;
