// The joystick front end: start and stop, and the device count and names.
#include "core/ZEPT_error_c.h"
#include "core/ZEPT_events_c.h"
#include "joystick/ZEPT_joystick_c.h"
#include "joystick/ZEPT_sysjoystick.h"
#include "ZEPT_memory.h"

#include <cstdlib>

uint8_t ZEPT_numjoysticks = 0;
ZEPT_Joystick **ZEPT_joysticks = nullptr;

extern "C" int ZEPT_JoystickInit(void)
{
    ZEPT_numjoysticks = 0;
    int status = ZEPT_SYS_JoystickInit();
    if (status < 0) {
        return status;
    }
    // A table that cannot be had leaves the subsystem up with no devices.
    auto **table = static_cast<ZEPT_Joystick **>(ZEPT_malloc((status + 1) * sizeof(ZEPT_Joystick *)));
    ZEPT_joysticks = table;
    if (table != nullptr) {
        for (int i = 0; i <= status; ++i) {
            table[i] = nullptr;
        }
        ZEPT_numjoysticks = static_cast<uint8_t>(status);
    }
    return 0;
}

extern "C" void ZEPT_JoystickQuit(void)
{
    ZEPT_Lock_EventThread();
    ZEPT_numjoysticks = 0;
    ZEPT_Unlock_EventThread();
    ZEPT_SYS_JoystickQuit();
    if (ZEPT_joysticks != nullptr) {
        std::free(ZEPT_joysticks);
        ZEPT_joysticks = nullptr;
    }
}

extern "C" int ZEPT_NumJoysticks(void)
{
    return ZEPT_numjoysticks;
}

extern "C" const char *ZEPT_JoystickName(int device_index)
{
    if (device_index < 0 || device_index >= ZEPT_numjoysticks) {
        ZEPT_SetError("There are %d joysticks available", static_cast<int>(ZEPT_numjoysticks));
        return nullptr;
    }
    return ZEPT_SYS_JoystickName(device_index);
}
