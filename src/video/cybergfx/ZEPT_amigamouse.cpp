// The CyberGraphX driver's mouse pointer: hidden through a blank image, otherwise the
// system's default pointer.
#include "core/ZEPT_events_c.h"
#include "video/cybergfx/ZEPT_cgxvideo.h"

namespace {

const CGX_DriverData *driver_of(const ZEPT_VideoDevice *device)
{
    return device != nullptr ? static_cast<const CGX_DriverData *>(device->driver_data) : nullptr;
}

} // namespace

extern "C" WMCursor *amiga_CreateWMCursor(ZEPT_VideoDevice *, uint8_t *, uint8_t *, int, int, int,
                                          int)
{
    // A placeholder: this driver never allocates a cursor.
    return reinterpret_cast<WMCursor *>(uintptr_t{1});
}

extern "C" void amiga_FreeWMCursor(ZEPT_VideoDevice *, WMCursor *) {}

extern "C" int amiga_ShowWMCursor(ZEPT_VideoDevice *device, WMCursor *cursor)
{
    const CGX_DriverData *data = driver_of(device);
    if (data == nullptr || data->display == nullptr) {
        return 0;
    }
    if (data->window == nullptr) {
        return 1;
    }
    ZEPT_Lock_EventThread();
    // The record may have changed while we waited for the lock.
    data = driver_of(device);
    if (data != nullptr && data->window != nullptr) {
        if (cursor == nullptr) {
            if (data->blank_pointer != nullptr) {
                SetPointer(data->window, data->blank_pointer, 1, 1, 0, 0);
            }
        } else {
            ClearPointer(data->window);
        }
    }
    ZEPT_Unlock_EventThread();
    return 1;
}

extern "C" void amiga_WarpWMCursor(ZEPT_VideoDevice *, uint16_t, uint16_t) {}

extern "C" void amiga_CheckMouseMode(ZEPT_VideoDevice *) {}
