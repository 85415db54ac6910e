// graphics.library: the vertical blank.
#ifndef AMIGA_GRAPHICS_H
#define AMIGA_GRAPHICS_H

#include "amiga/exec.h"

// Returns at the next 50 Hz frame boundary.
void WaitTOF(void);

#endif
