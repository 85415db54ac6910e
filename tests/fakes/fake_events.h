// A recording fake of the whole event queue: it keeps copies of what is pushed and logs
// what the posters, the joystick front end and the pointer hooks ask of it.
#ifndef ZEPT_TESTS_FAKE_EVENTS_H
#define ZEPT_TESTS_FAKE_EVENTS_H

#include <vector>

#include "ZEPT_events.h"
#include "fakes/recording.h"

namespace fake_events {

// Every call, as "PeepEvents(<count>,<action>,0x<mask>)", "PushEvent(<type>)",
// "EventState(<type>,<state>)", "Lock", "Unlock"; tests and other fakes add their own
// entries (the filter, Intuition calls, driver calls) to the same log.
extern CallLog calls;
// Copies of the events handed to the queue, in order.
extern std::vector<ZEPT_Event> pushed;

// Every type processed, no filter, nothing pushed, empty log.
void reset();

} // namespace fake_events

#endif
