#ifndef ZEPT_TIMER_H
#define ZEPT_TIMER_H

#include <stdint.h>

#include "ZEPT_begin.h"

/* Milliseconds since the library was first initialised, in steps of 10; wraps modulo 2^32. */
uint32_t ZEPT_GetTicks(void);
/* Waits about ms milliseconds. */
void ZEPT_Delay(uint32_t ms);

#include "ZEPT_end.h"

#endif
