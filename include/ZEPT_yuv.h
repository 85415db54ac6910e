/* YUV overlays: video frames in a YUV format, shown scaled onto a display surface. */
#ifndef ZEPT_YUV_H
#define ZEPT_YUV_H

#include <stdint.h>

#include "ZEPT_video.h"

#include "ZEPT_begin.h"

/* Overlay formats, as four-character codes. Both are planar with 2x2 subsampled chroma. */
#define ZEPT_IYUV_OVERLAY UINT32_C(0x56555949) /* planes Y, U, V */
#define ZEPT_YV12_OVERLAY UINT32_C(0x32315659) /* planes Y, V, U */

/* A rectangle on a surface, in pixels. */
typedef struct ZEPT_Rect {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
} ZEPT_Rect;

/* The operations of one overlay; they belong to whoever made it. */
struct ZEPT_YUVOverlayHooks;
/* What the maker of an overlay keeps with it. */
struct ZEPT_YUVOverlayData;

typedef struct ZEPT_YUVOverlay {
    uint32_t format;
    int32_t w;
    int32_t h;
    int32_t planes;
    /* While locked: the bytes from one row of each plane to the next, and the planes. */
    int32_t *pitches;
    uint8_t **pixels;
    const struct ZEPT_YUVOverlayHooks *hooks;
    struct ZEPT_YUVOverlayData *hwdata;
} ZEPT_YUVOverlay;

/* An overlay of width x height pixels in format, to be shown on display (the video surface).
 * Null with a message on failure, also when no video mode is set.
 * An overlay lives until ZEPT_FreeYUVOverlay, also past the video mode it was made for:
 * once that is gone, display refuses it, while lock, unlock and free still work. */
ZEPT_YUVOverlay *ZEPT_CreateYUVOverlay(int32_t width, int32_t height, uint32_t format,
                                       ZEPT_Surface *display);
/* Hands out the planes in pixels and pitches: 0, or -1 with a message (a null overlay too). */
int ZEPT_LockYUVOverlay(ZEPT_YUVOverlay *overlay);
void ZEPT_UnlockYUVOverlay(ZEPT_YUVOverlay *overlay);
/* Shows the overlay scaled into dstrect (null: the whole display): 0, or -1 with a message
 * (a null overlay, or its display is gone). */
int ZEPT_DisplayYUVOverlay(ZEPT_YUVOverlay *overlay, ZEPT_Rect *dstrect);
/* Ignores null. */
void ZEPT_FreeYUVOverlay(ZEPT_YUVOverlay *overlay);

#include "ZEPT_end.h"

#endif
