// The CyberGraphX driver's window-manager, GL and pointer hooks on the Intuition stand-in,
// with the event-thread lock watched through a recording fake of the event queue.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "ZEPT.h"
#include "amiga/testing.h"
#include "fakes/fake_events.h"
#include "video/cybergfx/ZEPT_cgxvideo.h"

// The driver's record and the device record keep their fields in order.
static_assert(offsetof(CGX_DriverData, display) == 0);
static_assert(offsetof(CGX_DriverData, display) < offsetof(CGX_DriverData, window));
static_assert(offsetof(CGX_DriverData, window) < offsetof(CGX_DriverData, blank_pointer));
// The test reads these fields through the driver and device records, so their relative order is
// checked at compile time.
static_assert(offsetof(ZEPT_VideoDevice, CreateYUVOverlay) < offsetof(ZEPT_VideoDevice, screen));
static_assert(offsetof(ZEPT_VideoDevice, screen) < offsetof(ZEPT_VideoDevice, visible));
static_assert(offsetof(ZEPT_VideoDevice, visible) < offsetof(ZEPT_VideoDevice, driver_data));

namespace {

using Calls = std::vector<std::string>;

// Window pointers equal to this one are logged as "(window)" and all others as "(other)".
Window *expected_window = nullptr;

// These calls go to the same log as the fake event queue's Lock and Unlock, so the order of
// Intuition calls against the lock can be compared.
void record_intuition(const char *call, IPTR window)
{
    const bool ours = window == reinterpret_cast<IPTR>(expected_window);
    fake_events::calls.record(std::string(call) + (ours ? "(window)" : "(other)"));
}

class CGXHooks : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fake_events::reset();
        // The title "start" lets later tests see that no call changed it.
        const NewWindow new_window = {64, 48, "start"};
        window = OpenWindow(&new_window);
        expected_window = window;
        data.display = &display;
        data.window = window;
        data.blank_pointer = blank;
        device.driver_data = &data;
        // The hook is installed last, so opening the window above is not logged.
        amiga_SetCallHook(record_intuition);
    }
    void TearDown() override
    {
        // The hook is removed before the window closes, so the close is not logged.
        amiga_SetCallHook(nullptr);
        CloseWindow(window);
    }
    Calls calls()
    {
        // Takes the logged calls and leaves the log empty for the next check.
        return fake_events::calls.take();
    }

    Window *window = nullptr;
    UWORD blank[6] = {};
    ZEPT_Surface display{};
    CGX_DriverData data{};
    ZEPT_VideoDevice device{};
};

TEST_F(CGXHooks, CaptionSetsTheWindowTitleAndClearsTheScreenTitle)
{
    // A screen title is set first so the test can see the caption clear it.
    window->ScreenTitle = "screen";
    CGX_SetCaption(&device, "Hello", "icon");
    EXPECT_EQ(calls(), (Calls{"SetWindowTitles(window)"}));
    EXPECT_STREQ(window->Title, "Hello");
    EXPECT_EQ(window->ScreenTitle, nullptr);
}

TEST_F(CGXHooks, CaptionWithoutAWindowCallsNothing)
{
    // A missing window, missing driver data and a missing device each return without logging a
    // call or changing the title.
    data.window = nullptr;
    CGX_SetCaption(&device, "Hello", nullptr);
    device.driver_data = nullptr;
    CGX_SetCaption(&device, "Hello", nullptr);
    CGX_SetCaption(nullptr, "Hello", nullptr);
    EXPECT_TRUE(calls().empty());
    EXPECT_STREQ(window->Title, "start");
}

struct WMInfoCase {
    uint8_t major;
    int result;
};

TEST_F(CGXHooks, WMInfoAnswersOnlyApplicationsOfThisMajorVersionOrEarlier)
{
    // Majors 0 and 1 get 1, while 2 and 255 get -1 with a message, and the version fields are
    // never rewritten.
    constexpr WMInfoCase cases[] = {{0, 1}, {1, 1}, {2, -1}, {255, -1}};
    for (const WMInfoCase &c : cases) {
        ZEPT_WMInfo info{{c.major, 77, 88}};
        // The error is cleared for each case, so an empty message shows that success sets none.
        ZEPT_ClearError();
        EXPECT_EQ(CGX_GetWMInfo(&device, &info), c.result) << int{c.major};
        EXPECT_EQ(info.version.major, c.major);
        EXPECT_EQ(info.version.minor, 77);
        EXPECT_EQ(info.version.patch, 88);
        EXPECT_STREQ(ZEPT_GetError(),
                     c.result < 0 ? "Application not compiled with ZEPT 1.2\n" : "");
    }
    EXPECT_EQ(CGX_GetWMInfo(&device, nullptr), -1);
    EXPECT_STREQ(ZEPT_GetError(), "Passed a NULL window-manager information record");
}

TEST_F(CGXHooks, GLIsNotConfiguredAndTheRestDoNothing)
{
    using GLCall = int (*)(ZEPT_VideoDevice *);
    for (GLCall call : {CGX_GL_Init, CGX_GL_Update}) {
        ZEPT_ClearError();
        EXPECT_EQ(call(&device), -1);
        EXPECT_STREQ(ZEPT_GetError(), "OpenGL support not configured");
    }
    ZEPT_ClearError();
    CGX_GL_Quit(&device);
    CGX_SetIcon(&device, &display, nullptr);
    EXPECT_EQ(CGX_IconifyWindow(&device), 0);
    // The call returns the value 1 even with null arguments and a negative hot spot.
    WMCursor *cursor = amiga_CreateWMCursor(nullptr, nullptr, nullptr, -5, 0, 9, 9);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cursor), 1u);
    amiga_FreeWMCursor(&device, cursor);
    amiga_WarpWMCursor(&device, 10, 10);
    amiga_CheckMouseMode(&device);
    EXPECT_STREQ(ZEPT_GetError(), "");
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(window->Pointer, nullptr);
}

struct CursorCase {
    bool display;
    bool window;
    bool blank;
    bool hide;
    int result;
    Calls calls;
};

TEST_F(CGXHooks, ShowingAndHidingThePointerLocksExactlyAroundIntuition)
{
    // Without a display the result is 0; with a display but no window it is 1 with no calls; with
    // both, Lock and Unlock always wrap the call, and hiding without a blank pointer calls nothing
    // between them.
    const CursorCase cases[] = {
        {false, true, true, true, 0, {}},
        {false, true, true, false, 0, {}},
        {true, false, true, true, 1, {}},
        {true, false, true, false, 1, {}},
        {true, true, true, true, 1, {"Lock", "SetPointer(window)", "Unlock"}},
        {true, true, false, true, 1, {"Lock", "Unlock"}},
        {true, true, true, false, 1, {"Lock", "ClearPointer(window)", "Unlock"}},
        {true, true, false, false, 1, {"Lock", "ClearPointer(window)", "Unlock"}},
    };
    WMCursor *any_cursor = amiga_CreateWMCursor(&device, nullptr, nullptr, 0, 0, 0, 0);
    for (const CursorCase &c : cases) {
        data.display = c.display ? &display : nullptr;
        data.window = c.window ? window : nullptr;
        data.blank_pointer = c.blank ? blank : nullptr;
        // The pointer is reset for each case, so only this case's call can set it.
        window->Pointer = nullptr;
        EXPECT_EQ(amiga_ShowWMCursor(&device, c.hide ? nullptr : any_cursor), c.result);
        EXPECT_EQ(calls(), c.calls);
        if (c.display && c.window && c.blank && c.hide) {
            // Hiding installs the blank pointer as a 1x1 image at offset 0.
            EXPECT_EQ(window->Pointer, blank);
            EXPECT_EQ(window->PtrHeight, 1);
            EXPECT_EQ(window->PtrWidth, 1);
            EXPECT_EQ(window->XOffset, 0);
            EXPECT_EQ(window->YOffset, 0);
        }
    }
    EXPECT_EQ(amiga_ShowWMCursor(nullptr, nullptr), 0);
    EXPECT_TRUE(calls().empty());
}

TEST_F(CGXHooks, TheVideoCoreHandsItsWindowAndPointerToTheHooks)
{
    ASSERT_EQ(ZEPT_RequestVideoMode(120, 90, 16, 0), 0);
    ASSERT_EQ(ZEPT_Init(ZEPT_INIT_VIDEO | ZEPT_INIT_NOPARACHUTE), 0);
    // The window opened by the video core replaces the fixture's as the one logged as "(window)".
    auto *driver = static_cast<CGX_DriverData *>(current_video->driver_data);
    expected_window = driver->window;
    ZEPT_WM_SetCaption("Tour", nullptr);
    // Each call returns the earlier state: disabling returns 1 because the cursor was shown, and
    // the query and the enable both return 0 after hiding.
    EXPECT_EQ(ZEPT_ShowCursor(ZEPT_DISABLE), 1);
    EXPECT_EQ(driver->window->Pointer, driver->blank_pointer);
    EXPECT_EQ(ZEPT_ShowCursor(ZEPT_QUERY), 0);
    EXPECT_EQ(ZEPT_ShowCursor(ZEPT_ENABLE), 0);
    EXPECT_EQ(driver->window->Pointer, nullptr);
    // The caption goes through without the lock, while each pointer change is wrapped in Lock and
    // Unlock.
    EXPECT_EQ(calls(), (Calls{"SetWindowTitles(window)", "Lock", "SetPointer(window)", "Unlock",
                              "Lock", "ClearPointer(window)", "Unlock"}));
    EXPECT_STREQ(driver->window->Title, "Tour");
    ZEPT_WMInfo info;
    ZEPT_VERSION(&info.version);
    EXPECT_EQ(ZEPT_GetWMInfo(&info), 1);
    EXPECT_EQ(ZEPT_WM_IconifyWindow(), 0);
    ZEPT_Quit();
}

} // namespace
