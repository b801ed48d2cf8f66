// Stand-ins for the scanner and the directives until they land.
#include <cstdint>

#include "../common/globals.h"

intptr_t yylval = 0;
int yylex() { return ';'; }
void yyclear() {}
flag store_source = 1;
