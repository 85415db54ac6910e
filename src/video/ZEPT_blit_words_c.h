// The copies of 8-bit indices in general registers, several pixels per step: the source read
// a word at a time and each index taken out of it with one rotate-and-mask, 3-byte pixels
// packed into whole words before they are stored. Portable; the form every processor
// without a vector form runs, PowerPC foremost.
#ifndef ZEPT_BLIT_WORDS_C_H
#define ZEPT_BLIT_WORDS_C_H

#include <bit>
#include <cstdint>
#include <cstring>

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

// Pixels of a run that copy_words did from its start: sixteen per step,
// onto 3 bytes whose keyed steps store the four pixels of a word one by one when the key is
// among them.
template <int Bpp, bool Keyed>
inline int32_t copy_words(uint8_t *d, const uint8_t *values, int32_t n, const uint8_t *table,
                          [[maybe_unused]] uint32_t key)
{
    int32_t i = 0;
    if constexpr (Bpp == 2 || Bpp == 4) {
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

} // namespace zept_blit

#endif
