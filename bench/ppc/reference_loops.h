// The blit loops, audio filters and mixer in their plain form: pixel by pixel and sample by
// sample as the algorithms read, with nothing done for speed. Compiled like the library, they
// are the yardstick for its loops' instruction counts.
#ifndef ZEPT_BENCH_REFERENCE_LOOPS_H
#define ZEPT_BENCH_REFERENCE_LOOPS_H

#include <cstdint>

#include "ZEPT_audio.h"
#include "video/ZEPT_blit.h"

namespace reference {

// Copies from 8-bit indexed and 1-bit sources onto bytes_per_pixel (1 to 4), plain or keyed;
// they need a translation table.
ZEPT_BlitLoop copy_8bit(int bytes_per_pixel, bool keyed);
ZEPT_BlitLoop copy_1bit(int bytes_per_pixel, bool keyed);
// Surface-alpha blends from either source depth onto 2, 3 or 4 bytes per pixel.
ZEPT_BlitLoop alpha_8bit(bool keyed);
ZEPT_BlitLoop alpha_1bit(bool keyed);

// The plain form of one of the library's audio filters, which chains on like it; null for
// anything else.
ZEPT_AudioFilter filter(ZEPT_AudioFilter library_filter);

// Mixes like ZEPT_MixAudio with the application format given.
void mix(uint16_t format, uint8_t *dst, const uint8_t *src, uint32_t len, int volume);

} // namespace reference

#endif
