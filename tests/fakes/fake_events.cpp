/*
 * Stands in for the event queue. Pushed events are copied into a vector, and each call is logged
 * to one shared CallLog that the joystick fake also writes to. Peeking and polling only log and
 * return 0, so a caller never receives an event from this fake. The processing table and the
 * filter are plain globals that reset() returns to every type on and no filter.
 */
#include "fakes/fake_events.h"

#include <array>
#include <cstdio>
#include <string>

#include "core/ZEPT_events_c.h"

namespace fake_events {

CallLog calls;
std::vector<ZEPT_Event> pushed;

void reset()
{
    calls.take();
    pushed.clear();
    ZEPT_ProcessEvents.fill(ZEPT_STATE_ON);
    ZEPT_EventOK = nullptr;
}

} // namespace fake_events

using fake_events::calls;

// Defined outside the C-linkage block because std::array is a C++ type.
std::array<uint8_t, 256> ZEPT_ProcessEvents;

extern "C" {

ZEPT_EventFilter ZEPT_EventOK = nullptr;

// Never writes the caller's event and always returns 0, as if no event matched.
int ZEPT_PeepEvents(ZEPT_Event *, int count, ZEPT_eventaction action, uint32_t mask)
{
    char text[64];
    std::snprintf(text, sizeof text, "PeepEvents(%d,%d,0x%08x)", count, static_cast<int>(action),
                  static_cast<unsigned>(mask));
    calls.record(text);
    return 0;
}

int ZEPT_PollEvent(ZEPT_Event *)
{
    calls.record("PollEvent");
    return 0;
}

// Returns 0 after copying the event.
int ZEPT_PushEvent(const ZEPT_Event *event)
{
    calls.record("PushEvent(" + std::to_string(event->type) + ")");
    fake_events::pushed.push_back(*event);
    return 0;
}

void ZEPT_SetEventFilter(ZEPT_EventFilter filter)
{
    ZEPT_EventOK = filter;
}

ZEPT_EventFilter ZEPT_GetEventFilter(void)
{
    return ZEPT_EventOK;
}

// Returns the old state; ZEPT_STATE_QUERY only reads it, and any other value is stored as a byte.
uint8_t ZEPT_EventState(uint8_t type, int state)
{
    calls.record("EventState(" + std::to_string(type) + "," + std::to_string(state) + ")");
    uint8_t old = ZEPT_ProcessEvents[type];
    if (state != ZEPT_STATE_QUERY) {
        ZEPT_ProcessEvents[type] = static_cast<uint8_t>(state);
    }
    return old;
}

void ZEPT_Lock_EventThread(void)
{
    calls.record("Lock");
}
void ZEPT_Unlock_EventThread(void)
{
    calls.record("Unlock");
}
}
