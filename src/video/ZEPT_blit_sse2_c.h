// The copies and blends of x86-64 in SSE2 registers, eight or four pixels per step. Keyed
// steps select, lane by lane, between the new pixel and the one read from the destination,
// which a keyed lane gets back unchanged.
#ifndef ZEPT_BLIT_SSE2_C_H
#define ZEPT_BLIT_SSE2_C_H

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "video/ZEPT_blitform_c.h"

namespace zept_blit {

// The 4-byte entries of four source values, straight into vector lanes: built from
// scalars, some would pass through general registers.
inline __m128i load_quad(const uint8_t *table, const uint8_t *values)
{
    __m128i e[4];
    for (int k = 0; k < 4; ++k) {
        e[k] = _mm_loadu_si32(table + 4 * std::size_t{values[k]});
    }
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(e[0], e[1]), _mm_unpacklo_epi32(e[2], e[3]));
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

// 0xFF in byte k where source value k of count (4 or 8) equals the key, which is below 256.
template <int Count>
inline __m128i keyed_bytes(const uint8_t *values, uint32_t key)
{
    __m128i bytes;
    if constexpr (Count == 8) {
        bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(values));
    } else {
        int32_t word;
        std::memcpy(&word, values, 4);
        bytes = _mm_cvtsi32_si128(word);
    }
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(key)));
}

// The bytes of fresh where keep is clear, of old where it is set.
inline __m128i keep_old(__m128i fresh, __m128i keep, __m128i old)
{
    return _mm_xor_si128(fresh, _mm_and_si128(_mm_xor_si128(fresh, old), keep));
}

// The same with the destination's current 16 bytes at d as old.
inline __m128i keep_where(__m128i fresh, __m128i keep, const uint8_t *d)
{
    return keep_old(fresh, keep, _mm_loadu_si128(reinterpret_cast<const __m128i *>(d)));
}

// The three memory words of eight 3-byte pixels that are kept, by the pixels' key bits,
// and a clear fourth word, so that the last word loads as the low half of an aligned vector.
alignas(16) inline constexpr auto keep_3byte = [] {
    std::array<std::array<uint64_t, 4>, 256> table{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        uint32_t keep[8];
        for (unsigned k = 0; k < 8; ++k) {
            keep[k] = bits >> k & 1 ? 0xFFFFFFFF : 0;
        }
        pack_3byte<uint64_t, 8>(keep, table[bits].data());
    }
    return table;
}();

// Pixels of a run that copy_sse2 did from its start, eight per step (four for plain copies
// onto 3 bytes). Copies onto 1 byte are left to the word form.
template <int Bpp, bool Keyed>
inline int32_t copy_sse2(uint8_t *d, const uint8_t *values, int32_t n, const uint8_t *table,
                         [[maybe_unused]] uint32_t key)
{
    int32_t i = 0;
    if constexpr (Bpp == 4) {
        for (; i + 8 <= n; i += 8) {
            __m128i quads[2] = {load_quad(table, values + i), load_quad(table, values + i + 4)};
            if constexpr (Keyed) {
                __m128i keep = keyed_bytes<8>(values + i, key);
                keep = _mm_unpacklo_epi8(keep, keep);
                const __m128i lanes[2] = {_mm_unpacklo_epi16(keep, keep),
                                          _mm_unpackhi_epi16(keep, keep)};
                for (int q = 0; q < 2; ++q) {
                    quads[q] = keep_where(quads[q], lanes[q], d + 4 * i + 16 * q);
                }
            }
            for (int q = 0; q < 2; ++q) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 4 * i + 16 * q), quads[q]);
            }
        }
    } else if constexpr (Bpp == 2) {
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, values + i, 8);
            int16_t e[8];
            for (int k = 0; k < 8; ++k) {
                std::memcpy(&e[k], table + 2 * (w >> 8 * k & 0xFF), 2);
            }
            __m128i oct = _mm_set_epi16(e[7], e[6], e[5], e[4], e[3], e[2], e[1], e[0]);
            if constexpr (Keyed) {
                const __m128i keep = keyed_bytes<8>(values + i, key);
                oct = keep_where(oct, _mm_unpacklo_epi8(keep, keep), d + 2 * i);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 2 * i), oct);
        }
    } else if constexpr (Bpp == 3 && !Keyed) {
        // Four pixels packed into three words, their values from byte loads, which cost x86-64
        // no more than taking them out of a word.
        for (; i + 4 <= n; i += 4) {
            uint32_t e[4];
            for (int k = 0; k < 4; ++k) {
                std::memcpy(&e[k], table + 4 * std::size_t{values[i + k]}, 4);
            }
            uint32_t words[3];
            pack_3byte<uint32_t, 4>(e, words);
            // Word by word: one copy of the three would read them back across their stores.
            for (int w = 0; w < 3; ++w) {
                std::memcpy(d + 3 * i + 4 * w, &words[w], 4);
            }
        }
    } else if constexpr (Bpp == 3) {
        // Eight pixels in three 64-bit words, which go on to the vector registers that select.
        for (; i + 8 <= n; i += 8) {
            uint32_t e[8];
            for (int k = 0; k < 8; ++k) {
                std::memcpy(&e[k], table + 4 * std::size_t{values[i + k]}, 4);
            }
            uint64_t words[3];
            pack_3byte<uint64_t, 8>(e, words);
            uint8_t *at = d + 3 * i;
            const auto &keep =
                keep_3byte[_mm_movemask_epi8(keyed_bytes<8>(values + i, key)) & 0xFF];
            const __m128i head =
                _mm_set_epi64x(static_cast<int64_t>(words[1]), static_cast<int64_t>(words[0]));
            _mm_storeu_si128(
                reinterpret_cast<__m128i *>(at),
                keep_where(head, _mm_load_si128(reinterpret_cast<const __m128i *>(&keep[0])), at));
            const __m128i tail = _mm_set_epi64x(0, static_cast<int64_t>(words[2]));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(at + 16),
                             keep_old(tail,
                                      _mm_load_si128(reinterpret_cast<const __m128i *>(&keep[2])),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at + 16))));
        }
    }
    return i;
}

// Pixels of a run of 4-byte pixels that blend_sse2 blended from its start, four per step,
// each byte in a 16-bit lane: (old * keep + lanes of the value) >> 8, then the channel mask.
template <bool Keyed>
inline int32_t blend_sse2(uint8_t *d, const uint8_t *values, int32_t n, const BlendLanes *lanes,
                          uint32_t keep_factor, uint32_t mask_bits, [[maybe_unused]] uint32_t key)
{
    const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(keep_factor));
    const __m128i mask = _mm_set1_epi32(static_cast<int32_t>(mask_bits));
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + 4 * i));
        __m128i halves[2] = {_mm_unpacklo_epi8(old, zero), _mm_unpackhi_epi8(old, zero)};
        for (int h = 0; h < 2; ++h) {
            const __m128i terms = _mm_unpacklo_epi64(
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(lanes[values[i + 2 * h]].lane)),
                _mm_loadl_epi64(
                    reinterpret_cast<const __m128i *>(lanes[values[i + 2 * h + 1]].lane)));
            halves[h] = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(halves[h], keep), terms), 8);
        }
        __m128i out = _mm_and_si128(_mm_packus_epi16(halves[0], halves[1]), mask);
        if constexpr (Keyed) {
            __m128i keyed = keyed_bytes<4>(values + i, key);
            keyed = _mm_unpacklo_epi8(keyed, keyed);
            keyed = _mm_unpacklo_epi16(keyed, keyed);
            out = keep_old(out, keyed, old);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 4 * i), out);
    }
    return i;
}

} // namespace zept_blit

#endif
