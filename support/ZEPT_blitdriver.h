// The blit driver of the video core, as little of it as tests, examples and benchmarks
// need: formats from masks, surfaces, translation tables, mapping and rectangle blits.
#ifndef ZEPT_BLITDRIVER_H
#define ZEPT_BLITDRIVER_H

#include <cstdint>

#include "ZEPT_video.h"
#include "video/ZEPT_blit.h"

extern "C" {

// A format of bits_per_pixel (1 or 8: indexed, with the given palette; 15 or 16: 2 bytes;
// 24: 3 bytes; 32: 4 bytes) whose shifts and losses follow from the masks.
ZEPT_PixelFormat ZEPT_FormatFromMasks(uint8_t bits_per_pixel, uint32_t red_mask,
                                      uint32_t green_mask, uint32_t blue_mask, uint32_t alpha_mask,
                                      ZEPT_Palette *palette);

// A surface of zeroed pixels in format, which the caller keeps alive and unchanged while
// the surface lives; rows are padded to 4 bytes. Null with a message on failure.
ZEPT_Surface *ZEPT_CreateSurface(int32_t width, int32_t height, ZEPT_PixelFormat *format);
// Ignores null.
void ZEPT_FreeSurface(ZEPT_Surface *surface);

// The translation table from the first `entries` colours of palette (black past its
// color_count) onto dst: packed by dst's masks, alpha fields full; 3-byte entries hold the
// pixel's bytes most significant first, then 0. Null with a message on failure.
uint8_t *ZEPT_MapPalette(const ZEPT_Palette *palette, int32_t entries, const ZEPT_PixelFormat *dst);

// Maps an 8-bit or 1-bit src onto dst for a blit kind (ZEPT_BLIT_*): builds the
// translation table and chooses the loop. 0, or -1 with a message.
int ZEPT_MapSurface(ZEPT_Surface *src, ZEPT_Surface *dst, int32_t kind);

// The blit parameters for the w x h rectangle at (sx, sy) of a mapped src and (dx, dy) of
// its destination. False with a message when the rectangle leaves either surface, or a
// 1-bit source rectangle does not start on a byte.
bool ZEPT_FillBlitParams(const ZEPT_Surface *src, int32_t sx, int32_t sy, int32_t w, int32_t h,
                         int32_t dx, int32_t dy, ZEPT_BlitParams *info);

// Fills the parameters and runs the mapped loop. 0, or -1 with a message.
int ZEPT_BlitRect(ZEPT_Surface *src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx,
                  int32_t dy);
}

#endif
