// The event queue as the library's modules see it, and the one posting rule every poster uses.
#ifndef ZEPT_EVENTS_C_H
#define ZEPT_EVENTS_C_H

#include <array>
#include <cstdint>
#include <cstring>

#include "ZEPT_events.h"

// Per-type processing state, indexed by type: ZEPT_STATE_ON posts, anything else drops.
extern std::array<uint8_t, 256> ZEPT_ProcessEvents;

extern "C" {

// The application's filter, or null.
extern ZEPT_EventFilter ZEPT_EventOK;

// The event-thread lock, held while the joystick table or the mouse pointer changes.
void ZEPT_Lock_EventThread(void);
void ZEPT_Unlock_EventThread(void);
}

// Posts an event of the given type: nothing when the type is not processed, otherwise a
// zeroed record on the stack that fill() completes, pushed unless the filter refuses it.
// Returns 1 when the event was handed to the queue, else 0.
template <typename Fill>
inline int ZEPT_PostEvent(uint8_t type, Fill &&fill)
{
    if (ZEPT_ProcessEvents[type] != ZEPT_STATE_ON) {
        return 0;
    }
    ZEPT_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    fill(event);
    if (ZEPT_EventOK != nullptr && ZEPT_EventOK(&event) == 0) {
        return 0;
    }
    ZEPT_PushEvent(&event);
    return 1;
}

#endif
