// The joystick driver's virtual devices, configured by tests and examples.
#ifndef ZEPT_VIRTUALJOYSTICK_H
#define ZEPT_VIRTUALJOYSTICK_H

#include <cstdint>

extern "C" {

enum ZEPT_VirtualControl : uint8_t {
    ZEPT_VIRTUAL_AXIS,
    ZEPT_VIRTUAL_BALL,
    ZEPT_VIRTUAL_HAT,
    ZEPT_VIRTUAL_BUTTON
};

// One change that the device reports: an axis position, a ball's motion (value, dy), a hat
// position or a button state.
struct ZEPT_VirtualReport {
    uint8_t poll; // reported by this update of an open device, counted from 0
    ZEPT_VirtualControl control;
    uint8_t number; // reports for a control the device lacks are skipped
    int16_t value;
    int16_t dy;
};

struct ZEPT_VirtualJoystick {
    const char *name; // kept by reference
    int32_t numaxes;
    int32_t numhats;
    int32_t numballs;
    int32_t numbuttons;
    const ZEPT_VirtualReport *script; // kept by reference, in order of poll; may be null
    int32_t script_length;
};

// The devices the driver reports from its next init on (at most 255 are kept). A negative
// count makes that init fail with the count as its status. Open joysticks play the script of
// the device now at their index.
void ZEPT_SetVirtualJoysticks(const ZEPT_VirtualJoystick *devices, int count);
}

#endif
