// Application-state, resize and quit events through the real event queue and keyboard.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "ZEPT.h"
#include "core/ZEPT_cores_c.h"
#include "core/ZEPT_events_c.h"
#include "events/ZEPT_appevents_c.h"
#include "video/ZEPT_sysvideo.h"

namespace {

// Pressed again before each step, so that a keyboard reset made by that step shows as this key's
// state dropping to 0.
constexpr int held_key = 7;

// Takes events one at a time with ZEPT_TAKE_EVENTS under the mask and stops at the first call that
// does not return 1. The result is in the order the queue hands the events out, and the queue
// holds nothing that matches the mask afterwards.
std::vector<ZEPT_Event> take_all(uint32_t mask = ZEPT_ALLEVENTS)
{
    std::vector<ZEPT_Event> events;
    ZEPT_Event event;
    while (ZEPT_PeepEvents(&event, 1, ZEPT_TAKE_EVENTS, mask) == 1) {
        events.push_back(event);
    }
    return events;
}

// Zero-initialised apart from the type and size, so that queued copies differ only in the size
// that tests compare.
ZEPT_Event resize_event(int32_t w, int32_t h)
{
    ZEPT_Event event{};
    event.type = ZEPT_EVT_RESIZE;
    event.resize.w = w;
    event.resize.h = h;
    return event;
}

// Filters for the posters: a filter that returns 0 keeps the event out of the queue, and one that
// returns 1 lets it in.
int refuse_all(const ZEPT_Event *)
{
    return 0;
}
int accept_all(const ZEPT_Event *)
{
    return 1;
}

class AppEvents : public ::testing::Test {
  protected:
    // Empties the queue and turns processing on for every type before removing the filter. The
    // fixture's 640x480 screen is installed as the current video device, so that
    // ZEPT_PrivateResize sees a screen whose size it can compare against.
    void SetUp() override
    {
        take_all();
        ZEPT_ProcessEvents.fill(ZEPT_STATE_ON);
        ZEPT_SetEventFilter(nullptr);
        screen.width = 640;
        screen.height = 480;
        device.screen = &screen;
        current_video = &device;
    }
    void TearDown() override
    {
        // Cleared because the device and screen are fixture members destroyed after TearDown, and
        // leaving current_video pointing at them would dangle into the next test.
        current_video = nullptr;
        take_all();
    }

    ZEPT_Surface screen{};
    ZEPT_VideoDevice device{};
};

// Runs first in a fresh process, before anything has started the application state.
TEST_F(AppEvents, StateIsZeroBeforeInitAndAllThreeBitsAfter)
{
    // Depends on running before anything else in the process. The state is 0 until
    // ZEPT_AppActiveInit sets all three bits to 0x07, and both inits report success with 0.
    EXPECT_EQ(ZEPT_GetAppState(), 0);
    EXPECT_EQ(ZEPT_AppActiveInit(), 0);
    EXPECT_EQ(ZEPT_GetAppState(), 0x07);
    EXPECT_EQ(ZEPT_QuitInit(), 0);
}

// The rule written out plainly: what the state becomes, whether an event goes to the
// queue, and whether the keyboard is reset.
struct ActiveModel {
    // Starts at 0x07 to match ZEPT_AppActiveInit.
    uint8_t state = 0x07;
    struct Outcome {
        int result;
        bool queued;
        bool reset;
    };
    // Example: state 0x07, gain 0, bits 0x02 gives next 0x05, which is a change. The result is 1
    // and queued if processing is on and the filter accepts, and reset is true either way because
    // bit 0x02 was cleared. If next equals state, nothing is queued or reset, whatever the
    // processing or filter.
    Outcome step(uint8_t gain, uint8_t bits, bool processed, bool filter_accepts)
    {
        const uint8_t next = gain ? (state | bits) : (state & ~bits);
        if (next == state) {
            return {0, false, false};
        }
        state = next;
        const bool queued = processed && filter_accepts;
        // The reset does not depend on whether the event is queued. Any nonzero gain, such as 2 or
        // 255, counts as a gain and never resets.
        return {queued ? 1 : 0, queued, gain == 0 && (bits & 0x02) != 0};
    }
};

TEST_F(AppEvents, ActiveChangesFollowThePlainRuleOverRandomSequences)
{
    // A fixed seed keeps the 3000-step sequence the same on every run.
    std::mt19937 random(20240611);
    ZEPT_AppActiveInit();
    ActiveModel model;
    constexpr uint8_t gains[] = {0, 1, 2, 255};
    for (int i = 0; i < 3000; ++i) {
        const uint8_t gain = gains[random() % 4];
        // One step in eight uses a whole byte, so bits above 0x07 also enter the state, and the
        // model keeps them like any other bit.
        const uint8_t bits =
            static_cast<uint8_t>(random() % 8 == 0 ? random() % 256 : random() % 8);
        const bool processed = random() % 4 != 0;
        // Filter 0 installs none, which the model treats as accepting; only 2 refuses.
        const int filter = static_cast<int>(random() % 3); // none, accepting, refusing
        ZEPT_ProcessEvents[ZEPT_EVT_ACTIVE] = processed ? ZEPT_STATE_ON : ZEPT_STATE_OFF;
        ZEPT_SetEventFilter(filter == 0 ? nullptr : filter == 1 ? accept_all : refuse_all);
        ZEPT_SetKeyState(held_key, 1);

        const ActiveModel::Outcome want = model.step(gain, bits, processed, filter != 2);
        ASSERT_EQ(ZEPT_PrivateAppActive(gain, bits), want.result) << "step " << i;
        ASSERT_EQ(ZEPT_GetAppState(), model.state) << "step " << i;
        ASSERT_EQ(ZEPT_GetKeyState(held_key), want.reset ? 0 : 1) << "step " << i;
        const std::vector<ZEPT_Event> events = take_all();
        ASSERT_EQ(events.size(), want.queued ? 1u : 0u) << "step " << i;
        if (want.queued) {
            // The first 20 bytes must be the type, the gain exactly as passed, the bits, and then
            // zeros.
            uint8_t expected[20] = {ZEPT_EVT_ACTIVE, gain, bits};
            ASSERT_EQ(std::memcmp(events[0].bytes, expected, 20), 0) << "step " << i;
        }
    }
}

// Holds the starting state, the call's arguments, and the expected state, return value and
// keyboard reset.
struct ActiveCase {
    uint8_t from;
    uint8_t gain;
    uint8_t bits;
    uint8_t to;
    int result;
    bool reset;
};

TEST_F(AppEvents, ActiveCasesFromTheDescription)
{
    constexpr ActiveCase cases[] = {
        {0x07, 1, 0x02, 0x07, 0, false}, // nothing changes
        {0x07, 0, 0x02, 0x05, 1, true},  // focus lost
        {0x05, 0, 0x02, 0x05, 0, false}, // lost again: no second reset
        {0x07, 0, 0x01, 0x06, 1, false}, // 0x01 never resets
        {0x07, 0, 0x03, 0x04, 1, true},  {0x03, 2, 0x04, 0x07, 1, false}, // gain passed as it is
    };
    for (const ActiveCase &c : cases) {
        ZEPT_AppActiveInit();
        // Reaches the starting state by clearing the bits it lacks. For from 0x05 this clears 0x07
        // & ~0x05 = 0x02. For 0x07 it clears nothing and so changes nothing. Any event or reset
        // this setup causes is removed by the next two lines.
        ZEPT_PrivateAppActive(0, static_cast<uint8_t>(0x07 & ~c.from));
        ASSERT_EQ(ZEPT_GetAppState(), c.from);
        take_all();
        ZEPT_SetKeyState(held_key, 1);
        EXPECT_EQ(ZEPT_PrivateAppActive(c.gain, c.bits), c.result);
        EXPECT_EQ(ZEPT_GetAppState(), c.to);
        EXPECT_EQ(ZEPT_GetKeyState(held_key), c.reset ? 0 : 1);
        const std::vector<ZEPT_Event> events = take_all();
        // With processing on and no filter, the result equals the number of events queued.
        ASSERT_EQ(events.size(), static_cast<size_t>(c.result));
        if (c.result == 1) {
            EXPECT_EQ(events[0].active.gain, c.gain);
            EXPECT_EQ(events[0].active.state, c.bits);
        }
    }
}

TEST_F(AppEvents, LosingFocusWithActiveEventsOffStillResetsTheKeyboard)
{
    // Processing is switched off for the active type through ZEPT_EventState, yet the state still
    // changes and the key is still released; only the event is missing.
    ZEPT_AppActiveInit();
    ZEPT_EventState(ZEPT_EVT_ACTIVE, ZEPT_STATE_OFF);
    ZEPT_SetKeyState(held_key, 1);
    EXPECT_EQ(ZEPT_PrivateAppActive(0, ZEPT_APP_INPUT_FOCUS), 0);
    EXPECT_EQ(ZEPT_GetAppState(), 0x05);
    EXPECT_EQ(ZEPT_GetKeyState(held_key), 0);
    EXPECT_TRUE(take_all().empty());
}

TEST_F(AppEvents, ResizeEventCarriesTheSizeAtBytesFourAndEight)
{
    // The width and height are signed 32-bit values at byte offsets 4 and 8, copied out with
    // memcpy. A negative side is passed through unchanged.
    EXPECT_EQ(ZEPT_PrivateResize(800, -600), 1);
    const std::vector<ZEPT_Event> events = take_all();
    ASSERT_EQ(events.size(), 1u);
    int32_t w = 0;
    int32_t h = 0;
    std::memcpy(&w, events[0].bytes + 4, 4);
    std::memcpy(&h, events[0].bytes + 8, 4);
    EXPECT_EQ(events[0].type, ZEPT_EVT_RESIZE);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, -600);
}

TEST_F(AppEvents, AZeroSideIsIgnoredAndNotRemembered)
{
    // 801x601 is a new size and not the screen's, so it is posted. Each call with a zero side
    // returns 0 and leaves the remembered size at 801x601.
    EXPECT_EQ(ZEPT_PrivateResize(801, 601), 1);
    EXPECT_EQ(ZEPT_PrivateResize(0, 601), 0);
    EXPECT_EQ(ZEPT_PrivateResize(801, 0), 0);
    // Still the last size: nothing new.
    EXPECT_EQ(ZEPT_PrivateResize(801, 601), 0);
    EXPECT_EQ(take_all().size(), 1u);
}

TEST_F(AppEvents, ARepeatedSizeLeavesTheQueueAlone)
{
    EXPECT_EQ(ZEPT_PrivateResize(1024, 768), 1);
    const ZEPT_Event extra = resize_event(1, 1);
    ZEPT_PushEvent(&extra);
    // A repeated size returns 0 and removes none of the queued resizes, so both the first resize
    // and the pushed one remain.
    EXPECT_EQ(ZEPT_PrivateResize(1024, 768), 0);
    EXPECT_EQ(take_all().size(), 2u);
}

TEST_F(AppEvents, TheScreenSizeIsRememberedButPurgesNothing)
{
    const ZEPT_Event queued = resize_event(2, 2);
    ZEPT_PushEvent(&queued);
    // Matching the 640x480 screen returns 0 and leaves the pushed resize in the queue.
    EXPECT_EQ(ZEPT_PrivateResize(640, 480), 0);
    EXPECT_EQ(take_all().size(), 1u);
    // Remembered although it matched the screen: a new screen size makes no difference.
    screen.width = 320;
    screen.height = 200;
    EXPECT_EQ(ZEPT_PrivateResize(640, 480), 0);
}

TEST_F(AppEvents, WithoutAScreenNothingIsPostedButTheSizeIsRemembered)
{
    device.screen = nullptr;
    // No screen means no post, but 900x700 is remembered, so the next call with a screen counts as
    // a repeat. With no video device at all, even the new 901x700 is not posted.
    EXPECT_EQ(ZEPT_PrivateResize(900, 700), 0);
    device.screen = &screen;
    EXPECT_EQ(ZEPT_PrivateResize(900, 700), 0);
    current_video = nullptr;
    EXPECT_EQ(ZEPT_PrivateResize(901, 700), 0);
    EXPECT_TRUE(take_all().empty());
}

TEST_F(AppEvents, AnAcceptedResizeTakesThirtyTwoQueuedResizesWhetherOrNotItIsPosted)
{
    // Forty resizes with widths 0 to 39 are queued, then a quit. An accepted size removes the 32
    // oldest resizes (widths 0 to 31), leaving widths 32 to 39 and the quit in their queued order,
    // followed by the new resize only when it is processed. That gives 10 events or 9.
    for (const bool processed : {true, false}) {
        for (int i = 0; i < 40; ++i) {
            const ZEPT_Event queued = resize_event(i, i);
            ZEPT_PushEvent(&queued);
        }
        ZEPT_Event quit{};
        quit.type = ZEPT_EVT_QUIT;
        ZEPT_PushEvent(&quit);
        // Bypass ZEPT_EventState, which would drop the queued ones too.
        ZEPT_ProcessEvents[ZEPT_EVT_RESIZE] = processed ? ZEPT_STATE_ON : ZEPT_STATE_OFF;
        // A different width on the second pass keeps it from being a repeat of the first.
        const int32_t w = processed ? 700 : 710;
        EXPECT_EQ(ZEPT_PrivateResize(w, 500), processed ? 1 : 0);
        const std::vector<ZEPT_Event> events = take_all();
        ASSERT_EQ(events.size(), processed ? 10u : 9u);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(events[i].type, ZEPT_EVT_RESIZE);
            EXPECT_EQ(events[i].resize.w, 32 + i);
        }
        EXPECT_EQ(events[8].type, ZEPT_EVT_QUIT);
        if (processed) {
            EXPECT_EQ(events[9].resize.w, w);
        }
    }
}

struct QuitCase {
    bool processed;
    ZEPT_EventFilter filter;
    int result;
};

TEST_F(AppEvents, QuitFollowsTheProcessingStateAndTheFilter)
{
    // A quit is posted only when its type is processed and there is either no filter or one that
    // accepts.
    constexpr QuitCase cases[] = {
        {true, nullptr, 1}, {true, accept_all, 1}, {true, refuse_all, 0}, {false, nullptr, 0}};
    for (const QuitCase &c : cases) {
        ZEPT_ProcessEvents[ZEPT_EVT_QUIT] = c.processed ? ZEPT_STATE_ON : ZEPT_STATE_OFF;
        ZEPT_SetEventFilter(c.filter);
        EXPECT_EQ(ZEPT_PrivateQuit(), c.result);
        const std::vector<ZEPT_Event> events = take_all();
        ASSERT_EQ(events.size(), static_cast<size_t>(c.result));
        if (c.result == 1) {
            EXPECT_EQ(events[0].type, ZEPT_EVT_QUIT);
        }
    }
}

} // namespace
