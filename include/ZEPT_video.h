/* Surfaces, pixel formats, palettes and colours. */
#ifndef ZEPT_VIDEO_H
#define ZEPT_VIDEO_H

#include <stdint.h>

#include "ZEPT_begin.h"

/* The surface is the display of a screen in OpenGL mode. */
#define ZEPT_SURFACE_OPENGL UINT32_C(0x00000002)

/* One palette entry. */
typedef struct ZEPT_Color {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t spare;
} ZEPT_Color;

/* The colours of an indexed format: entry i is the colour of pixel value i. */
typedef struct ZEPT_Palette {
    int32_t color_count;
    ZEPT_Color *colors;
} ZEPT_Palette;

/* The layout of pixel values. For each channel, (pixel & mask) >> shift holds the top
 * 8 - loss bits of its 8-bit intensity. 2- and 4-byte pixels are in the machine's own
 * byte order; 3-byte pixels are stored most significant byte first on every machine. */
typedef struct ZEPT_PixelFormat {
    ZEPT_Palette *palette;
    uint8_t bits_per_pixel;
    uint8_t bytes_per_pixel;
    uint8_t red_loss;
    uint8_t green_loss;
    uint8_t blue_loss;
    uint8_t alpha_loss;
    uint8_t red_shift;
    uint8_t green_shift;
    uint8_t blue_shift;
    uint8_t alpha_shift;
    uint32_t red_mask;
    uint32_t green_mask;
    uint32_t blue_mask;
    uint32_t alpha_mask;
    /* The source pixel value that keyed blits treat as transparent. */
    uint32_t color_key;
    /* Per-surface alpha of a blended source: 0 leaves the destination as it is. */
    uint8_t surface_alpha;
} ZEPT_PixelFormat;

/* How a surface is mapped, as a blit source, onto its current destination. */
typedef struct ZEPT_SurfaceMap ZEPT_SurfaceMap;

/* One pixel surface. Rows are pitch bytes apart; a 1-bit surface holds eight pixels
 * to a byte, the first in the most significant bit. */
typedef struct ZEPT_Surface {
    uint32_t flags;
    ZEPT_PixelFormat *format;
    int32_t width;
    int32_t height;
    int32_t pitch;
    void *pixels;
    ZEPT_SurfaceMap *blit_map;
} ZEPT_Surface;

#include "ZEPT_end.h"

#endif
