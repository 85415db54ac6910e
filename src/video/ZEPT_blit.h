// The blit records that the video core, the blit driver and the blit loops share, the
// choice of loop, and how pixels of each width lie in memory. The loops themselves are in
// ZEPT_blitloops_c.h.
#ifndef ZEPT_BLIT_H
#define ZEPT_BLIT_H

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "ZEPT_video.h"

extern "C" {

// The parameters of one blit call, filled by the blit driver and read by one loop.
struct ZEPT_BlitParams {
    const uint8_t *src_pixels;
    int32_t src_width;
    int32_t src_height;
    // Added to the source position after a row; for 1-bit sources as if one byte per pixel.
    int32_t src_skip;
    uint8_t *dst_pixels;
    int32_t dst_width;
    int32_t dst_height;
    int32_t dst_skip;
    void *aux;
    const ZEPT_PixelFormat *src_format;
    // Entry k is the destination pixel for source value k: 1, 2, 4 or 4 bytes (3-byte pixels
    // use the first three, in memory order) for destinations of 1, 2, 3 or 4 bytes per pixel.
    const uint8_t *translation;
    const ZEPT_PixelFormat *dst_format;
};

// Copies or blends the rectangle that the parameters describe.
typedef void (*ZEPT_BlitLoop)(ZEPT_BlitParams *info);

// The mapping of a source surface onto its current destination; the fields after
// dst_surface are the blit driver's.
struct ZEPT_SurfaceMap {
    ZEPT_Surface *dst_surface;
    uint8_t *table;
    ZEPT_BlitLoop loop;
};

// Blit kinds: the number the driver passes for a blend with colour key is 3, for both
// source depths; the 1-bit selection also answers 4.
enum : int32_t {
    ZEPT_BLIT_COPY = 0,
    ZEPT_BLIT_COLORKEY = 1,
    ZEPT_BLIT_ALPHA = 2,
    ZEPT_BLIT_ALPHA_COLORKEY = 3,
};

// The loop for an 8-bit indexed source surface, whose blit_map names the destination, and
// a kind; null when there is none (not an error).
ZEPT_BlitLoop ZEPT_CalculateBlit1(ZEPT_Surface *surface, int32_t kind);
// The same for a 1-bit bitmap source.
ZEPT_BlitLoop ZEPT_CalculateBlit0(ZEPT_Surface *surface, int32_t kind);
}

namespace zept_blit {

// The loops of one source depth, by destination slot (0: under 8 bits per pixel, else bytes).
struct LoopTables {
    std::array<ZEPT_BlitLoop, 5> plain;
    std::array<ZEPT_BlitLoop, 5> keyed;
    ZEPT_BlitLoop alpha;
    ZEPT_BlitLoop alpha_key;
};

// The selection both modules share. Missing records and depths beyond the tables give null.
inline ZEPT_BlitLoop select_loop(const LoopTables &loops, const ZEPT_Surface *surface, int32_t kind,
                                 bool alpha_key_as_4)
{
    if (surface == nullptr || surface->blit_map == nullptr ||
        surface->blit_map->dst_surface == nullptr ||
        surface->blit_map->dst_surface->format == nullptr) {
        return nullptr;
    }
    const ZEPT_PixelFormat *format = surface->blit_map->dst_surface->format;
    const unsigned slot = format->bits_per_pixel <= 7 ? 0 : format->bytes_per_pixel;
    if (slot >= loops.plain.size()) {
        return nullptr;
    }
    switch (kind) {
    case ZEPT_BLIT_COPY:
        return loops.plain[slot];
    case ZEPT_BLIT_COLORKEY:
        return loops.keyed[slot];
    case ZEPT_BLIT_ALPHA:
        return slot >= 2 ? loops.alpha : nullptr;
    case ZEPT_BLIT_ALPHA_COLORKEY:
        return slot >= 2 ? loops.alpha_key : nullptr;
    case 4:
        return alpha_key_as_4 && slot >= 2 ? loops.alpha_key : nullptr;
    default:
        return nullptr;
    }
}

// A 2-, 3- or 4-byte pixel value; 3-byte pixels are most significant byte first.
template <int Bpp>
inline uint32_t load_pixel(const uint8_t *d)
{
    if constexpr (Bpp == 2) {
        uint16_t p;
        std::memcpy(&p, d, 2);
        return p;
    } else if constexpr (Bpp == 3) {
        // Big-endian processors take the first two bytes as one halfword.
        if constexpr (std::endian::native == std::endian::big) {
            uint16_t high;
            std::memcpy(&high, d, 2);
            return uint32_t{high} << 8 | d[2];
        }
        return uint32_t{d[0]} << 16 | uint32_t{d[1]} << 8 | d[2];
    } else {
        uint32_t p;
        std::memcpy(&p, d, 4);
        return p;
    }
}

template <int Bpp>
inline void store_pixel(uint8_t *d, uint32_t p)
{
    if constexpr (Bpp == 2) {
        const auto v = static_cast<uint16_t>(p);
        std::memcpy(d, &v, 2);
    } else if constexpr (Bpp == 3) {
        if constexpr (std::endian::native == std::endian::big) {
            const auto high = static_cast<uint16_t>(p >> 8);
            std::memcpy(d, &high, 2);
        } else {
            d[0] = static_cast<uint8_t>(p >> 16);
            d[1] = static_cast<uint8_t>(p >> 8);
        }
        d[2] = static_cast<uint8_t>(p);
    } else {
        std::memcpy(d, &p, 4);
    }
}

} // namespace zept_blit

#endif
