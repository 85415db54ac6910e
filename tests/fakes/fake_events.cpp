#include "fakes/fake_events.h"

#include <array>
#include <cstdio>

#include "core/ZEPT_events_c.h"

namespace fake_events {

CallLog calls;

void reset()
{
    calls.take();
    ZEPT_ProcessEvents.fill(ZEPT_STATE_ON);
    ZEPT_EventOK = nullptr;
}

} // namespace fake_events

using fake_events::calls;

std::array<uint8_t, 256> ZEPT_ProcessEvents;

extern "C" {

ZEPT_EventFilter ZEPT_EventOK = nullptr;

int ZEPT_PeepEvents(ZEPT_Event *, int count, ZEPT_eventaction action, uint32_t mask)
{
    char text[64];
    std::snprintf(text, sizeof text, "PeepEvents(%d,%d,0x%08x)", count, static_cast<int>(action),
                  static_cast<unsigned>(mask));
    calls.record(text);
    return 0;
}

int ZEPT_PushEvent(const ZEPT_Event *event)
{
    calls.record("PushEvent(" + std::to_string(event->type) + ")");
    return 0;
}

void ZEPT_Lock_EventThread(void) { calls.record("Lock"); }
void ZEPT_Unlock_EventThread(void) { calls.record("Unlock"); }
}
