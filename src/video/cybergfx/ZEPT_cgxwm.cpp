// The CyberGraphX driver's window-manager hooks: the window title, the icon, iconifying
// and window-manager information.
#include "core/ZEPT_error_c.h"
#include "video/cybergfx/ZEPT_cgxvideo.h"

namespace {

// Null when there is no device, no driver data or no open window; callers then skip the system
// call.
Window *window_of(const ZEPT_VideoDevice *device)
{
    if (device == nullptr || device->driver_data == nullptr) {
        return nullptr;
    }
    return static_cast<const CGX_DriverData *>(device->driver_data)->window;
}

} // namespace

// The icon and its mask are ignored.
extern "C" void CGX_SetIcon(ZEPT_VideoDevice *, ZEPT_Surface *, uint8_t *) {}

extern "C" void CGX_SetCaption(ZEPT_VideoDevice *device, const char *title, const char *)
{
    // The title is set only while a window is open; the icon name is not used.
    Window *window = window_of(device);
    if (window != nullptr) {
        SetWindowTitles(window, title, nullptr);
    }
}

extern "C" int CGX_IconifyWindow(ZEPT_VideoDevice *)
{
    return 0;
}

extern "C" int CGX_GetWMInfo(ZEPT_VideoDevice *, ZEPT_WMInfo *info)
{
    if (info == nullptr) {
        ZEPT_SetError("Passed a NULL window-manager information record");
        return -1;
    }
    // Only the major version is compared, so an application built for any minor version of this
    // major version or an earlier one is accepted.
    if (info->version.major > ZEPT_MAJOR_VERSION) {
        ZEPT_SetError("Application not compiled with ZEPT %d.%d\n", ZEPT_MAJOR_VERSION,
                      ZEPT_MINOR_VERSION);
        return -1;
    }
    return 1;
}
