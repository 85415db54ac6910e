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
// Fills in the counts of a record that is all zero but its index; negative on failure.
int ZEPT_SYS_JoystickOpen(ZEPT_Joystick *joystick);
// Reports what changed on an open joystick through the ZEPT_PrivateJoystick operations.
// Those run the application's event filter, which may close the joystick: from its close
// on, the update touches the record no more.
void ZEPT_SYS_JoystickUpdate(ZEPT_Joystick *joystick);
// Releases what the driver keeps for the joystick; called with the event-thread lock held,
// also after the driver's quit for a joystick left open then.
void ZEPT_SYS_JoystickClose(ZEPT_Joystick *joystick);
}

#endif
