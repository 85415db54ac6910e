#ifndef ZEPT_JOYSTICK_H
#define ZEPT_JOYSTICK_H

#include <stdint.h>

#include "ZEPT_begin.h"

/* A joystick handed to the operations below is null, which each refuses with
 * "Joystick hasn't been opened yet", or a record that ZEPT_JoystickOpen returned and that
 * is not closed yet: any other address is taken for an open record unchecked. */
typedef struct ZEPT_Joystick ZEPT_Joystick;

/* The number of joystick devices; 0 while the joystick subsystem is down. */
int ZEPT_NumJoysticks(void);
/* The device's name (not to be freed), or null with a message for an index out of range. */
const char *ZEPT_JoystickName(int device_index);

/* Opens a device; every open of one device returns the same record, shared until its last
 * close. Null with a message for an index out of range or when memory runs out. */
ZEPT_Joystick *ZEPT_JoystickOpen(int device_index);
/* 1 if the device (the low 8 bits of the index) is open, else 0. */
int ZEPT_JoystickOpened(int device_index);
/* The device index of an open joystick; -1 with a message for null. */
int ZEPT_JoystickIndex(ZEPT_Joystick *joystick);
/* The number of axes, hats, balls or buttons; -1 with a message for null. */
int ZEPT_JoystickNumAxes(ZEPT_Joystick *joystick);
int ZEPT_JoystickNumHats(ZEPT_Joystick *joystick);
int ZEPT_JoystickNumBalls(ZEPT_Joystick *joystick);
int ZEPT_JoystickNumButtons(ZEPT_Joystick *joystick);
/* The current position of an axis; 0 with a message for a null joystick or a bad axis. */
int16_t ZEPT_JoystickGetAxis(ZEPT_Joystick *joystick, int axis);
/* The current position of a hat, as the driver defines it; 0 with a message on failure. */
uint8_t ZEPT_JoystickGetHat(ZEPT_Joystick *joystick, int hat);
/* The motion of a ball since its last read, into *dx and *dy where not null, and clears it.
 * 0, or -1 with a message. */
int ZEPT_JoystickGetBall(ZEPT_Joystick *joystick, int ball, int32_t *dx, int32_t *dy);
/* 1 while a button is pressed, else 0; 0 with a message on failure. */
uint8_t ZEPT_JoystickGetButton(ZEPT_Joystick *joystick, int button);
/* Gives back one open; the last close of a device closes it and frees the record. */
void ZEPT_JoystickClose(ZEPT_Joystick *joystick);

/* Has the driver report the changes of every open joystick, as state and events. The
 * event filter may close any joystick meanwhile, also the one whose report it sees. */
void ZEPT_JoystickUpdate(void);
/* ZEPT_STATE_QUERY answers ZEPT_STATE_ON when any joystick event type is posted; any other
 * value is set as the state of all five joystick event types (ZEPT_STATE_ON turns them on,
 * every other value off) and is returned. */
int ZEPT_JoystickEventState(int state);

#include "ZEPT_end.h"

#endif
