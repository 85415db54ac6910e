// The CyberGraphX display driver's private record and its hooks.
#ifndef ZEPT_CGXVIDEO_H
#define ZEPT_CGXVIDEO_H

#include <cstdint>

#include "amiga/intuition.h"
#include "video/ZEPT_sysvideo.h"

extern "C" {

// Reached through the device's driver_data.
struct CGX_DriverData {
    // The open display, null while none is open.
    ZEPT_Surface *display;
    // The layout of the display's pixels.
    ZEPT_PixelFormat format;
    // The window rendered into, null while none is open.
    Window *window;
    // A blank pointer 1 pixel wide and 1 line high, as SetPointer takes it; null while none.
    UWORD *blank_pointer;
};

// Window manager. Iconifying is not supported: always 0.
void CGX_SetIcon(ZEPT_VideoDevice *device, ZEPT_Surface *icon, uint8_t *mask);
void CGX_SetCaption(ZEPT_VideoDevice *device, const char *title, const char *icon);
int CGX_IconifyWindow(ZEPT_VideoDevice *device);
// 1 for an application of this major version or an earlier one, else -1 with a message.
int CGX_GetWMInfo(ZEPT_VideoDevice *device, ZEPT_WMInfo *info);

// OpenGL is not configured: init and update fail with a message.
int CGX_GL_Init(ZEPT_VideoDevice *device);
void CGX_GL_Quit(ZEPT_VideoDevice *device);
int CGX_GL_Update(ZEPT_VideoDevice *device);

// The mouse pointer. Cursors of the application's own design are not supported: creating
// one hands out the placeholder handle 1, showing any cursor restores the default pointer,
// and a null cursor hides the pointer.
WMCursor *amiga_CreateWMCursor(ZEPT_VideoDevice *device, uint8_t *data, uint8_t *mask, int w, int h,
                               int hot_x, int hot_y);
void amiga_FreeWMCursor(ZEPT_VideoDevice *device, WMCursor *cursor);
// 0 without a display, else 1. Changes the pointer under the event-thread lock.
int amiga_ShowWMCursor(ZEPT_VideoDevice *device, WMCursor *cursor);
void amiga_WarpWMCursor(ZEPT_VideoDevice *device, uint16_t x, uint16_t y);
void amiga_CheckMouseMode(ZEPT_VideoDevice *device);

// Whether the driver can open a display of width x height x bits_per_pixel.
bool CGX_ModeSupported(int32_t width, int32_t height, int bits_per_pixel);
// The rest of the driver: opens a display of width x height x bits_per_pixel with its
// window and blank pointer and installs the hooks; 0, or -1 with a message and nothing
// left open.
int CGX_VideoInit(ZEPT_VideoDevice *device, int32_t width, int32_t height, int bits_per_pixel);
// Closes what CGX_VideoInit opened; ignores a device without driver data.
void CGX_VideoQuit(ZEPT_VideoDevice *device);
}

#endif
