// Recording fakes of the joystick driver and of the event queue that the joystick front end
// calls, so that a test sees every driver call, every lock and every event in order.
#ifndef ZEPT_TESTS_FAKE_JOYSTICK_H
#define ZEPT_TESTS_FAKE_JOYSTICK_H

#include <cstdint>
#include <functional>
#include <vector>

#include "ZEPT_events.h"
#include "fakes/fake_events.h"
#include "joystick/ZEPT_joystick_c.h"

namespace fake_joystick {

struct Device {
    int32_t numaxes;
    int32_t numhats;
    int32_t numballs;
    int32_t numbuttons;
    int open_result; // negative makes the driver's open fail
};

// Driver calls as "Init", "Open(<index>)", "Update(<index>)", "Close(<index>)", "Quit",
// in the one log of the fake event queue.
inline CallLog &calls = fake_events::calls;
// What the driver's init reports, one entry per device.
extern std::vector<Device> devices;
// Copies of the events handed to the queue, in order.
inline std::vector<ZEPT_Event> &pushed = fake_events::pushed;
// Run by the driver's update after it is logged, when set.
extern std::function<void(ZEPT_Joystick *)> on_update;

// No devices, and the fake event queue reset.
void reset();

} // namespace fake_joystick

#endif
