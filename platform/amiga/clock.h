// The platform's clock of 100 units per second (the C library's clock() keeps its meaning).
#ifndef AMIGA_CLOCK_H
#define AMIGA_CLOCK_H

#include "amiga/types.h"

// Hundredths of a second since the stand-in first read its clock; wraps modulo 2^32.
ULONG amiga_clock(void);

#endif
