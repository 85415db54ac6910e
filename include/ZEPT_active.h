/* The application's state: mouse focus, keyboard input focus and being active. */
#ifndef ZEPT_ACTIVE_H
#define ZEPT_ACTIVE_H

#include <stdint.h>

#include "ZEPT_begin.h"

#define ZEPT_APP_MOUSE_FOCUS 0x01
#define ZEPT_APP_INPUT_FOCUS 0x02 /* losing it forgets every key held down */
#define ZEPT_APP_ACTIVE 0x04

/* The application-state bits: 0 before events start, then 0x07 until a change is reported. */
uint8_t ZEPT_GetAppState(void);

#include "ZEPT_end.h"

#endif
