// The overlay front end's choice between the driver's overlay and the software one, and its
// dispatch through the overlay's hooks. The software overlay is replaced by a recording fake.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ZEPT.h"
#include "fakes/recording.h"
#include "video/ZEPT_sysvideo.h"

namespace {

// These globals are shared between the fakes and the tests, and SetUp resets them.
CallLog calls;
ZEPT_VideoDevice device{};
ZEPT_PixelFormat screen_format{};
ZEPT_Surface screen{};
ZEPT_Surface visible{};
ZEPT_Surface other{};
ZEPT_YUVOverlay *driver_answer = nullptr; // what the driver's hook hands back

std::string name_of(const ZEPT_Surface *surface)
{
    return surface == &screen ? "screen" : surface == &visible ? "visible" : "other";
}

// calloc gives a zeroed overlay with null hooks, which ZEPT_FreeYUVOverlay later releases.
ZEPT_YUVOverlay *new_overlay()
{
    auto *overlay = static_cast<ZEPT_YUVOverlay *>(std::calloc(1, sizeof(ZEPT_YUVOverlay)));
    return overlay;
}

// Both creators record the device they got, the arguments and the display.
std::string creation(const char *who, ZEPT_VideoDevice *dev, int32_t w, int32_t h, uint32_t format,
                     ZEPT_Surface *display)
{
    // Gives strings such as "driver(current,33,17,12345,screen)", so a single comparison covers
    // the device, the arguments and the display.
    return std::string(who) + (dev == current_video ? "(current," : "(other,") + std::to_string(w) +
           "," + std::to_string(h) + "," + std::to_string(format) + "," + name_of(display) + ")";
}

// The tests install this as the device's CreateYUVOverlay hook, and it returns whatever
// driver_answer holds.
ZEPT_YUVOverlay *driver_overlay(ZEPT_VideoDevice *dev, int32_t w, int32_t h, uint32_t format,
                                ZEPT_Surface *display)
{
    calls.record(creation("driver", dev, w, h, format, display));
    return driver_answer;
}

} // namespace

ZEPT_YUVOverlay *sw_answer = nullptr;

// It is defined with C linkage under the front end's name for the software creator, so that path
// lands here and returns sw_answer.
extern "C" ZEPT_YUVOverlay *ZEPT_CreateYUV_SW(ZEPT_VideoDevice *dev, int32_t w, int32_t h,
                                              uint32_t format, ZEPT_Surface *display)
{
    calls.record(creation("sw", dev, w, h, format, display));
    return sw_answer;
}

namespace {

// none leaves the device hook null, refuses returns null from it, and answers returns an overlay.
enum class Hook { none, refuses, answers };

// The choice written straight from the description.
std::vector<std::string> expected_calls(const char *direct, const char *hwaccel,
                                        ZEPT_Surface *display, int screen_bytes, Hook hook,
                                        bool &driver_made_it)
{
    std::vector<std::string> want;
    // Any value of ZEPT_VIDEO_YUV_DIRECT, even an empty one, moves a visible display onto the
    // screen, but only when the screen has 2 or 4 bytes per pixel.
    if (direct != nullptr && display == &visible && (screen_bytes == 2 || screen_bytes == 4)) {
        display = &screen;
    }
    driver_made_it = false;
    // The value is read with atoi, so "", "0", "abc" and "-1" turn acceleration off, while " 3"
    // turns it on because atoi skips leading spaces.
    const bool hw_allowed = hwaccel == nullptr || std::atoi(hwaccel) > 0;
    // The driver is only tried for the screen itself, after any move above.
    if (display == &screen && hook != Hook::none && hw_allowed) {
        want.push_back("driver(current,33,17,12345," + name_of(display) + ")");
        driver_made_it = hook == Hook::answers;
    }
    // The software creator runs when the driver was absent, refused or not allowed, and it gets
    // the same display the driver would have.
    if (!driver_made_it) {
        want.push_back("sw(current,33,17,12345," + name_of(display) + ")");
    }
    return want;
}

void set_env(const char *name, const char *value)
{
    // Unsetting for null lets "unset" and "empty" be tested as separate cases.
    if (value == nullptr) {
        unsetenv(name);
    } else {
        setenv(name, value, 1);
    }
}

class YUVFrontEnd : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Taking the log empties it, so each test starts with no recorded calls.
        calls.take();
        screen_format = ZEPT_PixelFormat{};
        screen = ZEPT_Surface{};
        screen.format = &screen_format;
        device = ZEPT_VideoDevice{};
        device.screen = &screen;
        device.visible = &visible;
        // The front end works on current_video, so it must point at the fixture's device.
        current_video = &device;
        unsetenv("ZEPT_VIDEO_YUV_DIRECT");
        unsetenv("ZEPT_VIDEO_YUV_HWACCEL");
    }
    void TearDown() override
    {
        current_video = nullptr;
    }
};

TEST_F(YUVFrontEnd, ChoosesAsDescribedForEveryCombination)
{
    const char *directs[] = {nullptr, "", "1"};
    const char *hwaccels[] = {nullptr, "0", "", "abc", "1", "2", "-1", " 3"};
    ZEPT_Surface *displays[] = {&screen, &visible, &other};
    const Hook hooks[] = {Hook::none, Hook::refuses, Hook::answers};
    for (const char *direct : directs) {
        for (const char *hwaccel : hwaccels) {
            for (ZEPT_Surface *display : displays) {
                // Byte sizes 1 to 4 include both sizes that allow the move and two that do not.
                for (int bytes = 1; bytes <= 4; ++bytes) {
                    for (Hook hook : hooks) {
                        set_env("ZEPT_VIDEO_YUV_DIRECT", direct);
                        set_env("ZEPT_VIDEO_YUV_HWACCEL", hwaccel);
                        screen_format.bytes_per_pixel = static_cast<uint8_t>(bytes);
                        device.CreateYUVOverlay = hook == Hook::none ? nullptr : driver_overlay;
                        ZEPT_YUVOverlay *from_driver =
                            hook == Hook::answers ? new_overlay() : nullptr;
                        // A software overlay is made even when the driver answers, so both
                        // pointers are freed below whichever one was returned.
                        ZEPT_YUVOverlay *from_sw = new_overlay();
                        driver_answer = from_driver;
                        sw_answer = from_sw;
                        bool driver_made_it = false;
                        const std::vector<std::string> want =
                            expected_calls(direct, hwaccel, display, bytes, hook, driver_made_it);

                        ZEPT_YUVOverlay *overlay = ZEPT_CreateYUVOverlay(33, 17, 12345, display);
                        const std::string where =
                            std::string("direct=") + (direct ? direct : "unset") +
                            " hwaccel=" + (hwaccel ? hwaccel : "unset") +
                            " display=" + name_of(display) + " bytes=" + std::to_string(bytes) +
                            " hook=" + std::to_string(static_cast<int>(hook));
                        // ASSERT stops at the first mismatch, so one bad combination does not
                        // flood the output.
                        ASSERT_EQ(calls.take(), want) << where;
                        ASSERT_EQ(overlay, driver_made_it ? from_driver : from_sw) << where;
                        // from_driver is null unless the hook answers, which is allowed because
                        // freeing null does nothing.
                        ZEPT_FreeYUVOverlay(from_driver);
                        ZEPT_FreeYUVOverlay(from_sw);
                    }
                }
            }
        }
    }
}

TEST_F(YUVFrontEnd, TheSoftwareOverlaysFailureIsReturnedAsItComes)
{
    sw_answer = nullptr;
    // A preset message that comes back unchanged shows that the front end adds no message of its
    // own when the software overlay fails.
    ZEPT_SetError("left by the software overlay");
    EXPECT_EQ(ZEPT_CreateYUVOverlay(8, 8, 1, &other), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "left by the software overlay");
}

TEST_F(YUVFrontEnd, AnOpenGLScreenRefusesWhateverTheDisplay)
{
    // The OpenGL flag refuses every display, even with DIRECT set and a driver hook present, and
    // no creator is called.
    screen.flags = ZEPT_SURFACE_OPENGL;
    setenv("ZEPT_VIDEO_YUV_DIRECT", "1", 1);
    device.CreateYUVOverlay = driver_overlay;
    for (ZEPT_Surface *display : {&screen, &visible, &other}) {
        ZEPT_ClearError();
        EXPECT_EQ(ZEPT_CreateYUVOverlay(8, 8, 1, display), nullptr);
        EXPECT_STREQ(ZEPT_GetError(), "YUV overlays are not supported in OpenGL mode");
    }
    EXPECT_TRUE(calls.take().empty());
}

TEST_F(YUVFrontEnd, WithoutAVideoModeCreationIsRefused)
{
    // A missing screen and a missing current device give the same message, and no creator is
    // called.
    device.screen = nullptr;
    EXPECT_EQ(ZEPT_CreateYUVOverlay(8, 8, 1, &other), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "No video mode has been set");
    current_video = nullptr;
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_CreateYUVOverlay(8, 8, 1, &other), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "No video mode has been set");
    EXPECT_TRUE(calls.take().empty());
}

// Hooks that record the device and arguments they were given.
ZEPT_Rect *seen_rect = nullptr;
// The hooks return 41 and -7 so the test can see that the front end hands back the hooks' own
// results.
int lock_hook(ZEPT_VideoDevice *dev, ZEPT_YUVOverlay *)
{
    calls.record(dev == current_video ? "Lock(current)" : "Lock(other)");
    return 41;
}
void unlock_hook(ZEPT_VideoDevice *dev, ZEPT_YUVOverlay *)
{
    calls.record(dev == current_video ? "Unlock(current)" : "Unlock(other)");
}
int display_hook(ZEPT_VideoDevice *dev, ZEPT_YUVOverlay *, ZEPT_Rect *rect)
{
    calls.record(dev == current_video ? "Display(current)" : "Display(other)");
    seen_rect = rect;
    return -7;
}
void free_hook(ZEPT_VideoDevice *dev, ZEPT_YUVOverlay *)
{
    calls.record(dev == current_video ? "Free(current)" : "Free(other)");
}
constexpr ZEPT_YUVOverlayHooks recording_hooks = {lock_hook, unlock_hook, display_hook, free_hook};

TEST_F(YUVFrontEnd, OperationsGoToTheOverlaysHooksWithTheCurrentDevice)
{
    ZEPT_YUVOverlay *overlay = new_overlay();
    overlay->hooks = &recording_hooks;
    ZEPT_Rect rect{1, 2, 3, 4};
    // The device handed on is the one current at the call, not at creation.
    ZEPT_VideoDevice later{};
    current_video = &later;
    EXPECT_EQ(ZEPT_LockYUVOverlay(overlay), 41);
    ZEPT_UnlockYUVOverlay(overlay);
    EXPECT_EQ(ZEPT_DisplayYUVOverlay(overlay, &rect), -7);
    // The rectangle pointer reaches the hook unchanged.
    EXPECT_EQ(seen_rect, &rect);
    ZEPT_FreeYUVOverlay(overlay);
    EXPECT_EQ(calls.take(), (std::vector<std::string>{"Lock(current)", "Unlock(current)",
                                                      "Display(current)", "Free(current)"}));
}

TEST_F(YUVFrontEnd, MissingOverlaysAndHooksAreRefusedWithAMessage)
{
    ZEPT_YUVOverlay *bare = new_overlay();
    constexpr ZEPT_YUVOverlayHooks empty = {nullptr, nullptr, nullptr, nullptr};
    ZEPT_YUVOverlay *hollow = new_overlay();
    hollow->hooks = &empty;
    // The overlays tried are a null overlay, one with no hooks table, and one whose hooks are all
    // null; the first gets its own message and the other two share one.
    for (ZEPT_YUVOverlay *overlay : {static_cast<ZEPT_YUVOverlay *>(nullptr), bare, hollow}) {
        const char *message =
            overlay == nullptr ? "Passed a NULL overlay" : "The overlay lacks the operation";
        ZEPT_ClearError();
        EXPECT_EQ(ZEPT_LockYUVOverlay(overlay), -1);
        EXPECT_STREQ(ZEPT_GetError(), message);
        ZEPT_ClearError();
        ZEPT_UnlockYUVOverlay(overlay);
        EXPECT_STREQ(ZEPT_GetError(), message);
        ZEPT_ClearError();
        EXPECT_EQ(ZEPT_DisplayYUVOverlay(overlay, nullptr), -1);
        EXPECT_STREQ(ZEPT_GetError(), message);
    }
    // Freeing null does nothing; without hooks only the record goes (the sanitizer sees leaks).
    ZEPT_FreeYUVOverlay(nullptr);
    ZEPT_FreeYUVOverlay(bare);
    ZEPT_FreeYUVOverlay(hollow);
    EXPECT_TRUE(calls.take().empty());
}

} // namespace
