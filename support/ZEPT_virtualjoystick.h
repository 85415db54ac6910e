// The joystick driver's virtual devices, configured by tests and examples.
#ifndef ZEPT_VIRTUALJOYSTICK_H
#define ZEPT_VIRTUALJOYSTICK_H

#include <cstdint>

extern "C" {

struct ZEPT_VirtualJoystick {
    const char *name; // kept by reference
    int32_t numaxes;
    int32_t numhats;
    int32_t numballs;
    int32_t numbuttons;
};

// The devices the driver reports from its next init on (at most 255 are kept). A negative
// count makes that init fail with the count as its status.
void ZEPT_SetVirtualJoysticks(const ZEPT_VirtualJoystick *devices, int count);
}

#endif
