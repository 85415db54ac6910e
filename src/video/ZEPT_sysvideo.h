// The video core as the library's modules see it: the record of the active video driver,
// its hooks, and the overlay operations.
#ifndef ZEPT_SYSVIDEO_H
#define ZEPT_SYSVIDEO_H

#include <cstdint>

#include "ZEPT_syswm.h"
#include "ZEPT_video.h"
#include "ZEPT_yuv.h"

extern "C" {

struct ZEPT_VideoDevice;

// The operations of one overlay. Every one gets current_video as its device.
struct ZEPT_YUVOverlayHooks {
    int (*Lock)(ZEPT_VideoDevice *device, ZEPT_YUVOverlay *overlay);
    void (*Unlock)(ZEPT_VideoDevice *device, ZEPT_YUVOverlay *overlay);
    int (*Display)(ZEPT_VideoDevice *device, ZEPT_YUVOverlay *overlay, ZEPT_Rect *dstrect);
    // Releases what the maker attached to the overlay, not the record itself.
    void (*Free)(ZEPT_VideoDevice *device, ZEPT_YUVOverlay *overlay);
};

// The display driver's cursor handle, opaque to the video core.
struct WMCursor;

// The record that describes the active video driver.
struct ZEPT_VideoDevice {
    const char *name;
    // The driver's own overlay, or null when it has none.
    ZEPT_YUVOverlay *(*CreateYUVOverlay)(ZEPT_VideoDevice *device, int32_t width, int32_t height,
                                         uint32_t format, ZEPT_Surface *display);
    // The surface of the current video mode, null while none is set.
    ZEPT_Surface *screen;
    // The surface the application was handed as its display; may be screen.
    ZEPT_Surface *visible;
    // The display driver's private record.
    void *driver_data;

    // Window-manager, GL and cursor hooks of the driver.
    void (*SetCaption)(ZEPT_VideoDevice *device, const char *title, const char *icon);
    int (*IconifyWindow)(ZEPT_VideoDevice *device);
    int (*GetWMInfo)(ZEPT_VideoDevice *device, ZEPT_WMInfo *info);
    int (*GL_Init)(ZEPT_VideoDevice *device);
    void (*GL_Quit)(ZEPT_VideoDevice *device);
    WMCursor *(*CreateWMCursor)(ZEPT_VideoDevice *device, uint8_t *data, uint8_t *mask, int w,
                                int h, int hot_x, int hot_y);
    void (*FreeWMCursor)(ZEPT_VideoDevice *device, WMCursor *cursor);
    int (*ShowWMCursor)(ZEPT_VideoDevice *device, WMCursor *cursor);
};

// The active video driver, null while video is down.
extern ZEPT_VideoDevice *current_video;

// Brings video up with the named driver (null: the default one) in the requested mode;
// flags is 0 or ZEPT_INIT_EVENTTHREAD. Negative on failure, with a message.
int ZEPT_VideoInit(const char *driver_name, uint32_t flags);
void ZEPT_VideoQuit(void);

// The video core's software overlay for display: null with a message on failure.
ZEPT_YUVOverlay *ZEPT_CreateYUV_SW(ZEPT_VideoDevice *device, int32_t width, int32_t height,
                                   uint32_t format, ZEPT_Surface *display);
}

#endif
