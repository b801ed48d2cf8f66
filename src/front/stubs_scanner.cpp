// Flags switched by directives, until the modules they steer define them.
#include <cstdint>

int16_t trace_debug = 0;
int16_t store_source = 1;
int16_t instruction_printing = 0;
int16_t do_rational = 0;
