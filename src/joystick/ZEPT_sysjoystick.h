// The joystick driver, as the front end calls it.
#ifndef ZEPT_SYSJOYSTICK_H
#define ZEPT_SYSJOYSTICK_H

#include "joystick/ZEPT_joystick_c.h"

extern "C" {

// The number of devices (0 to 255), negative on failure.
int ZEPT_SYS_JoystickInit(void);
// The name of a device below ZEPT_numjoysticks.
const char *ZEPT_SYS_JoystickName(int device_index);
void ZEPT_SYS_JoystickQuit(void);
}

#endif
