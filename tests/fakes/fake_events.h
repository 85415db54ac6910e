// A recording fake of the event queue: it keeps nothing and logs what the posters and the
// pointer hooks ask of it.
#ifndef ZEPT_TESTS_FAKE_EVENTS_H
#define ZEPT_TESTS_FAKE_EVENTS_H

#include "fakes/recording.h"

namespace fake_events {

// Every call, as "PeepEvents(<count>,<action>,0x<mask>)", "PushEvent(<type>)", "Lock",
// "Unlock"; tests add their own entries (the filter, Intuition calls) to the same log.
extern CallLog calls;

// Every type processed, no filter, empty log.
void reset();

} // namespace fake_events

#endif
