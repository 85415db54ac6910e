// The event record's layout, the queue, and the one posting rule.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <string>

#include "ZEPT.h"
#include "core/ZEPT_events_c.h"

namespace {

// Pins the event layout: 20 bytes, the type at offset 0, and each kind's fields at fixed offsets.
static_assert(sizeof(ZEPT_Event) == 20);
static_assert(offsetof(ZEPT_Event, type) == 0);
static_assert(offsetof(ZEPT_ActiveEvent, gain) == 1 && offsetof(ZEPT_ActiveEvent, state) == 2);
static_assert(offsetof(ZEPT_JoyAxisEvent, which) == 1 && offsetof(ZEPT_JoyAxisEvent, axis) == 2 &&
              offsetof(ZEPT_JoyAxisEvent, value) == 4);
static_assert(offsetof(ZEPT_JoyBallEvent, ball) == 2 && offsetof(ZEPT_JoyBallEvent, dx) == 4 &&
              offsetof(ZEPT_JoyBallEvent, dy) == 6);
static_assert(offsetof(ZEPT_JoyHatEvent, hat) == 2 && offsetof(ZEPT_JoyHatEvent, value) == 3);
static_assert(offsetof(ZEPT_JoyButtonEvent, button) == 2 &&
              offsetof(ZEPT_JoyButtonEvent, state) == 3);
static_assert(offsetof(ZEPT_ResizeEvent, w) == 4 && offsetof(ZEPT_ResizeEvent, h) == 8);
// The resize mask is bit 16, the same number as the resize type.
static_assert(ZEPT_RESIZE_MASK == 0x00010000u);

struct TypeNumber {
    int type;
    int number;
};
constexpr TypeNumber type_numbers[] = {
    {ZEPT_EVT_ACTIVE, 1}, {ZEPT_EVT_JOYAXIS, 7},         {ZEPT_EVT_JOYBALL, 8},
    {ZEPT_EVT_JOYHAT, 9}, {ZEPT_EVT_JOYBUTTON_DOWN, 10}, {ZEPT_EVT_JOYBUTTON_UP, 11},
    {ZEPT_EVT_QUIT, 12},  {ZEPT_EVT_RESIZE, 16},
};
// Fails the build if any event type constant differs from its number in the table.
static_assert([] {
    for (TypeNumber t : type_numbers) {
        if (t.type != t.number) {
            return false;
        }
    }
    return true;
}());

// A zeroed event with a tag in its last byte, byte 19, so tests can tell copies apart without
// relying on the fields of any kind.
ZEPT_Event event_of(uint8_t type, uint8_t tag = 0)
{
    ZEPT_Event event{};
    event.type = type;
    event.bytes[19] = tag;
    return event;
}

class Events : public ::testing::Test {
  protected:
    // The queue and the per-type states are shared across the process, so every test starts by
    // draining the queue 128 events at a time, turning all 256 types on and removing the filter.
    void SetUp() override
    {
        ZEPT_Event drained[128];
        while (ZEPT_PeepEvents(drained, 128, ZEPT_TAKE_EVENTS, ZEPT_ALLEVENTS) > 0) {
        }
        for (int type = 0; type < 256; ++type) {
            ZEPT_EventState(static_cast<uint8_t>(type), ZEPT_STATE_ON);
        }
        ZEPT_SetEventFilter(nullptr);
    }
};

TEST_F(Events, QueueKeepsCopiesInOrder)
{
    for (uint8_t i = 0; i < 3; ++i) {
        ZEPT_Event event = event_of(ZEPT_EVT_QUIT, i);
        EXPECT_EQ(ZEPT_PushEvent(&event), 0);
        event.bytes[19] = 99; // the queue holds its own copy
    }
    ZEPT_Event out;
    for (uint8_t i = 0; i < 3; ++i) {
        ASSERT_EQ(ZEPT_PollEvent(&out), 1);
        EXPECT_EQ(out.bytes[19], i);
    }
    EXPECT_EQ(ZEPT_PollEvent(&out), 0);
    // Polling with a null event is used throughout as the check that the queue is empty.
    EXPECT_EQ(ZEPT_PollEvent(nullptr), 0);
}

TEST_F(Events, PeepPeeksAndTakesOnlyTheMaskedTypes)
{
    ZEPT_Event in[] = {event_of(ZEPT_EVT_RESIZE, 1), event_of(ZEPT_EVT_QUIT, 2),
                       event_of(ZEPT_EVT_RESIZE, 3), event_of(ZEPT_EVT_ACTIVE, 4)};
    // With mask 0 all four events are added; the mask only limits peek and take.
    ASSERT_EQ(ZEPT_PeepEvents(in, 4, ZEPT_ADD_EVENTS, 0), 4);
    ZEPT_Event out[32];
    // Peek counts the two resize events and leaves them queued. Take with room for 1 gets the
    // first one (tag 1), the next take gets tag 3, and the quit and active events keep their
    // order.
    EXPECT_EQ(ZEPT_PeepEvents(out, 32, ZEPT_PEEK_EVENTS, ZEPT_RESIZE_MASK), 2);
    EXPECT_EQ(ZEPT_PeepEvents(out, 1, ZEPT_TAKE_EVENTS, ZEPT_RESIZE_MASK), 1);
    EXPECT_EQ(out[0].bytes[19], 1);
    EXPECT_EQ(ZEPT_PeepEvents(out, 32, ZEPT_TAKE_EVENTS, ZEPT_RESIZE_MASK), 1);
    EXPECT_EQ(out[0].bytes[19], 3);
    EXPECT_EQ(ZEPT_PeepEvents(out, 32, ZEPT_TAKE_EVENTS, ZEPT_ALLEVENTS), 2);
    EXPECT_EQ(out[0].bytes[19], 2);
    EXPECT_EQ(out[1].bytes[19], 4);
}

TEST_F(Events, AFullQueueRefusesWithAMessageAndKeepsWhatItHolds)
{
    int pushed = 0;
    ZEPT_Event event = event_of(ZEPT_EVT_QUIT);
    // Pushes until a push is refused; the counter bounds the loop if refusal never comes. The
    // queue holds 128 events, and the first, tag 0, is still at the head.
    while (ZEPT_PushEvent(&event) == 0) {
        event.bytes[19] = static_cast<uint8_t>(++pushed);
        ASSERT_LT(pushed, 100000);
    }
    EXPECT_EQ(pushed, 128);
    EXPECT_STREQ(ZEPT_GetError(), "Event queue is full");
    ZEPT_Event out;
    ASSERT_EQ(ZEPT_PollEvent(&out), 1);
    EXPECT_EQ(out.bytes[19], 0);
}

TEST_F(Events, BadRequestsAreRefused)
{
    // A null buffer is refused for take, and a negative count is refused even for peek.
    EXPECT_EQ(ZEPT_PeepEvents(nullptr, 1, ZEPT_TAKE_EVENTS, ZEPT_ALLEVENTS), -1);
    EXPECT_EQ(ZEPT_PeepEvents(nullptr, -1, ZEPT_PEEK_EVENTS, ZEPT_ALLEVENTS), -1);
    ZEPT_Event out;
    // Action 7 is not one of the defined actions and is reported by number.
    EXPECT_EQ(ZEPT_PeepEvents(&out, 1, static_cast<ZEPT_eventaction>(7), ZEPT_ALLEVENTS), -1);
    EXPECT_STREQ(ZEPT_GetError(), "Unknown event action 7");
}

TEST_F(Events, TypesFromThirtyTwoOnAreRefusedAtThePush)
{
    for (int type : {32, 33, 128, 255}) {
        ZEPT_Event event = event_of(static_cast<uint8_t>(type));
        ZEPT_ClearError();
        EXPECT_EQ(ZEPT_PushEvent(&event), -1) << type;
        EXPECT_EQ(ZEPT_GetError(), "Unknown event type " + std::to_string(type));
        // One such event in a batch refuses the whole batch.
        ZEPT_Event batch[] = {event_of(ZEPT_EVT_QUIT), event};
        // The batch is all or nothing: the valid quit event ahead of the bad one is not queued
        // either.
        EXPECT_EQ(ZEPT_PeepEvents(batch, 2, ZEPT_ADD_EVENTS, 0), -1);
        EXPECT_EQ(ZEPT_PollEvent(nullptr), 0);
    }
    // The highest type below ZEPT_NUMEVENTS is accepted and comes back unchanged.
    ZEPT_Event last = event_of(ZEPT_NUMEVENTS - 1);
    EXPECT_EQ(ZEPT_PushEvent(&last), 0);
    ZEPT_Event out;
    EXPECT_EQ(ZEPT_PollEvent(&out), 1);
    EXPECT_EQ(out.type, ZEPT_NUMEVENTS - 1);
}

TEST_F(Events, PushingNoEventIsRefused)
{
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_PushEvent(nullptr), -1);
    EXPECT_STREQ(ZEPT_GetError(), "Passed a NULL event");
    EXPECT_EQ(ZEPT_PollEvent(nullptr), 0);
}

TEST_F(Events, StateQueryAndSetAndDropOfQueuedEvents)
{
    // Setting a state returns the previous one. Ignoring a type also drops its queued events, so
    // the poll finds nothing.
    EXPECT_EQ(ZEPT_EventState(ZEPT_EVT_QUIT, ZEPT_STATE_QUERY), ZEPT_STATE_ON);
    ZEPT_Event event = event_of(ZEPT_EVT_QUIT);
    ZEPT_PushEvent(&event);
    EXPECT_EQ(ZEPT_EventState(ZEPT_EVT_QUIT, ZEPT_STATE_IGNORE), ZEPT_STATE_ON);
    EXPECT_EQ(ZEPT_EventState(ZEPT_EVT_QUIT, ZEPT_STATE_QUERY), ZEPT_STATE_IGNORE);
    EXPECT_EQ(ZEPT_PollEvent(nullptr), 0);
}

// Only ZEPT_STATE_ON turns a type on; every other state, also one whose low byte is 1,
// turns it off, is stored as ZEPT_STATE_OFF and drops the queued events of the type.
TEST_F(Events, EveryStateButOnTurnsTheTypeOff)
{
    for (int state : {ZEPT_STATE_OFF, 2, 255, 256, 257, -255, -2, INT_MAX, INT_MIN}) {
        ZEPT_EventState(ZEPT_EVT_QUIT, ZEPT_STATE_ON);
        ZEPT_Event event = event_of(ZEPT_EVT_QUIT);
        ASSERT_EQ(ZEPT_PushEvent(&event), 0);
        EXPECT_EQ(ZEPT_EventState(ZEPT_EVT_QUIT, state), ZEPT_STATE_ON) << state;
        EXPECT_EQ(ZEPT_EventState(ZEPT_EVT_QUIT, ZEPT_STATE_QUERY), ZEPT_STATE_OFF) << state;
        EXPECT_EQ(ZEPT_PollEvent(nullptr), 0) << state;
        // Posting a type that is off queues nothing and returns 0.
        EXPECT_EQ(ZEPT_PostEvent(ZEPT_EVT_QUIT, [](ZEPT_Event &) {}), 0) << state;
    }
    // After the loop the stored state is off, so turning the type on returns OFF, and posting then
    // succeeds.
    EXPECT_EQ(ZEPT_EventState(ZEPT_EVT_QUIT, ZEPT_STATE_ON), ZEPT_STATE_OFF);
    EXPECT_EQ(ZEPT_PostEvent(ZEPT_EVT_QUIT, [](ZEPT_Event &) {}), 1);
}

// A filter that rejects every event by returning 0.
int refuse_all(const ZEPT_Event *)
{
    return 0;
}

TEST_F(Events, PostingRuleChecksStateThenFilterThenPushes)
{
    int fills = 0;
    auto fill = [&fills](ZEPT_Event &event) {
        ++fills;
        event.resize.w = 640;
        event.resize.h = 480;
    };
    // With the type ignored, the poster returns before the fill callback runs.
    ZEPT_EventState(ZEPT_EVT_RESIZE, ZEPT_STATE_IGNORE);
    EXPECT_EQ(ZEPT_PostEvent(ZEPT_EVT_RESIZE, fill), 0);
    EXPECT_EQ(fills, 0);

    ZEPT_EventState(ZEPT_EVT_RESIZE, ZEPT_STATE_ON);
    ZEPT_SetEventFilter(refuse_all);
    EXPECT_EQ(ZEPT_GetEventFilter(), refuse_all);
    // The fill runs before the filter, so the filter sees the filled event; the rejection still
    // leaves the queue empty.
    EXPECT_EQ(ZEPT_PostEvent(ZEPT_EVT_RESIZE, fill), 0);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(ZEPT_PollEvent(nullptr), 0);

    ZEPT_SetEventFilter(nullptr);
    EXPECT_EQ(ZEPT_PostEvent(ZEPT_EVT_RESIZE, fill), 1);
    ZEPT_Event out;
    ASSERT_EQ(ZEPT_PollEvent(&out), 1);
    ZEPT_Event expected{};
    expected.type = ZEPT_EVT_RESIZE;
    expected.resize.w = 640;
    expected.resize.h = 480;
    // Comparing all 20 bytes checks that the poster starts from a zeroed record and sets only the
    // type and what fill wrote.
    EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0);
}

} // namespace
