// The order in which the resize poster purges, consults the processing state and the filter,
// and posts, watched through a recording fake of the event queue.
#include <gtest/gtest.h>

#include "ZEPT.h"
#include "core/ZEPT_events_c.h"
#include "events/ZEPT_appevents_c.h"
#include "fakes/fake_events.h"
#include "video/ZEPT_sysvideo.h"

namespace {

using Calls = std::vector<std::string>;
// The purge call the fake records when the resize poster clears queued resize events.
const std::string purge = "PeepEvents(32,2,0x00010000)";

int recording_filter(const ZEPT_Event *event)
{
    fake_events::calls.record("Filter(" + std::to_string(event->type) + ")");
    return 1;
}

class ResizeOrder : public ::testing::Test {
  protected:
    // Publishes a fake video device with a 640x480 screen for the resize poster to compare
    // against; TearDown unpublishes it.
    void SetUp() override
    {
        fake_events::reset();
        screen.width = 640;
        screen.height = 480;
        device.screen = &screen;
        current_video = &device;
    }
    void TearDown() override
    {
        current_video = nullptr;
    }

    ZEPT_Surface screen{};
    ZEPT_VideoDevice device{};
};

TEST_F(ResizeOrder, PurgesBeforeTheFilterAndThePush)
{
    ZEPT_EventOK = recording_filter;
    // A new size purges first, then the filter sees type 16, then the event is pushed.
    EXPECT_EQ(ZEPT_PrivateResize(300, 200), 1);
    EXPECT_EQ(fake_events::calls.take(), (Calls{purge, "Filter(16)", "PushEvent(16)"}));
}

TEST_F(ResizeOrder, PurgesEvenWhenResizeEventsAreNotProcessed)
{
    ZEPT_EventOK = recording_filter;
    // With resize events off, the purge still runs, but nothing is filtered or pushed and the call
    // returns 0.
    ZEPT_ProcessEvents[ZEPT_EVT_RESIZE] = ZEPT_STATE_OFF;
    EXPECT_EQ(ZEPT_PrivateResize(301, 200), 0);
    EXPECT_EQ(fake_events::calls.take(), (Calls{purge}));
}

TEST_F(ResizeOrder, RejectedSizesNeverReachTheQueue)
{
    // A zero width is rejected, and so is the current screen size, before any queue call.
    EXPECT_EQ(ZEPT_PrivateResize(0, 200), 0);
    EXPECT_EQ(ZEPT_PrivateResize(640, 480), 0);
    EXPECT_EQ(ZEPT_PrivateResize(640, 480), 0);
    EXPECT_TRUE(fake_events::calls.take().empty());
}

TEST_F(ResizeOrder, ActiveAndQuitPostWithoutPurging)
{
    ZEPT_AppActiveInit();
    // The active and quit posters push directly, with no purge before them.
    EXPECT_EQ(ZEPT_PrivateAppActive(0, ZEPT_APP_ACTIVE), 1);
    EXPECT_EQ(ZEPT_PrivateQuit(), 1);
    EXPECT_EQ(fake_events::calls.take(), (Calls{"PushEvent(1)", "PushEvent(12)"}));
}

} // namespace
