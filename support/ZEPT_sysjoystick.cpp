// The joystick driver: virtual devices that tests and examples describe, each playing its
// script of reports, one poll per update, from the moment it is opened.
#include <algorithm>
#include <array>
#include <cstdint>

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

// An open device keeps the position of its next report in driver_word and the number of
// updates so far in driver_data.
uintptr_t as_number(void *field)
{
    return reinterpret_cast<uintptr_t>(field);
}

void *as_field(uintptr_t number)
{
    return reinterpret_cast<void *>(number);
}

void play(ZEPT_Joystick *joystick, const ZEPT_VirtualReport &report)
{
    auto has = [&report](int32_t count) { return report.number < count; };
    switch (report.control) {
    case ZEPT_VIRTUAL_AXIS:
        if (has(joystick->numaxes)) {
            ZEPT_PrivateJoystickAxis(joystick, report.number, report.value);
        }
        return;
    case ZEPT_VIRTUAL_BALL:
        if (has(joystick->numballs)) {
            ZEPT_PrivateJoystickBall(joystick, report.number, report.value, report.dy);
        }
        return;
    case ZEPT_VIRTUAL_HAT:
        if (has(joystick->numhats)) {
            ZEPT_PrivateJoystickHat(joystick, report.number, static_cast<uint8_t>(report.value));
        }
        return;
    case ZEPT_VIRTUAL_BUTTON:
        if (has(joystick->numbuttons)) {
            ZEPT_PrivateJoystickButton(joystick, report.number, static_cast<uint8_t>(report.value));
        }
        return;
    }
}

// The updates in progress, innermost first. The reports are posted through the application's
// filter, which may close the joystick being updated (and open its device again); the close
// marks the update, which then stops touching the record.
struct Update {
    const ZEPT_Joystick *joystick;
    bool closed;
    Update *outer;
};
Update *updating = nullptr;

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

extern "C" void ZEPT_SYS_JoystickQuit(void) {}

extern "C" int ZEPT_SYS_JoystickOpen(ZEPT_Joystick *joystick)
{
    const ZEPT_VirtualJoystick &device = devices[joystick->index];
    joystick->numaxes = device.numaxes;
    joystick->numhats = device.numhats;
    joystick->numballs = device.numballs;
    joystick->numbuttons = device.numbuttons;
    return 0;
}

extern "C" void ZEPT_SYS_JoystickUpdate(ZEPT_Joystick *joystick)
{
    const ZEPT_VirtualJoystick &device = devices[joystick->index];
    uintptr_t poll = as_number(joystick->driver_data);
    uintptr_t report = as_number(joystick->driver_word);
    Update update{joystick, false, updating};
    updating = &update;
    for (; device.script != nullptr && report < static_cast<uintptr_t>(device.script_length) &&
           device.script[report].poll <= poll && !update.closed;
         ++report) {
        play(joystick, device.script[report]);
    }
    updating = update.outer;
    if (update.closed) {
        return;
    }
    joystick->driver_word = as_field(report);
    joystick->driver_data = as_field(poll + 1);
}

extern "C" void ZEPT_SYS_JoystickClose(ZEPT_Joystick *joystick)
{
    for (Update *update = updating; update != nullptr; update = update->outer) {
        if (update->joystick == joystick) {
            update->closed = true;
        }
    }
    joystick->driver_word = nullptr;
    joystick->driver_data = nullptr;
}
