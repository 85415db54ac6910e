// The blit records that the video core, the blit driver and the blit loops share, and the
// pieces both loop modules are built from: translation-entry stores, the blend step and
// the loop selection.
#ifndef ZEPT_BLIT_H
#define ZEPT_BLIT_H

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Entry v as 1-byte loops use it when the translation table is null.
inline constexpr std::array<uint8_t, 256> identity_table = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned v = 0; v < table.size(); ++v) {
        table[v] = static_cast<uint8_t>(v);
    }
    return table;
}();

// Bytes of one translation entry for a destination of Bpp bytes per pixel.
template <int Bpp>
inline constexpr int entry_size = Bpp == 3 ? 4 : Bpp;

// A 2-, 3- or 4-byte pixel value; 3-byte pixels are most significant byte first.
template <int Bpp>
inline uint32_t load_pixel(const uint8_t *d)
{
    if constexpr (Bpp == 2) {
        uint16_t p;
        std::memcpy(&p, d, 2);
        return p;
    } else if constexpr (Bpp == 3) {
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
        d[0] = static_cast<uint8_t>(p >> 16);
        d[1] = static_cast<uint8_t>(p >> 8);
        d[2] = static_cast<uint8_t>(p);
    } else {
        std::memcpy(d, &p, 4);
    }
}

// Both source depths are walked by a Rows type: Rows::rows<Bpp>(info, row) calls
// row(d, values, n) for runs of n pixels of a row, left to right, where values holds one
// source value per pixel and d is the destination of the run's first pixel.

// Generic vectors, which the compiler maps onto what the target has (SSE2 on x86-64,
// plain registers on a PowerPC without AltiVec).
typedef uint32_t zept_u32x4 __attribute__((vector_size(16)));
typedef uint16_t zept_u16x8 __attribute__((vector_size(16)));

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

// The 4-byte entries of four source values.
inline void load_quad(const uint8_t *table, const uint8_t *values, zept_u32x4 &quad)
{
#if defined(__SSE2__)
    // Straight into vector lanes: built from scalars, some would pass through general registers.
    __m128i e[4];
    for (int k = 0; k < 4; ++k) {
        e[k] = _mm_loadu_si32(table + 4 * std::size_t{values[k]});
    }
    quad = reinterpret_cast<zept_u32x4>(
        _mm_unpacklo_epi64(_mm_unpacklo_epi32(e[0], e[1]), _mm_unpacklo_epi32(e[2], e[3])));
#else
    uint32_t e[4];
    for (int k = 0; k < 4; ++k) {
        std::memcpy(&e[k], table + 4 * std::size_t{values[k]}, 4);
    }
    quad = zept_u32x4{e[0], e[1], e[2], e[3]};
#endif
}

// Eight source values taken from one 8-byte load, the first pixel's first.
inline void load_octet(const uint8_t *values, unsigned (&v)[8])
{
    uint64_t w;
    std::memcpy(&w, values, 8);
    for (int k = 0; k < 8; ++k) {
        const int shift = std::endian::native == std::endian::big ? 56 - 8 * k : 8 * k;
        v[k] = static_cast<unsigned>(w >> shift) & 0xFF;
    }
}

#if defined(__SSE2__)
// The wide keyed copies and blends of x86-64 select, lane by lane, between the new pixel
// and the one read from the destination, which a keyed lane gets back unchanged; on other
// machines keyed pixels are skipped one by one and the destination is never read.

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
#endif

// Pixels of a run that copy_wide did: 8 per step, or 4 for plain copies onto 3 bytes.
template <int Bpp, bool Keyed>
inline int32_t copy_wide(uint8_t *d, const uint8_t *values, int32_t n, const uint8_t *table,
                         [[maybe_unused]] uint32_t key)
{
    int32_t i = 0;
#if !defined(__SSE2__)
    if constexpr (Keyed) {
        return i;
    }
#endif
    if constexpr (Bpp == 4) {
        for (; i + 8 <= n; i += 8) {
            zept_u32x4 quads[2];
            for (int q = 0; q < 2; ++q) {
                load_quad(table, values + i + 4 * q, quads[q]);
            }
#if defined(__SSE2__)
            if constexpr (Keyed) {
                __m128i keep = keyed_bytes<8>(values + i, key);
                keep = _mm_unpacklo_epi8(keep, keep);
                const __m128i lanes[2] = {_mm_unpacklo_epi16(keep, keep),
                                          _mm_unpackhi_epi16(keep, keep)};
                for (int q = 0; q < 2; ++q) {
                    quads[q] = reinterpret_cast<zept_u32x4>(keep_where(
                        reinterpret_cast<__m128i>(quads[q]), lanes[q], d + 4 * i + 16 * q));
                }
            }
#endif
            for (int q = 0; q < 2; ++q) {
                std::memcpy(d + 4 * i + 16 * q, &quads[q], 16);
            }
        }
    } else if constexpr (Bpp == 2) {
        for (; i + 8 <= n; i += 8) {
            unsigned v[8];
            uint16_t e[8];
            load_octet(values + i, v);
            for (int k = 0; k < 8; ++k) {
                std::memcpy(&e[k], table + 2 * v[k], 2);
            }
            zept_u16x8 oct = {e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7]};
#if defined(__SSE2__)
            if constexpr (Keyed) {
                const __m128i keep = keyed_bytes<8>(values + i, key);
                oct = reinterpret_cast<zept_u16x8>(keep_where(
                    reinterpret_cast<__m128i>(oct), _mm_unpacklo_epi8(keep, keep), d + 2 * i));
            }
#endif
            std::memcpy(d + 2 * i, &oct, 16);
        }
    } else if constexpr (Bpp == 3) {
        // Three words hold as many pixels as a word has bytes: plain steps pack four pixels
        // into 32-bit words, keyed ones eight into 64-bit words, which go on to the vector
        // registers that select.
        using Word = std::conditional_t<Keyed, uint64_t, uint32_t>;
        constexpr int step = sizeof(Word);
        for (; i + step <= n; i += step) {
            uint32_t e[step];
            for (int k = 0; k < step; ++k) {
                std::memcpy(&e[k], table + 4 * std::size_t{values[i + k]}, 4);
            }
            Word words[3];
            pack_3byte<Word, step>(e, words);
            uint8_t *at = d + 3 * i;
            if constexpr (Keyed) {
#if defined(__SSE2__)
                const auto &keep =
                    keep_3byte[_mm_movemask_epi8(keyed_bytes<8>(values + i, key)) & 0xFF];
                const __m128i head =
                    _mm_set_epi64x(static_cast<int64_t>(words[1]), static_cast<int64_t>(words[0]));
                _mm_storeu_si128(
                    reinterpret_cast<__m128i *>(at),
                    keep_where(head, _mm_load_si128(reinterpret_cast<const __m128i *>(&keep[0])),
                               at));
                const __m128i tail = _mm_set_epi64x(0, static_cast<int64_t>(words[2]));
                _mm_storel_epi64(
                    reinterpret_cast<__m128i *>(at + 16),
                    keep_old(tail, _mm_load_si128(reinterpret_cast<const __m128i *>(&keep[2])),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at + 16))));
#endif
            } else {
                // Word by word: one copy of the three would read them back across their stores.
                for (int w = 0; w < 3; ++w) {
                    std::memcpy(at + step * w, &words[w], step);
                }
            }
        }
    }
    return i;
}

// A plain or keyed run through the translation table. Entries for 3-byte pixels are
// loaded whole; their fourth bytes drop out.
template <int Bpp, bool Keyed>
inline void copy_row(uint8_t *d, const uint8_t *values, int32_t n, const uint8_t *table,
                     uint32_t key)
{
    for (int32_t i = copy_wide<Bpp, Keyed>(d, values, n, table, key); i < n; ++i) {
        if (!Keyed || values[i] != key) {
            std::memcpy(d + Bpp * i, table + entry_size<Bpp> * values[i], Bpp);
        }
    }
}

// The plain and keyed copy loops of a source depth. 1-byte loops take a null table as the
// identity; wider ones, which need one, write nothing without it. A key that no source
// value can equal leaves nothing to skip.
template <class Rows, int Bpp, bool Keyed>
void copy_blit(ZEPT_BlitParams *info)
{
    const uint8_t *table = info->translation;
    if (table == nullptr) {
        if constexpr (Bpp != 1) {
            return;
        }
        table = identity_table.data();
    }
    if (Keyed && info->src_format == nullptr) {
        return;
    }
    const uint32_t key = Keyed ? info->src_format->color_key : 0;
    if (Keyed && key >= Rows::indices) {
        copy_blit<Rows, Bpp, false>(info);
        return;
    }
    Rows::template rows<Bpp>(info, [&](uint8_t *d, const uint8_t *values, int32_t n) {
        copy_row<Bpp, Keyed>(d, values, n, table, key);
    });
}

// The blend step moves each channel d toward the source channel s by the surface alpha A:
// d + (((s - d) * A) >> 8) with an arithmetic shift. That equals (d * (256 - A) + s * A) >> 8,
// since the sum d * 256 + (s - d) * A is never negative; for 8-bit channels it stays below
// 65536, so two byte channels blend at once in the 16-bit lanes of a 32-bit word.

// Palette entries a blend may use: those below color_count, others black.
template <int Indices>
struct BlendSource {
    std::array<ZEPT_Color, Indices> colors{};
    uint32_t alpha;

    explicit BlendSource(const ZEPT_PixelFormat &src) : alpha(src.surface_alpha)
    {
        const ZEPT_Palette *palette = src.palette;
        const int32_t count =
            palette != nullptr && palette->colors != nullptr ? palette->color_count : 0;
        for (int32_t v = 0; v < count && v < Indices; ++v) {
            colors[v] = palette->colors[v];
        }
    }
};

// Any 2-, 3- or 4-byte format, channel by channel through its masks, shifts and losses.
template <int Bpp, int Indices>
class ChannelBlend {
  public:
    static constexpr int bytes_per_pixel = Bpp;

    ChannelBlend(const BlendSource<Indices> &source, const ZEPT_PixelFormat &dst)
        : keep_(256 - source.alpha)
    {
        const uint32_t masks[3] = {dst.red_mask, dst.green_mask, dst.blue_mask};
        const uint8_t shifts[3] = {dst.red_shift, dst.green_shift, dst.blue_shift};
        const uint8_t losses[3] = {dst.red_loss, dst.green_loss, dst.blue_loss};
        for (int c = 0; c < 3; ++c) {
            // A shift or loss beyond the pixel gives a channel that reads 0 and writes nothing.
            const bool usable = shifts[c] < 32 && losses[c] < 32 && (Bpp != 3 || shifts[c] < 24);
            channels_[c] = {usable ? masks[c] : 0, usable ? shifts[c] : uint8_t{0},
                            usable ? losses[c] : uint8_t{0}, usable};
        }
        for (int v = 0; v < Indices; ++v) {
            const ZEPT_Color &color = source.colors[v];
            terms_[v] = {color.r * source.alpha, color.g * source.alpha, color.b * source.alpha};
        }
    }

    // Pixels this blend does more than one at a time: none.
    template <bool Keyed>
    int32_t blend_run(uint8_t *, const uint8_t *, int32_t, uint32_t) const
    {
        return 0;
    }

    void operator()(uint8_t *d, unsigned v) const
    {
        const uint32_t p = load_pixel<Bpp>(d);
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const Channel &channel = channels_[c];
            const uint32_t old = ((p & channel.mask) >> channel.shift) << channel.loss;
            const uint32_t blended = (old * keep_ + terms_[v][c]) >> 8;
            if constexpr (Bpp == 3) {
                if (channel.written) {
                    d[2 - channel.shift / 8] = static_cast<uint8_t>(blended);
                }
            } else if (channel.written) {
                out |= (blended >> channel.loss) << channel.shift;
            }
        }
        if constexpr (Bpp != 3) {
            store_pixel<Bpp>(d, out);
        }
    }

  private:
    struct Channel {
        uint32_t mask;
        uint8_t shift;
        uint8_t loss;
        bool written;
    };
    uint32_t keep_;
    Channel channels_[3];
    std::array<std::array<uint32_t, 3>, Indices> terms_;
};

// 3- and 4-byte formats whose channels are three distinct whole bytes: two channels per
// multiplication, and bits outside the channels cleared by one mask.
template <int Bpp, int Indices>
class ByteBlend {
  public:
    static constexpr int bytes_per_pixel = Bpp;

    static bool fits(const ZEPT_PixelFormat &dst)
    {
        const uint8_t shifts[3] = {dst.red_shift, dst.green_shift, dst.blue_shift};
        const uint32_t masks[3] = {dst.red_mask, dst.green_mask, dst.blue_mask};
        const uint8_t losses[3] = {dst.red_loss, dst.green_loss, dst.blue_loss};
        for (int c = 0; c < 3; ++c) {
            if (shifts[c] % 8 != 0 || shifts[c] >= 8 * Bpp || losses[c] != 0 ||
                masks[c] != uint32_t{0xFF} << shifts[c]) {
                return false;
            }
        }
        return shifts[0] != shifts[1] && shifts[1] != shifts[2] && shifts[0] != shifts[2];
    }

    ByteBlend(const BlendSource<Indices> &source, const ZEPT_PixelFormat &dst)
        : keep_(256 - source.alpha), mask_(dst.red_mask | dst.green_mask | dst.blue_mask)
    {
        const uint8_t shifts[3] = {dst.red_shift, dst.green_shift, dst.blue_shift};
        for (int v = 0; v < Indices; ++v) {
            const ZEPT_Color &color = source.colors[v];
            const uint32_t channel[3] = {color.r, color.g, color.b};
            Term term{0, 0};
            for (int c = 0; c < 3; ++c) {
                // Bytes 0 and 2 blend in the even lanes, bytes 1 and 3 in the odd ones.
                uint32_t &lanes = shifts[c] % 16 == 0 ? term.even : term.odd;
                lanes += channel[c] * source.alpha << (shifts[c] & 16);
            }
            terms_[v] = term;
            // The same terms by the pixel's bytes in memory, for the run below.
            for (int c = 0; c < 3; ++c) {
                const int byte = std::endian::native == std::endian::big ? Bpp - 1 - shifts[c] / 8
                                                                         : shifts[c] / 8;
                lanes_[v][byte] = static_cast<uint16_t>(channel[c] * source.alpha);
            }
        }
    }

    // Blends the first pixels of a run of 4-byte pixels four at a time, each byte in a
    // 16-bit lane, and returns how many it did (none on machines without SSE2).
    template <bool Keyed>
    int32_t blend_run([[maybe_unused]] uint8_t *d, [[maybe_unused]] const uint8_t *values,
                      [[maybe_unused]] int32_t n, [[maybe_unused]] uint32_t key) const
    {
        int32_t i = 0;
#if defined(__SSE2__)
        if constexpr (Bpp == 4) {
            const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(keep_));
            const __m128i mask = _mm_set1_epi32(static_cast<int32_t>(mask_));
            const __m128i zero = _mm_setzero_si128();
            for (; i + 4 <= n; i += 4) {
                const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + 4 * i));
                __m128i halves[2] = {_mm_unpacklo_epi8(old, zero), _mm_unpackhi_epi8(old, zero)};
                for (int h = 0; h < 2; ++h) {
                    const __m128i terms =
                        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(
                                               lanes_[values[i + 2 * h]].data())),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i *>(
                                               lanes_[values[i + 2 * h + 1]].data())));
                    halves[h] =
                        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(halves[h], keep), terms), 8);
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
        }
#endif
        return i;
    }

    void operator()(uint8_t *d, unsigned v) const
    {
        const uint32_t p = load_pixel<Bpp>(d);
        const Term &term = terms_[v];
        const uint32_t even = ((p & 0x00FF00FF) * keep_ + term.even) >> 8 & 0x00FF00FF;
        const uint32_t odd = (((p >> 8) & 0x00FF00FF) * keep_ + term.odd) & 0xFF00FF00;
        store_pixel<Bpp>(d, (even | odd) & mask_);
    }

  private:
    struct Term {
        uint32_t even;
        uint32_t odd;
    };
    uint32_t keep_;
    uint32_t mask_;
    std::array<Term, Indices> terms_;
    std::array<std::array<uint16_t, 4>, Indices> lanes_{};
};

// The alpha loops of a source depth, Rows walking it as for copy_blit. Destinations of other than
// 2, 3 or 4 bytes per pixel, and missing formats, are left unwritten. As for the copies, a key that
// no source value can equal leaves nothing to skip.
template <class Rows, bool Keyed>
void alpha_blit(ZEPT_BlitParams *info)
{
    if (info->src_format == nullptr || info->dst_format == nullptr) {
        return;
    }
    const uint32_t key = info->src_format->color_key;
    if (Keyed && key >= Rows::indices) {
        alpha_blit<Rows, false>(info);
        return;
    }
    const ZEPT_PixelFormat &dst = *info->dst_format;
    const BlendSource<Rows::indices> source(*info->src_format);
    auto run = [&](const auto &blend) {
        constexpr int bpp = std::remove_cvref_t<decltype(blend)>::bytes_per_pixel;
        Rows::template rows<bpp>(info, [&](uint8_t *d, const uint8_t *values, int32_t n) {
            for (int32_t i = blend.template blend_run<Keyed>(d, values, n, key); i < n; ++i) {
                if (!Keyed || values[i] != key) {
                    blend(d + bpp * i, values[i]);
                }
            }
        });
    };
    switch (dst.bytes_per_pixel) {
    case 2:
        run(ChannelBlend<2, Rows::indices>(source, dst));
        break;
    case 3:
        ByteBlend<3, Rows::indices>::fits(dst) ? run(ByteBlend<3, Rows::indices>(source, dst))
                                               : run(ChannelBlend<3, Rows::indices>(source, dst));
        break;
    case 4:
        ByteBlend<4, Rows::indices>::fits(dst) ? run(ByteBlend<4, Rows::indices>(source, dst))
                                               : run(ChannelBlend<4, Rows::indices>(source, dst));
        break;
    default:
        break;
    }
}

} // namespace zept_blit

#endif
