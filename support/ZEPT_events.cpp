// The event queue: a bounded ring of event records, the per-type processing states,
// the application's filter and the event-thread lock.
#include "core/ZEPT_error_c.h"
#include "core/ZEPT_events_c.h"

#include <array>
#include <mutex>

namespace {

constexpr int queue_capacity = 128;

struct Queue {
    std::mutex lock;
    std::array<ZEPT_Event, queue_capacity> ring;
    int head = 0; // oldest event
    int size = 0;

    ZEPT_Event &at(int i)
    {
        return ring[(head + i) % queue_capacity];
    }

    // Removes the event at position i, keeping the order of the others.
    void remove(int i)
    {
        for (int j = i; j > 0; --j) {
            at(j) = at(j - 1);
        }
        head = (head + 1) % queue_capacity;
        --size;
    }
};

Queue queue;
std::recursive_mutex event_thread_lock;

bool selected(const ZEPT_Event &event, uint32_t mask)
{
    return event.type < ZEPT_NUMEVENTS && (mask & ZEPT_EVENTMASK(event.type)) != 0;
}

// Every type is processed until the application says otherwise.
constexpr std::array<uint8_t, 256> all_on()
{
    std::array<uint8_t, 256> states{};
    states.fill(ZEPT_STATE_ON);
    return states;
}

} // namespace

constinit std::array<uint8_t, 256> ZEPT_ProcessEvents = all_on();
ZEPT_EventFilter ZEPT_EventOK = nullptr;

extern "C" int ZEPT_PeepEvents(ZEPT_Event *events, int count, ZEPT_eventaction action,
                               uint32_t mask)
{
    if (count < 0 || (events == nullptr && count > 0 && action != ZEPT_PEEK_EVENTS)) {
        ZEPT_SetError("Invalid event buffer");
        return -1;
    }
    if (action == ZEPT_ADD_EVENTS) {
        // Types from ZEPT_NUMEVENTS on would never be handed out: no mask selects them.
        for (int i = 0; i < count; ++i) {
            if (events[i].type >= ZEPT_NUMEVENTS) {
                ZEPT_SetError("Unknown event type %d", static_cast<int>(events[i].type));
                return -1;
            }
        }
    }
    std::lock_guard guard(queue.lock);
    if (action == ZEPT_ADD_EVENTS) {
        if (count > queue_capacity - queue.size) {
            ZEPT_SetError("Event queue is full");
            return -1;
        }
        for (int i = 0; i < count; ++i) {
            queue.at(queue.size++) = events[i];
        }
        return count;
    }
    if (action != ZEPT_PEEK_EVENTS && action != ZEPT_TAKE_EVENTS) {
        ZEPT_SetError("Unknown event action %d", static_cast<int>(action));
        return -1;
    }
    int found = 0;
    for (int i = 0; i < queue.size && found < count;) {
        if (!selected(queue.at(i), mask)) {
            ++i;
            continue;
        }
        if (events != nullptr) {
            events[found] = queue.at(i);
        }
        ++found;
        if (action == ZEPT_TAKE_EVENTS) {
            queue.remove(i);
        } else {
            ++i;
        }
    }
    return found;
}

extern "C" int ZEPT_PollEvent(ZEPT_Event *event)
{
    if (event == nullptr) {
        std::lock_guard guard(queue.lock);
        return queue.size > 0 ? 1 : 0;
    }
    return ZEPT_PeepEvents(event, 1, ZEPT_TAKE_EVENTS, ZEPT_ALLEVENTS) > 0 ? 1 : 0;
}

extern "C" int ZEPT_PushEvent(const ZEPT_Event *event)
{
    if (event == nullptr) {
        ZEPT_SetError("Passed a NULL event");
        return -1;
    }
    ZEPT_Event copy = *event;
    return ZEPT_PeepEvents(&copy, 1, ZEPT_ADD_EVENTS, 0) == 1 ? 0 : -1;
}

extern "C" void ZEPT_SetEventFilter(ZEPT_EventFilter filter)
{
    ZEPT_EventOK = filter;
}

extern "C" ZEPT_EventFilter ZEPT_GetEventFilter(void)
{
    return ZEPT_EventOK;
}

extern "C" uint8_t ZEPT_EventState(uint8_t type, int state)
{
    uint8_t old = ZEPT_ProcessEvents[type];
    if (state == ZEPT_STATE_QUERY) {
        return old;
    }
    // Only ZEPT_STATE_ON turns a type on, as the posters read the table; every other state
    // is stored as ZEPT_STATE_OFF, so that none can read back as on (257 would, as a byte).
    const bool on = state == ZEPT_STATE_ON;
    ZEPT_ProcessEvents[type] = on ? ZEPT_STATE_ON : ZEPT_STATE_OFF;
    if (!on && type < ZEPT_NUMEVENTS) {
        std::lock_guard guard(queue.lock);
        for (int i = 0; i < queue.size;) {
            if (queue.at(i).type == type) {
                queue.remove(i);
            } else {
                ++i;
            }
        }
    }
    return old;
}

extern "C" void ZEPT_Lock_EventThread(void)
{
    event_thread_lock.lock();
}

extern "C" void ZEPT_Unlock_EventThread(void)
{
    event_thread_lock.unlock();
}
