/*
 * Stands in for the joystick driver. The number of devices comes from fake_joystick::devices, each
 * open copies one device's control counts into the record, and every driver call is logged to the
 * shared event-fake log. An optional hook runs after each update is logged, so a test can report
 * controls from inside the poll.
 */
#include "fakes/fake_joystick.h"

#include <string>

#include "core/ZEPT_events_c.h"
#include "joystick/ZEPT_sysjoystick.h"

namespace fake_joystick {

std::vector<Device> devices;
std::function<void(ZEPT_Joystick *)> on_update;

void reset()
{
    // Resets the event fake too, since its log and pushed events are shared with this fake.
    fake_events::reset();
    devices.clear();
    on_update = nullptr;
}

} // namespace fake_joystick

using namespace fake_joystick;

namespace {

std::string call(const char *name, int index)
{
    return std::string(name) + "(" + std::to_string(index) + ")";
}

} // namespace

extern "C" {

int ZEPT_SYS_JoystickInit(void)
{
    calls.record("Init");
    // The size of the device list is the count reported to the joystick front end.
    return static_cast<int>(devices.size());
}

const char *ZEPT_SYS_JoystickName(int)
{
    return "fake";
}

void ZEPT_SYS_JoystickQuit(void)
{
    calls.record("Quit");
}

int ZEPT_SYS_JoystickOpen(ZEPT_Joystick *joystick)
{
    calls.record(call("Open", joystick->index));
    // at() throws std::out_of_range for an index outside the list.
    const Device &device = devices.at(joystick->index);
    joystick->numaxes = device.numaxes;
    joystick->numhats = device.numhats;
    joystick->numballs = device.numballs;
    joystick->numbuttons = device.numbuttons;
    // A negative open_result makes the driver's open fail after the counts have been copied.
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
