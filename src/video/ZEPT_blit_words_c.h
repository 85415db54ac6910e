// The loops in general registers, several pixels or channels per step. Copies read the source
// a word at a time and take each index out of it with one rotate-and-mask, and pack 3-byte
// pixels into whole words before they store them; blends onto 16-bit pixels work on fields at
// places known to the compiler, two channels per multiplication. Portable; the form every
// processor without a vector form runs, PowerPC foremost.
#ifndef ZEPT_BLIT_WORDS_C_H
#define ZEPT_BLIT_WORDS_C_H

#include <bit>
#include <cstdint>
#include <cstring>

#include "video/ZEPT_blit.h"
#include "video/ZEPT_blitform_c.h"

namespace zept_blit {

// Value k (0 to 3) of four source values loaded as one word, the first pixel's first.
inline unsigned value_in(uint32_t word, int k)
{
    const int shift = std::endian::native == std::endian::big ? 24 - 8 * k : 8 * k;
    return word >> shift & 0xFF;
}

// Whether one of the four bytes of word is key (below 256): a byte of word ^ key is 0 exactly
// where its subtraction of 1 borrows into a top bit that the byte did not have.
inline bool has_byte(uint32_t word, uint32_t key)
{
    const uint32_t x = word ^ key * 0x01010101;
    return ((x - 0x01010101) & ~x & 0x80808080) != 0;
}

// (rotl(from, Shift) & Mask) | (into & ~Mask): one rotate-and-insert on PowerPC, which the
// compiler does not find by itself.
template <int Shift, uint32_t Mask>
inline uint32_t insert_rotated(uint32_t into, uint32_t from)
{
#if defined(__powerpc__)
    asm("rlwimi %0,%1,%2,%3,%4"
        : "+r"(into)
        : "r"(from), "n"(Shift), "n"(std::countl_zero(Mask)), "n"(31 - std::countr_zero(Mask)));
    return into;
#else
    return (std::rotl(from, Shift) & Mask) | (into & ~Mask);
#endif
}

// Four 3-byte pixels as the three words that hold them in memory, each pixel in the first
// three bytes in memory of the word e_k loaded from its translation entry.
inline void store_four_3byte(uint8_t *at, uint32_t e0, uint32_t e1, uint32_t e2, uint32_t e3)
{
    // Each word is one pixel's bytes with another's rotated in.
    uint32_t w0, w1, w2;
    if constexpr (std::endian::native == std::endian::big) {
        w0 = insert_rotated<8, 0x000000FF>(e0, e1);
        w1 = insert_rotated<16, 0x0000FFFF>(std::rotl(e1, 8), e2);
        w2 = insert_rotated<16, 0xFF000000>(std::rotl(e3, 24), e2);
    } else {
        w0 = insert_rotated<24, 0xFF000000>(e0, e1);
        w1 = insert_rotated<16, 0xFFFF0000>(std::rotl(e1, 24), e2);
        w2 = insert_rotated<16, 0x000000FF>(std::rotl(e3, 8), e2);
    }
    std::memcpy(at, &w0, 4);
    std::memcpy(at + 4, &w1, 4);
    std::memcpy(at + 8, &w2, 4);
}

// Pixels of a run that copy_words did from its start, sixteen per step. Keyed steps onto 3
// bytes store the four pixels of a word one by one when the key is among them.
template <int Bpp, bool Keyed>
inline int32_t copy_words(uint8_t *d, const uint8_t *values, int32_t n, const uint8_t *table,
                          [[maybe_unused]] uint32_t key)
{
    int32_t i = 0;
    if constexpr (Bpp != 3) {
        for (; i + 16 <= n; i += 16) {
            // Four separate words: an array would go through memory.
            uint32_t w0, w1, w2, w3;
            std::memcpy(&w0, values + i, 4);
            std::memcpy(&w1, values + i + 4, 4);
            std::memcpy(&w2, values + i + 8, 4);
            std::memcpy(&w3, values + i + 12, 4);
#pragma GCC unroll 16
            for (int k = 0; k < 16; ++k) {
                const uint32_t word = k < 4 ? w0 : k < 8 ? w1 : k < 12 ? w2 : w3;
                // The key compared with the entry's offset, which the load needs anyway.
                const unsigned offset = Bpp * value_in(word, k % 4);
                if (!Keyed || offset != Bpp * key) {
                    std::memcpy(d + Bpp * (i + k), table + offset, Bpp);
                }
            }
        }
    } else if constexpr (Bpp == 3) {
        for (; i + 16 <= n; i += 16) {
            uint32_t w0, w1, w2, w3;
            std::memcpy(&w0, values + i, 4);
            std::memcpy(&w1, values + i + 4, 4);
            std::memcpy(&w2, values + i + 8, 4);
            std::memcpy(&w3, values + i + 12, 4);
#pragma GCC unroll 4
            for (int h = 0; h < 4; ++h) {
                const uint32_t word = h == 0 ? w0 : h == 1 ? w1 : h == 2 ? w2 : w3;
                uint32_t e[4];
#pragma GCC unroll 4
                for (int k = 0; k < 4; ++k) {
                    std::memcpy(&e[k], table + 4 * value_in(word, k), 4);
                }
                uint8_t *at = d + 3 * (i + 4 * h);
                if (Keyed && has_byte(word, key)) {
#pragma GCC unroll 4
                    for (int k = 0; k < 4; ++k) {
                        if (value_in(word, k) != key) {
                            std::memcpy(at + 3 * k, &e[k], 3);
                        }
                    }
                } else {
                    store_four_3byte(at, e[0], e[1], e[2], e[3]);
                }
            }
        }
    }
    return i;
}

// 2-byte formats with fields of HighBits, MidBits and LowBits bits from the top of the
// used bits down to bit 0 (5-6-5, 5-5-5), in any order of red, green and blue. The high and
// low fields blend as 8-bit values in the two 16-bit halves of one word, which stay apart since
// each sum is below 65536.
template <int HighBits, int MidBits, int LowBits, int Indices = 0>
class FieldBlend {
  public:
    static constexpr int bytes_per_pixel = 2;

    static bool fits(const ZEPT_PixelFormat &dst)
    {
        return dst.bytes_per_pixel == 2 && places(dst)[0] >= 0;
    }

    FieldBlend(const BlendSource<Indices> &source, const ZEPT_PixelFormat &dst)
        : keep_(256 - source.alpha)
    {
        const std::array<int, 3> place = places(dst);
        for (int v = 0; v < Indices; ++v) {
            const ZEPT_Color &color = source.colors[v];
            const uint32_t channel[3] = {color.r, color.g, color.b};
            uint32_t by_place[3] = {};
            for (int c = 0; c < 3; ++c) {
                by_place[place[c]] = channel[c] * source.alpha;
            }
            terms_[v] = {by_place[2] << 16 | by_place[0], by_place[1]};
        }
    }

    template <bool Keyed>
    int32_t blend_run(BlitForm, uint8_t *, const uint8_t *, int32_t, uint32_t) const
    {
        return 0;
    }

    void operator()(uint8_t *d, unsigned v) const
    {
        const uint32_t p = load_pixel<2>(d);
        uint32_t outer = (p & high_mask) << (24 - HighBits - high_shift) | (p & low_mask)
                                                                               << (8 - LowBits);
        uint32_t middle = (p & mid_mask) >> mid_shift << (8 - MidBits);
        outer = outer * keep_ + terms_[v].outer;
        middle = middle * keep_ + terms_[v].middle;
        store_pixel<2>(d, (outer >> (32 - HighBits)) << high_shift |
                              (outer >> (16 - LowBits) & low_mask) |
                              (middle >> (16 - MidBits)) << mid_shift);
    }

  private:
    static constexpr int mid_shift = LowBits;
    static constexpr int high_shift = LowBits + MidBits;
    static constexpr uint32_t low_mask = (1u << LowBits) - 1;
    static constexpr uint32_t mid_mask = ((1u << MidBits) - 1) << mid_shift;
    static constexpr uint32_t high_mask = ((1u << HighBits) - 1) << high_shift;

    // The place of red, green and blue (0 low, 1 middle, 2 high), or -1 for each when the
    // format is not of this layout.
    static std::array<int, 3> places(const ZEPT_PixelFormat &dst)
    {
        const uint32_t masks[3] = {dst.red_mask, dst.green_mask, dst.blue_mask};
        const uint8_t shifts[3] = {dst.red_shift, dst.green_shift, dst.blue_shift};
        const uint8_t losses[3] = {dst.red_loss, dst.green_loss, dst.blue_loss};
        const uint32_t place_masks[3] = {low_mask, mid_mask, high_mask};
        const int place_shifts[3] = {0, mid_shift, high_shift};
        const int place_bits[3] = {LowBits, MidBits, HighBits};
        std::array<int, 3> place = {-1, -1, -1};
        bool taken[3] = {};
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) {
                if (!taken[k] && masks[c] == place_masks[k] && shifts[c] == place_shifts[k] &&
                    losses[c] == 8 - place_bits[k]) {
                    place[c] = k;
                    taken[k] = true;
                    break;
                }
            }
            if (place[c] < 0) {
                return {-1, -1, -1};
            }
        }
        return place;
    }

    struct Term {
        uint32_t outer;
        uint32_t middle;
    };
    uint32_t keep_;
    std::array<Term, Indices> terms_;
};

} // namespace zept_blit

#endif
