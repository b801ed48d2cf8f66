// Flags switched by directives, until the modules they steer define them.
#include <cstdint>

int16_t store_source = 1;
