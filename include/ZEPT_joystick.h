#ifndef ZEPT_JOYSTICK_H
#define ZEPT_JOYSTICK_H

#include <stdint.h>

#include "ZEPT_begin.h"

typedef struct ZEPT_Joystick ZEPT_Joystick;

/* The number of joystick devices; 0 while the joystick subsystem is down. */
int ZEPT_NumJoysticks(void);
/* The device's name (not to be freed), or null with a message for an index out of range. */
const char *ZEPT_JoystickName(int device_index);

#include "ZEPT_end.h"

#endif
