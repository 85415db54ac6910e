// The video core: brings a display driver up in the requested mode, publishes it as
// current_video, and passes the window and pointer requests to the driver's hooks.
#include <array>
#include <cstdlib>

#include "ZEPT_drivers.h"
#include "ZEPT_videocore.h"
#include "ZEPT_window.h"
#include "core/ZEPT_memory_c.h"
#include "events/ZEPT_appevents_c.h"
#include "video/ZEPT_sysvideo.h"
#include "video/cybergfx/ZEPT_cgxvideo.h"

namespace {

// The one name ZEPT_FindDriver may choose from; ZEPT_VideoInit fails with -1 when it finds none.
constexpr std::array<const char *, 1> video_drivers = {"cgx"};

// The mode ZEPT_RequestVideoMode stores and the next ZEPT_VideoInit hands to the driver.
struct Mode {
    int32_t width;
    int32_t height;
    int bits_per_pixel;
    uint32_t flags;
};
// Used as it stands when no mode was requested; only a requested mode passes through
// CGX_ModeSupported.
Mode requested_mode = {320, 240, 32, 0};

// The cursor the driver made for the pointer, and whether the pointer is shown.
WMCursor *cursor = nullptr;
bool cursor_shown = true;

// Devices closed so far; what the software overlay checks its display against.
uint32_t devices_gone = 0;

// Tears the device down in an order that keeps the driver usable until CGX_VideoQuit: the cursor
// is freed through the device's own hook first, OpenGL is shut next, and the device memory goes
// last.
void close_device(ZEPT_VideoDevice *device)
{
    if (device->FreeWMCursor != nullptr && cursor != nullptr) {
        device->FreeWMCursor(device, cursor);
    }
    // Cleared even without a FreeWMCursor hook, so a later device never receives this device's
    // cursor.
    cursor = nullptr;
    // OpenGL is shut only when ZEPT_VideoInit or-ed the OpenGL flag of the requested mode into the
    // screen.
    if (device->GL_Quit != nullptr && device->screen != nullptr &&
        (device->screen->flags & ZEPT_SURFACE_OPENGL) != 0) {
        device->GL_Quit(device);
    }
    // Counted on every close, failed OpenGL starts included, so an overlay made earlier sees a
    // different count in display_sw.
    ++devices_gone;
    CGX_VideoQuit(device);
    std::free(device);
}

// The device with a driver, or null with a message when video is down.
ZEPT_VideoDevice *video_up()
{
    if (current_video == nullptr) {
        ZEPT_SetError("Video subsystem has not been initialized");
    }
    return current_video;
}

} // namespace

ZEPT_VideoDevice *current_video = nullptr;

extern "C" uint32_t ZEPT_VideoDevicesGone(void)
{
    return devices_gone;
}

extern "C" int ZEPT_RequestVideoMode(int32_t width, int32_t height, int bits_per_pixel,
                                     uint32_t flags)
{
    // Flags other than ZEPT_SURFACE_OPENGL are refused, and a refused request leaves the stored
    // mode as it was.
    if (!CGX_ModeSupported(width, height, bits_per_pixel) || (flags & ~ZEPT_SURFACE_OPENGL) != 0) {
        ZEPT_SetError("No video mode of %dx%d pixels at %d bits", static_cast<int>(width),
                      static_cast<int>(height), bits_per_pixel);
        return -1;
    }
    requested_mode = {width, height, bits_per_pixel, flags};
    return 0;
}

extern "C" int ZEPT_VideoInit(const char *driver_name, uint32_t)
{
    const char *driver = ZEPT_FindDriver(video_drivers, driver_name, "video");
    if (driver == nullptr) {
        return -1;
    }
    auto *device = static_cast<ZEPT_VideoDevice *>(ZEPT_malloc(sizeof(ZEPT_VideoDevice)));
    if (device == nullptr) {
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
        return -1;
    }
    *device = ZEPT_VideoDevice{};
    device->name = driver;
    const Mode mode = requested_mode;
    // A failed driver start frees the bare device directly, so devices_gone does not move for it.
    if (CGX_VideoInit(device, mode.width, mode.height, mode.bits_per_pixel) < 0) {
        std::free(device);
        return -1;
    }
    device->screen = static_cast<CGX_DriverData *>(device->driver_data)->display;
    // The requested flags ride on the screen, where close_device looks for the OpenGL bit.
    device->screen->flags |= mode.flags;
    device->visible = device->screen;
    if ((mode.flags & ZEPT_SURFACE_OPENGL) != 0 && device->GL_Init(device) < 0) {
        close_device(device);
        return -1;
    }
    cursor = device->CreateWMCursor(device, nullptr, nullptr, 0, 0, 0, 0);
    cursor_shown = true;
    // Published only after the driver, the screen and OpenGL are all up, so video_up never hands
    // out a half-built device.
    current_video = device;
    ZEPT_AppActiveInit();
    ZEPT_QuitInit();
    return 0;
}

extern "C" void ZEPT_VideoQuit(void)
{
    if (current_video != nullptr) {
        close_device(current_video);
        current_video = nullptr;
    }
}

extern "C" ZEPT_Surface *ZEPT_GetVideoSurface(void)
{
    return current_video != nullptr ? current_video->visible : nullptr;
}

// Does nothing, and sets no message, when video is down or the driver lacks the hook.
extern "C" void ZEPT_WM_SetCaption(const char *title, const char *icon)
{
    if (current_video != nullptr && current_video->SetCaption != nullptr) {
        current_video->SetCaption(current_video, title, icon);
    }
}

extern "C" int ZEPT_WM_IconifyWindow(void)
{
    ZEPT_VideoDevice *device = video_up();
    return device != nullptr && device->IconifyWindow != nullptr ? device->IconifyWindow(device)
                                                                 : 0;
}

extern "C" int ZEPT_GetWMInfo(ZEPT_WMInfo *info)
{
    ZEPT_VideoDevice *device = video_up();
    if (device == nullptr || device->GetWMInfo == nullptr) {
        return -1;
    }
    return device->GetWMInfo(device, info);
}

// A negative toggle only asks: while shown, toggle 0 hides and returns 1, then toggle -1 returns 0
// with no change. Without a device or a ShowWMCursor hook nothing changes either.
extern "C" int ZEPT_ShowCursor(int toggle)
{
    const int was_shown = cursor_shown ? 1 : 0;
    ZEPT_VideoDevice *device = current_video;
    if (toggle >= 0 && device != nullptr && device->ShowWMCursor != nullptr) {
        cursor_shown = toggle != 0;
        device->ShowWMCursor(device, cursor_shown ? cursor : nullptr);
    }
    return was_shown;
}
