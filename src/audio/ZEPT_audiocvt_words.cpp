// The filter loops four or eight bytes at a time in plain 32-bit words, for processors
// without a vector unit (every PowerPC runs them well): one load, a few rotate-and-mask
// steps and one store cover what the plain form does with a load and a store per byte.
// They are portable, and the host runs them in the tests too.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "audio/ZEPT_filterloops_c.h"

namespace zept_audio {
namespace {

// Words are read and written with their bytes in memory order from the most significant
// on, so that one shift-and-mask expression serves every host; on PowerPC these are plain
// loads and stores and the expressions become rotate-and-mask instructions.
uint32_t load32(const uint8_t *p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return std::endian::native == std::endian::big ? w : __builtin_bswap32(w);
}

void store32(uint8_t *p, uint32_t w)
{
    w = std::endian::native == std::endian::big ? w : __builtin_bswap32(w);
    std::memcpy(p, &w, 4);
}

// Kernel K with word-wide blocks, where it has them. Each block covers two words of the
// results.
template <typename K>
struct Words : K {
};

// Both halves turned around: a byte-reversed word rotated by half its width.
template <>
struct Words<SwapPairs> : SwapPairs {
    static constexpr int32_t block = 4;
    void many(int32_t i) const
    {
#pragma GCC unroll 2
        for (int k = 0; k < 2; ++k) {
            uint8_t *p = b + 2 * i + 4 * k;
            store32(p, std::rotl(__builtin_bswap32(load32(p)), 16));
        }
    }
};

template <int size, int at>
struct Words<FlipTop<size, at>> : FlipTop<size, at> {
    using FlipTop<size, at>::b;
    static constexpr int32_t block = 8 / size;
    static constexpr uint32_t mask =
        size == 1 ? 0x80808080u : (at == 0 ? 0x80008000u : 0x00800080u);
    void many(int32_t i) const
    {
        uint8_t *p = b + size * i;
        store32(p, load32(p) ^ mask);
        store32(p + 4, load32(p + 4) ^ mask);
    }
};

// The bits of x under mask put into r: one rotate-and-insert on PowerPC.
constexpr uint32_t insert(uint32_t r, uint32_t x, uint32_t mask)
{
    return (r & ~mask) | (x & mask);
}

// Bytes `at` and at + 2 of w0 and then of w1. Each insert also brings bits that the next
// one overwrites.
template <int at>
uint32_t every_second(uint32_t w0, uint32_t w1)
{
    const uint32_t r = (w0 << (8 * at)) & 0xFF000000;
    return insert(
        insert(insert(r, w0 << (8 + 8 * at), 0x00FFFFFF), w1 >> (16 - 8 * at), 0x0000FFFF),
        w1 >> (8 - 8 * at), 0x000000FF);
}

template <int at>
struct Words<KeepByte<at>> : KeepByte<at> {
    using KeepByte<at>::b;
    static constexpr int32_t block = 8;
    void many(int32_t i) const
    {
#pragma GCC unroll 2
        for (int k = 0; k < 2; ++k) {
            store32(b + i + 4 * k,
                    every_second<at>(load32(b + 2 * i + 8 * k), load32(b + 2 * i + 8 * k + 4)));
        }
    }
};

template <>
struct Words<KeepFirstOfTwo16> : KeepFirstOfTwo16 {
    static constexpr int32_t block = 4;
    void many(int32_t i) const
    {
#pragma GCC unroll 2
        for (int k = 0; k < 2; ++k) {
            const uint8_t *p = b + 4 * i + 8 * k;
            store32(b + 2 * i + 4 * k, (load32(p) & 0xFFFF0000) | (load32(p + 4) >> 16));
        }
    }
};

template <bool msb_first>
struct Words<Widen<msb_first>> : Widen<msb_first> {
    using Widen<msb_first>::b;
    static constexpr int32_t block = 4;
    void many(int32_t i) const
    {
        const uint32_t w = load32(b + i);
        if constexpr (msb_first) {
            store32(b + 2 * i + 4, ((w << 16) & 0xFF000000) | ((w << 8) & 0x0000FF00));
            store32(b + 2 * i, (w & 0xFF000000) | ((w >> 8) & 0x0000FF00));
        } else {
            store32(b + 2 * i + 4, ((w << 8) & 0x00FF0000) | (w & 0x000000FF));
            store32(b + 2 * i, ((w >> 8) & 0x00FF0000) | ((w >> 16) & 0x000000FF));
        }
    }
};

template <>
struct Words<Twice<1>> : Twice<1> {
    static constexpr int32_t block = 4;
    void many(int32_t i) const
    {
        const uint32_t w = load32(b + i);
        store32(b + 2 * i + 4,
                (std::rotl(w, 16) & 0xFF000000) | (std::rotl(w, 8) & 0x00FFFF00) | (w & 0xFF));
        store32(b + 2 * i,
                (w & 0xFF000000) | (std::rotr(w, 8) & 0x00FFFF00) | (std::rotl(w, 16) & 0xFF));
    }
};

template <>
struct Words<Twice<2>> : Twice<2> {
    static constexpr int32_t block = 2;
    void many(int32_t i) const
    {
        const uint32_t w = load32(b + 2 * i);
        store32(b + 4 * i + 4, (w << 16) | (w & 0xFFFF));
        store32(b + 4 * i, (w & 0xFFFF0000) | (w >> 16));
    }
};

// Two pair sums in the 16-bit lanes of a word, each at most 0x1FE, limited to 0xFF by
// setting all low bits of a lane that carried into bit 8; the low bytes of the lanes are
// bytes 1 and 3.
template <>
struct Words<SumPairs8<false>> : SumPairs8<false> {
    static constexpr int32_t block = 4;
    static uint32_t sums(uint32_t w)
    {
        const uint32_t s = (w & 0x00FF00FF) + ((w >> 8) & 0x00FF00FF);
        return s | (((s >> 8) & 0x00010001) * 0xFF);
    }
    void many(int32_t i) const
    {
        store32(b + i, every_second<1>(sums(load32(b + 2 * i)), sums(load32(b + 2 * i + 4))));
    }
};

// Signed bytes with their top bits flipped add up to their sum plus 256 (0 .. 510), which
// a table limits: fewer steps than limiting the lanes of a word, and one lookup per sum.
constexpr std::array<uint8_t, 511> limited_s8 = [] {
    std::array<uint8_t, 511> table{};
    for (int t = 0; t < 511; ++t) {
        table[t] = static_cast<uint8_t>(std::clamp(t - 256, -128, 127));
    }
    return table;
}();

template <>
struct Words<SumPairs8<true>> : SumPairs8<true> {
    static constexpr int32_t block = 4;
    static uint32_t sums(uint32_t w)
    {
        const uint32_t x = w ^ 0x80808080;
        return static_cast<uint32_t>(limited_s8[(x >> 24) + ((x >> 16) & 0xFF)]) << 8 |
               limited_s8[((x >> 8) & 0xFF) + (x & 0xFF)];
    }
    void many(int32_t i) const
    {
        store32(b + i, sums(load32(b + 2 * i)) << 16 | sums(load32(b + 2 * i + 4)));
    }
};

// The two 16-bit samples of a pair as the halves of one word, the first in the high half
// (a byte-reversed load for least significant bytes first); the two sums of a block go out
// as one word the same way.
template <bool is_signed, bool msb_first>
struct Words<SumPairs16<is_signed, msb_first>> : SumPairs16<is_signed, msb_first> {
    using SumPairs16<is_signed, msb_first>::b;
    static constexpr int32_t block = 2;
    static uint32_t pair(const uint8_t *p)
    {
        return msb_first ? load32(p) : __builtin_bswap32(load32(p));
    }
    // A signed sum within the limits equals its own low half sign-extended.
    static uint32_t sum(uint32_t w)
    {
        if constexpr (is_signed) {
            const int32_t t = (static_cast<int32_t>(w) >> 16) + static_cast<int16_t>(w);
            if (t != static_cast<int16_t>(t)) [[unlikely]] {
                return t < 0 ? 0x8000 : 0x7FFF;
            }
            return static_cast<uint32_t>(t) & 0xFFFF;
        } else {
            const uint32_t t = (w >> 16) + (w & 0xFFFF);
            return t > 0xFFFF ? 0xFFFF : t;
        }
    }
    void many(int32_t i) const
    {
        const uint32_t first = sum(pair(b + 4 * i)), second = sum(pair(b + 4 * i + 4));
        store32(b + 2 * i,
                msb_first ? (first << 16) | second : __builtin_bswap32((second << 16) | first));
    }
};

} // namespace

const Loops word_loops = loops_of<Words>();

} // namespace zept_audio
