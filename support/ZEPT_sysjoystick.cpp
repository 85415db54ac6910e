// The joystick driver: virtual devices that tests and examples describe.
#include <algorithm>
#include <array>

#include "ZEPT_virtualjoystick.h"
#include "core/ZEPT_error_c.h"
#include "joystick/ZEPT_sysjoystick.h"

namespace {

constexpr int max_devices = 255;

std::array<ZEPT_VirtualJoystick, max_devices> devices = {{
    {"ZEPT virtual gamepad", 2, 1, 0, 4},
    {"ZEPT virtual trackball", 0, 0, 1, 2},
}};
int device_count = 2;

} // namespace

extern "C" void ZEPT_SetVirtualJoysticks(const ZEPT_VirtualJoystick *configured, int count)
{
    device_count = std::min(count, max_devices);
    for (int i = 0; i < device_count; ++i) {
        devices[i] = configured[i];
    }
}

extern "C" int ZEPT_SYS_JoystickInit(void)
{
    if (device_count < 0) {
        ZEPT_SetError("Joystick driver failed to start");
    }
    return device_count;
}

extern "C" const char *ZEPT_SYS_JoystickName(int device_index)
{
    return devices[device_index].name;
}

extern "C" void ZEPT_SYS_JoystickQuit(void)
{
}
