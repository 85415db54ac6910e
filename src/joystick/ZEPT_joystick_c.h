// The joystick front end's shared state: the device count and the table of opened joysticks.
#ifndef ZEPT_JOYSTICK_C_H
#define ZEPT_JOYSTICK_C_H

#include <cstdint>

#include "ZEPT_joystick.h"

extern "C" {

// One per opened device, shared by all opens of it.
struct ZEPT_Joystick {
    uint8_t index;
    void *driver_word; // the driver's
    int32_t numaxes;
    int16_t *axes;
    int32_t numhats;
    uint8_t *hats;
    int32_t numballs;
    struct {
        int32_t dx;
        int32_t dy;
    } * balls;
    int32_t numbuttons;
    uint8_t *buttons;
    void *driver_data; // the driver's
    int32_t ref_count;
};

// Devices the driver reported; 0 while the subsystem is down.
extern uint8_t ZEPT_numjoysticks;
// ZEPT_numjoysticks + 1 slots, packed from slot 0 and ended by a null slot; or null.
extern ZEPT_Joystick **ZEPT_joysticks;

// 0, or the driver's negative status.
int ZEPT_JoystickInit(void);
void ZEPT_JoystickQuit(void);

// The driver's reports of a change on an open joystick, with a control number below the
// joystick's count for the kind: each stores the new state, then posts its event.
// 1 when the event was handed to the queue, else 0.
int ZEPT_PrivateJoystickAxis(ZEPT_Joystick *joystick, uint8_t axis, int16_t value);
// dx and dy add to the ball's sums; the event carries this report's motion.
int ZEPT_PrivateJoystickBall(ZEPT_Joystick *joystick, uint8_t ball, int16_t dx, int16_t dy);
int ZEPT_PrivateJoystickHat(ZEPT_Joystick *joystick, uint8_t hat, uint8_t value);
// A state other than 1 (pressed) or 0 (released) stores and posts nothing.
int ZEPT_PrivateJoystickButton(ZEPT_Joystick *joystick, uint8_t button, uint8_t state);
}

#endif
