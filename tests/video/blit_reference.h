// Plain per-pixel models of the blit loops, written from their rules without shortcuts:
// the oracle for the real loops.
#ifndef ZEPT_BLIT_REFERENCE_H
#define ZEPT_BLIT_REFERENCE_H

#include <cstdint>
#include <cstring>

#include "video/ZEPT_blit.h"

namespace reference {

// Visits each pixel of the rectangle with its source value, for 8-bit (bits 8) or 1-bit
// (bits 1) sources; the destination moves on by bpp per pixel, written or not.
template <class Pixel>
void walk(const ZEPT_BlitParams &info, int bits, int bpp, Pixel pixel)
{
    const uint8_t *s = info.src_pixels;
    uint8_t *d = info.dst_pixels;
    const int32_t n = info.dst_width;
    for (int32_t row = 0; row < info.dst_height; ++row) {
        uint8_t buffer = 0;
        for (int32_t i = 0; i < n; ++i) {
            unsigned v;
            if (bits == 8) {
                v = *s++;
            } else {
                if (i % 8 == 0) {
                    buffer = *s++;
                }
                v = buffer >> 7;
                buffer = static_cast<uint8_t>(buffer << 1);
            }
            pixel(d, v);
            d += bpp;
        }
        s += bits == 8 ? info.src_skip : info.src_skip + n - (n + 7) / 8;
        d += info.dst_skip;
    }
}

// Plain or keyed copy through the translation table (1-byte: v itself when it is null).
inline void copy(const ZEPT_BlitParams &info, int bits, int bpp, bool keyed)
{
    const uint32_t key = keyed ? info.src_format->color_key : 0;
    const uint8_t *t = info.translation;
    walk(info, bits, bpp, [&](uint8_t *d, unsigned v) {
        if (keyed && uint32_t{v} == key) {
            return;
        }
        switch (bpp) {
        case 1:
            d[0] = t != nullptr ? t[v] : static_cast<uint8_t>(v);
            break;
        case 2:
            std::memcpy(d, t + 2 * v, 2);
            break;
        case 3:
            d[0] = t[4 * v];
            d[1] = t[4 * v + 1];
            d[2] = t[4 * v + 2];
            break;
        case 4:
            std::memcpy(d, t + 4 * v, 4);
            break;
        }
    });
}

// The blend step for source colour c and alpha a onto the pixel at d of format f.
inline void blend(uint8_t *d, const ZEPT_Color &c, int32_t a, const ZEPT_PixelFormat &f)
{
    const int n = f.bytes_per_pixel;
    uint32_t p = 0;
    if (n == 2) {
        uint16_t v;
        std::memcpy(&v, d, 2);
        p = v;
    } else if (n == 3) {
        p = d[0] * 65536u + d[1] * 256u + d[2];
    } else if (n == 4) {
        std::memcpy(&p, d, 4);
    }
    int32_t dr = static_cast<int32_t>(((p & f.red_mask) >> f.red_shift) << f.red_loss);
    int32_t dg = static_cast<int32_t>(((p & f.green_mask) >> f.green_shift) << f.green_loss);
    int32_t db = static_cast<int32_t>(((p & f.blue_mask) >> f.blue_shift) << f.blue_loss);
    dr = dr + (((c.r - dr) * a) >> 8);
    dg = dg + (((c.g - dg) * a) >> 8);
    db = db + (((c.b - db) * a) >> 8);
    const uint32_t out = (uint32_t(dr) >> f.red_loss) << f.red_shift |
                         (uint32_t(dg) >> f.green_loss) << f.green_shift |
                         (uint32_t(db) >> f.blue_loss) << f.blue_shift;
    if (n == 2) {
        const auto v = static_cast<uint16_t>(out);
        std::memcpy(d, &v, 2);
    } else if (n == 4) {
        std::memcpy(d, &out, 4);
    } else if (n == 3) {
        d[2 - f.red_shift / 8] = static_cast<uint8_t>(dr);
        d[2 - f.green_shift / 8] = static_cast<uint8_t>(dg);
        d[2 - f.blue_shift / 8] = static_cast<uint8_t>(db);
    }
}

// Surface-alpha blend of each source value's palette colour, keyed or not.
inline void alpha(const ZEPT_BlitParams &info, int bits, bool keyed)
{
    const int32_t a = info.src_format->surface_alpha;
    const uint32_t key = info.src_format->color_key;
    const ZEPT_Color *colors = info.src_format->palette->colors;
    walk(info, bits, info.dst_format->bytes_per_pixel, [&](uint8_t *d, unsigned v) {
        if (!(keyed && uint32_t{v} == key)) {
            blend(d, colors[v], a, *info.dst_format);
        }
    });
}

} // namespace reference

#endif
