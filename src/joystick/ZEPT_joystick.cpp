// The joystick front end: start and stop, the device count and names, the table of opened
// joysticks with their state, and the events that driver reports become.
#include "core/ZEPT_error_c.h"
#include "core/ZEPT_events_c.h"
#include "core/ZEPT_memory_c.h"
#include "joystick/ZEPT_joystick_c.h"
#include "joystick/ZEPT_sysjoystick.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    auto **table =
        static_cast<ZEPT_Joystick **>(ZEPT_malloc((status + 1) * sizeof(ZEPT_Joystick *)));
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

namespace {

constexpr uint8_t joystick_event_types[] = {ZEPT_EVT_JOYAXIS, ZEPT_EVT_JOYBALL, ZEPT_EVT_JOYHAT,
                                            ZEPT_EVT_JOYBUTTON_DOWN, ZEPT_EVT_JOYBUTTON_UP};

// Slot i of the table while i is below the device count, else null. A missing table acts as
// an empty one, and the last slot, which stays null, is never handed out.
ZEPT_Joystick **TableSlot(int i)
{
    ZEPT_Joystick **table = ZEPT_joysticks;
    return table != nullptr && i < ZEPT_numjoysticks ? &table[i] : nullptr;
}

// Walks the opened joysticks from slot 0: the slot of the first that `match` accepts, else
// the first null slot; null when there is neither.
template <typename Match>
ZEPT_Joystick **FindSlot(Match match)
{
    for (int i = 0; ZEPT_Joystick **slot = TableSlot(i); ++i) {
        if (*slot == nullptr || match(**slot)) {
            return slot;
        }
    }
    return nullptr;
}

// The opened joystick of a device, or null.
ZEPT_Joystick *FindOpened(uint8_t index)
{
    ZEPT_Joystick **slot = FindSlot([index](const ZEPT_Joystick &j) { return j.index == index; });
    return slot != nullptr ? *slot : nullptr;
}

bool ValidJoystick(const ZEPT_Joystick *joystick)
{
    if (joystick == nullptr) {
        ZEPT_SetError("Joystick hasn't been opened yet");
        return false;
    }
    return true;
}

enum class Kind { axes, hats, balls, buttons };

// Whether `number` names one of `count` controls of the kind; otherwise the kind's message,
// each a whole format of its own.
bool ValidControl(int number, int32_t count, Kind kind)
{
    if (number >= 0 && number < count) {
        return true;
    }
    const int has = static_cast<int>(count);
    switch (kind) {
    case Kind::axes:
        ZEPT_SetError("Joystick only has %d axes", has);
        break;
    case Kind::hats:
        ZEPT_SetError("Joystick only has %d hats", has);
        break;
    case Kind::balls:
        ZEPT_SetError("Joystick only has %d balls", has);
        break;
    case Kind::buttons:
        ZEPT_SetError("Joystick only has %d buttons", has);
        break;
    }
    return false;
}

// The state of one axis, hat or button, or 0 with a message.
template <typename T>
T GetState(const ZEPT_Joystick *joystick, int number, int32_t ZEPT_Joystick::*count,
           T *ZEPT_Joystick::*states, Kind kind)
{
    if (!ValidJoystick(joystick) || !ValidControl(number, joystick->*count, kind)) {
        return 0;
    }
    return (joystick->*states)[number];
}

template <int32_t ZEPT_Joystick::*count>
int GetCount(const ZEPT_Joystick *joystick)
{
    return ValidJoystick(joystick) ? joystick->*count : -1;
}

// Gives a kind with a count above 0 its zeroed array; false when that cannot be had.
template <typename T>
bool AllocateStates(T *&states, int32_t count)
{
    if (count <= 0) {
        return true;
    }
    // A count whose size overflows (only possible with 32-bit sizes) fails like an allocation.
    if (static_cast<uint32_t>(count) > SIZE_MAX / sizeof(T)) {
        return false;
    }
    std::size_t size = static_cast<std::size_t>(count) * sizeof(T);
    states = static_cast<T *>(ZEPT_malloc(size));
    if (states == nullptr) {
        return false;
    }
    std::memset(states, 0, size);
    return true;
}

// Ball motion sums stop at the ends of their range instead of wrapping round.
int32_t AddMotion(int32_t sum, int16_t motion)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(sum) + motion, INT32_MIN, INT32_MAX));
}

} // namespace

extern "C" ZEPT_Joystick *ZEPT_JoystickOpen(int device_index)
{
    if (device_index < 0 || device_index >= ZEPT_numjoysticks) {
        ZEPT_SetError("There are %d joysticks available", static_cast<int>(ZEPT_numjoysticks));
        return nullptr;
    }
    if (ZEPT_Joystick *opened = FindOpened(static_cast<uint8_t>(device_index))) {
        ++opened->ref_count;
        return opened;
    }
    auto *joystick = static_cast<ZEPT_Joystick *>(ZEPT_malloc(sizeof(ZEPT_Joystick)));
    if (joystick == nullptr) {
        return nullptr;
    }
    std::memset(joystick, 0, sizeof(ZEPT_Joystick));
    joystick->index = static_cast<uint8_t>(device_index);
    if (ZEPT_SYS_JoystickOpen(joystick) < 0) {
        std::free(joystick);
        return nullptr;
    }
    // Every kind is tried, in this order, before a failure is acted on.
    const bool allocated[] = {AllocateStates(joystick->axes, joystick->numaxes),
                              AllocateStates(joystick->hats, joystick->numhats),
                              AllocateStates(joystick->balls, joystick->numballs),
                              AllocateStates(joystick->buttons, joystick->numbuttons)};
    for (bool kind_allocated : allocated) {
        if (!kind_allocated) {
            ZEPT_Error(ZEPT_OUT_OF_MEMORY);
            // With no opens counted, this close runs in full: driver, table, memory.
            ZEPT_JoystickClose(joystick);
            return nullptr;
        }
    }
    joystick->ref_count = 1;
    ZEPT_Lock_EventThread();
    // Without a free slot (the subsystem went down meanwhile) the record stays out of the
    // table, like one left open at quit: usable, and freed by its close.
    if (ZEPT_Joystick **slot = FindSlot([](const ZEPT_Joystick &) { return false; })) {
        *slot = joystick;
    }
    ZEPT_Unlock_EventThread();
    return joystick;
}

extern "C" int ZEPT_JoystickOpened(int device_index)
{
    return FindOpened(static_cast<uint8_t>(device_index)) != nullptr ? 1 : 0;
}

extern "C" int ZEPT_JoystickIndex(ZEPT_Joystick *joystick)
{
    return ValidJoystick(joystick) ? joystick->index : -1;
}

extern "C" int ZEPT_JoystickNumAxes(ZEPT_Joystick *joystick)
{
    return GetCount<&ZEPT_Joystick::numaxes>(joystick);
}

extern "C" int ZEPT_JoystickNumHats(ZEPT_Joystick *joystick)
{
    return GetCount<&ZEPT_Joystick::numhats>(joystick);
}

extern "C" int ZEPT_JoystickNumBalls(ZEPT_Joystick *joystick)
{
    return GetCount<&ZEPT_Joystick::numballs>(joystick);
}

extern "C" int ZEPT_JoystickNumButtons(ZEPT_Joystick *joystick)
{
    return GetCount<&ZEPT_Joystick::numbuttons>(joystick);
}

extern "C" int16_t ZEPT_JoystickGetAxis(ZEPT_Joystick *joystick, int axis)
{
    return GetState(joystick, axis, &ZEPT_Joystick::numaxes, &ZEPT_Joystick::axes, Kind::axes);
}

extern "C" uint8_t ZEPT_JoystickGetHat(ZEPT_Joystick *joystick, int hat)
{
    return GetState(joystick, hat, &ZEPT_Joystick::numhats, &ZEPT_Joystick::hats, Kind::hats);
}

extern "C" uint8_t ZEPT_JoystickGetButton(ZEPT_Joystick *joystick, int button)
{
    return GetState(joystick, button, &ZEPT_Joystick::numbuttons, &ZEPT_Joystick::buttons,
                    Kind::buttons);
}

extern "C" int ZEPT_JoystickGetBall(ZEPT_Joystick *joystick, int ball, int32_t *dx, int32_t *dy)
{
    if (!ValidJoystick(joystick) || !ValidControl(ball, joystick->numballs, Kind::balls)) {
        return -1;
    }
    auto &sums = joystick->balls[ball];
    if (dx != nullptr) {
        *dx = sums.dx;
    }
    if (dy != nullptr) {
        *dy = sums.dy;
    }
    sums.dx = 0;
    sums.dy = 0;
    return 0;
}

extern "C" void ZEPT_JoystickClose(ZEPT_Joystick *joystick)
{
    if (!ValidJoystick(joystick) || --joystick->ref_count > 0) {
        return;
    }
    ZEPT_Lock_EventThread();
    ZEPT_SYS_JoystickClose(joystick);
    ZEPT_Joystick **slot = FindSlot([joystick](const ZEPT_Joystick &j) { return &j == joystick; });
    if (slot != nullptr && *slot != nullptr) {
        // The later slots move one place down; the table's last slot is null, so this ends
        // inside the table.
        for (; *slot != nullptr; ++slot) {
            slot[0] = slot[1];
        }
    }
    ZEPT_Unlock_EventThread();
    std::free(joystick->axes);
    std::free(joystick->hats);
    std::free(joystick->balls);
    std::free(joystick->buttons);
    std::free(joystick);
}

extern "C" int ZEPT_PrivateJoystickAxis(ZEPT_Joystick *joystick, uint8_t axis, int16_t value)
{
    joystick->axes[axis] = value;
    return ZEPT_PostEvent(ZEPT_EVT_JOYAXIS, [&](ZEPT_Event &event) {
        event.jaxis.which = joystick->index;
        event.jaxis.axis = axis;
        event.jaxis.value = value;
    });
}

extern "C" int ZEPT_PrivateJoystickBall(ZEPT_Joystick *joystick, uint8_t ball, int16_t dx,
                                        int16_t dy)
{
    auto &sums = joystick->balls[ball];
    sums.dx = AddMotion(sums.dx, dx);
    sums.dy = AddMotion(sums.dy, dy);
    return ZEPT_PostEvent(ZEPT_EVT_JOYBALL, [&](ZEPT_Event &event) {
        event.jball.which = joystick->index;
        event.jball.ball = ball;
        event.jball.dx = dx;
        event.jball.dy = dy;
    });
}

extern "C" int ZEPT_PrivateJoystickHat(ZEPT_Joystick *joystick, uint8_t hat, uint8_t value)
{
    joystick->hats[hat] = value;
    return ZEPT_PostEvent(ZEPT_EVT_JOYHAT, [&](ZEPT_Event &event) {
        event.jhat.which = joystick->index;
        event.jhat.hat = hat;
        event.jhat.value = value;
    });
}

extern "C" int ZEPT_PrivateJoystickButton(ZEPT_Joystick *joystick, uint8_t button, uint8_t state)
{
    uint8_t type;
    switch (state) {
    case 1:
        type = ZEPT_EVT_JOYBUTTON_DOWN;
        break;
    case 0:
        type = ZEPT_EVT_JOYBUTTON_UP;
        break;
    default:
        return 0;
    }
    joystick->buttons[button] = state;
    return ZEPT_PostEvent(type, [&](ZEPT_Event &event) {
        event.jbutton.which = joystick->index;
        event.jbutton.button = button;
        event.jbutton.state = state;
    });
}

extern "C" void ZEPT_JoystickUpdate(void)
{
    // The table and the next slot are read afresh after each call.
    for (int i = 0; ZEPT_Joystick **slot = TableSlot(i); ++i) {
        if (*slot == nullptr) {
            return;
        }
        ZEPT_SYS_JoystickUpdate(*slot);
    }
}

extern "C" int ZEPT_JoystickEventState(int state)
{
    if (state != ZEPT_STATE_QUERY) {
        for (uint8_t type : joystick_event_types) {
            ZEPT_EventState(type, state);
        }
        return state;
    }
    int answer = ZEPT_STATE_IGNORE;
    for (uint8_t type : joystick_event_types) {
        answer = ZEPT_EventState(type, ZEPT_STATE_QUERY);
        if (answer == ZEPT_STATE_ON) {
            break;
        }
    }
    return answer;
}
