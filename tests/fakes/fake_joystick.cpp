#include "fakes/fake_joystick.h"

#include <array>
#include <string>

#include "core/ZEPT_events_c.h"
#include "joystick/ZEPT_sysjoystick.h"

namespace fake_joystick {

CallLog calls;
std::vector<Device> devices;
std::vector<ZEPT_Event> pushed;
std::function<void(ZEPT_Joystick *)> on_update;

void reset()
{
    calls.take();
    devices.clear();
    pushed.clear();
    on_update = nullptr;
    ZEPT_ProcessEvents.fill(ZEPT_STATE_ON);
    ZEPT_EventOK = nullptr;
}

} // namespace fake_joystick

using namespace fake_joystick;

namespace {

std::string call(const char *name, int index)
{
    return std::string(name) + "(" + std::to_string(index) + ")";
}

} // namespace

std::array<uint8_t, 256> ZEPT_ProcessEvents;

extern "C" {

ZEPT_EventFilter ZEPT_EventOK = nullptr;

int ZEPT_PushEvent(const ZEPT_Event *event)
{
    pushed.push_back(*event);
    return 0;
}

uint8_t ZEPT_EventState(uint8_t type, int state)
{
    calls.record("EventState(" + std::to_string(type) + "," + std::to_string(state) + ")");
    uint8_t old = ZEPT_ProcessEvents[type];
    if (state != ZEPT_STATE_QUERY) {
        ZEPT_ProcessEvents[type] = static_cast<uint8_t>(state);
    }
    return old;
}

void ZEPT_Lock_EventThread(void) { calls.record("Lock"); }
void ZEPT_Unlock_EventThread(void) { calls.record("Unlock"); }

int ZEPT_SYS_JoystickInit(void)
{
    calls.record("Init");
    return static_cast<int>(devices.size());
}

const char *ZEPT_SYS_JoystickName(int)
{
    return "fake";
}

void ZEPT_SYS_JoystickQuit(void) { calls.record("Quit"); }

int ZEPT_SYS_JoystickOpen(ZEPT_Joystick *joystick)
{
    calls.record(call("Open", joystick->index));
    const Device &device = devices.at(joystick->index);
    joystick->numaxes = device.numaxes;
    joystick->numhats = device.numhats;
    joystick->numballs = device.numballs;
    joystick->numbuttons = device.numbuttons;
    return device.open_result;
}

void ZEPT_SYS_JoystickUpdate(ZEPT_Joystick *joystick)
{
    calls.record(call("Update", joystick->index));
    if (on_update) {
        on_update(joystick);
    }
}

void ZEPT_SYS_JoystickClose(ZEPT_Joystick *joystick)
{
    calls.record(call("Close", joystick->index));
}
}
