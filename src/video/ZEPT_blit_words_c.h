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

// Count 3-byte pixel values, each in the first three bytes in memory of a 32-bit word as
// loaded from memory, packed into the 3 * Count / sizeof(Word) words that hold them in memory.
template <class Word, int Count>
constexpr void pack_3byte(const uint32_t *e, Word *words)
{
    constexpr int bits = 8 * sizeof(Word);
    for (int w = 0; w < 3 * Count / static_cast<int>(sizeof(Word)); ++w) {
        Word word = 0;
        for (int k = 0; k < Count; ++k) {
            // Bits between the low end of word w and the low end of pixel k, either way.
            const int shift = std::endian::native == std::endian::big
                                  ? bits * (w + 1) - 24 * (k + 1)
                                  : 24 * k - bits * w;
            const Word pixel =
                std::endian::native == std::endian::big ? e[k] >> 8 : e[k] & 0xFFFFFF;
            if (shift >= 0 && shift < bits) {
                word |= pixel << shift;
            } else if (shift < 0 && shift > -24) {
                word |= pixel >> -shift;
            }
        }
        words[w] = word;
    }
}

// Pixels of a run that copy_words did from its start: eight per step onto 2 and 4 bytes,
// four onto 3. A keyed step onto 3 bytes that meets the key stores its pixels one by one.
template <int Bpp, bool Keyed>
inline int32_t copy_words(uint8_t *d, const uint8_t *values, int32_t n, const uint8_t *table,
                          [[maybe_unused]] uint32_t key)
{
    int32_t i = 0;
    if constexpr (Bpp == 2 || Bpp == 4) {
        for (; i + 8 <= n; i += 8) {
            uint32_t words[2];
            std::memcpy(words, values + i, 8);
            for (int k = 0; k < 8; ++k) {
                const unsigned v = value_in(words[k / 4], k % 4);
                if (!Keyed || v != key) {
                    std::memcpy(d + Bpp * (i + k), table + Bpp * v, Bpp);
                }
            }
        }
    } else if constexpr (Bpp == 3) {
        for (; i + 4 <= n; i += 4) {
            uint32_t word;
            std::memcpy(&word, values + i, 4);
            uint32_t e[4];
            for (int k = 0; k < 4; ++k) {
                std::memcpy(&e[k], table + 4 * value_in(word, k), 4);
            }
            uint8_t *at = d + 3 * i;
            if (Keyed && (value_in(word, 0) == key || value_in(word, 1) == key ||
                          value_in(word, 2) == key || value_in(word, 3) == key)) {
                for (int k = 0; k < 4; ++k) {
                    if (value_in(word, k) != key) {
                        std::memcpy(at + 3 * k, &e[k], 3);
                    }
                }
                continue;
            }
            uint32_t out[3];
            pack_3byte<uint32_t, 4>(e, out);
            // Word by word: one copy of the three would read them back across their stores.
            for (int w = 0; w < 3; ++w) {
                std::memcpy(at + 4 * w, &out[w], 4);
            }
        }
    }
    return i;
}

} // namespace zept_blit

#endif
