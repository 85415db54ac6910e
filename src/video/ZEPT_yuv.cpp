// The YUV overlay front end: chooses the driver's overlay or the software one, and passes
// every later operation to the overlay's own hooks.
#include "ZEPT_yuv.h"

#include <cstdlib>
#include <type_traits>
#include <utility>

#include "core/ZEPT_error_c.h"
#include "video/ZEPT_sysvideo.h"

namespace {

// The overlay's operation in Slot, or null with a message when there is none to call.
template <auto Slot>
auto hook_of(const ZEPT_YUVOverlay *overlay)
{
    // The hook's type is the function pointer held in Slot, with const and reference stripped. It
    // starts null, so each failing branch below returns null with its message already set.
    std::remove_cvref_t<decltype(std::declval<ZEPT_YUVOverlayHooks &>().*Slot)> hook = nullptr;
    if (overlay == nullptr) {
        ZEPT_SetError("Passed a NULL overlay");
    } else if (overlay->hooks == nullptr || overlay->hooks->*Slot == nullptr) {
        ZEPT_SetError("The overlay lacks the operation");
    } else {
        hook = overlay->hooks->*Slot;
    }
    return hook;
}

} // namespace

extern "C" ZEPT_YUVOverlay *ZEPT_CreateYUVOverlay(int32_t width, int32_t height, uint32_t format,
                                                  ZEPT_Surface *display)
{
    ZEPT_VideoDevice *device = current_video;
    // A device without a screen means no mode is set yet, so there is nothing to show an overlay
    // on.
    if (device == nullptr || device->screen == nullptr) {
        ZEPT_SetError("No video mode has been set");
        return nullptr;
    }
    if ((device->screen->flags & ZEPT_SURFACE_OPENGL) != 0) {
        ZEPT_SetError("YUV overlays are not supported in OpenGL mode");
        return nullptr;
    }
    // With ZEPT_VIDEO_YUV_DIRECT set, an overlay asked for the visible surface is drawn straight
    // onto the screen when its pixels are 2 or 4 bytes. That also lets the driver's own overlay be
    // tried below.
    if (std::getenv("ZEPT_VIDEO_YUV_DIRECT") != nullptr && display == device->visible &&
        device->screen->format != nullptr) {
        const int bytes = device->screen->format->bytes_per_pixel;
        if (bytes == 2 || bytes == 4) {
            display = device->screen;
        }
    }
    const char *hwaccel = std::getenv("ZEPT_VIDEO_YUV_HWACCEL");
    ZEPT_YUVOverlay *overlay = nullptr;
    // The driver's overlay is tried only for the screen. It is skipped when ZEPT_VIDEO_YUV_HWACCEL
    // is set to text that atoi reads as 0 or less, for example "0" or "no"; leaving it unset keeps
    // it on.
    if (display == device->screen && device->CreateYUVOverlay != nullptr &&
        (hwaccel == nullptr || std::atoi(hwaccel) > 0)) {
        overlay = device->CreateYUVOverlay(device, width, height, format, display);
    }
    // A driver without an overlay, or one that fails, falls back to the software overlay.
    if (overlay == nullptr) {
        overlay = ZEPT_CreateYUV_SW(device, width, height, format, display);
    }
    return overlay;
}

extern "C" int ZEPT_LockYUVOverlay(ZEPT_YUVOverlay *overlay)
{
    auto lock = hook_of<&ZEPT_YUVOverlayHooks::Lock>(overlay);
    // Without the hook this returns -1, and the message comes from hook_of.
    return lock != nullptr ? lock(current_video, overlay) : -1;
}

extern "C" void ZEPT_UnlockYUVOverlay(ZEPT_YUVOverlay *overlay)
{
    auto unlock = hook_of<&ZEPT_YUVOverlayHooks::Unlock>(overlay);
    if (unlock != nullptr) {
        unlock(current_video, overlay);
    }
}

extern "C" int ZEPT_DisplayYUVOverlay(ZEPT_YUVOverlay *overlay, ZEPT_Rect *dstrect)
{
    auto display = hook_of<&ZEPT_YUVOverlayHooks::Display>(overlay);
    return display != nullptr ? display(current_video, overlay, dstrect) : -1;
}

extern "C" void ZEPT_FreeYUVOverlay(ZEPT_YUVOverlay *overlay)
{
    // Unlike the other operations, a null overlay returns here without setting a message.
    if (overlay == nullptr) {
        return;
    }
    if (overlay->hooks != nullptr && overlay->hooks->Free != nullptr) {
        overlay->hooks->Free(current_video, overlay);
    }
    // The Free hook releases only what was attached, so the record itself is released here and
    // must come from the malloc family.
    std::free(overlay);
}
