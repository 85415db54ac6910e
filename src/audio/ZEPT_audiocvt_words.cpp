// The filter loops four or eight bytes at a time in plain 32-bit words, for processors
// without a vector unit (every PowerPC runs them well): one load, a few rotate-and-mask
// steps and one store cover what the plain form does with a load and a store per byte.
// They are portable, and the host runs them in the tests too.
#include <bit>
#include <cstring>

#include "audio/ZEPT_filterloops_c.h"

namespace zept_audio {
namespace {

constexpr bool big_endian = std::endian::native == std::endian::big;

uint32_t load32(const uint8_t *p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

void store32(uint8_t *p, uint32_t w)
{
    std::memcpy(p, &w, 4);
}

// The word whose bytes in memory are the low bytes of b0 .. b3, in that order.
constexpr uint32_t bytes32(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3)
{
    return big_endian ? (b0 << 24) | (b1 << 16) | (b2 << 8) | b3
                      : (b3 << 24) | (b2 << 16) | (b1 << 8) | b0;
}

// Byte k (in memory order) of a word.
template <int k>
constexpr uint32_t byte_of(uint32_t w)
{
    return (w >> (big_endian ? 24 - 8 * k : 8 * k)) & 0xFF;
}

// Halfword k (in memory order) of a word, and the word of two halfwords.
template <int k>
constexpr uint32_t half_of(uint32_t w)
{
    return (w >> (big_endian ? 16 - 16 * k : 16 * k)) & 0xFFFF;
}

constexpr uint32_t halves32(uint32_t h0, uint32_t h1)
{
    return big_endian ? (h0 << 16) | h1 : (h1 << 16) | h0;
}

// Kernel K with word-wide blocks, where it has them.
template <typename K>
struct Words : K {
};

// Both halves turned around: a byte-reversed word rotated by half its width.
template <>
struct Words<SwapPairs> : SwapPairs {
    static constexpr int32_t block = 4;
    void many(int32_t i) const
    {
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
        size == 1 ? 0x80808080u : (at == 0 ? bytes32(0x80, 0, 0x80, 0) : bytes32(0, 0x80, 0, 0x80));
    void many(int32_t i) const
    {
        uint8_t *p = b + size * i;
        store32(p, load32(p) ^ mask);
        store32(p + 4, load32(p + 4) ^ mask);
    }
};

template <int at>
struct Words<KeepByte<at>> : KeepByte<at> {
    using KeepByte<at>::b;
    static constexpr int32_t block = 4;
    void many(int32_t i) const
    {
        const uint32_t w0 = load32(b + 2 * i), w1 = load32(b + 2 * i + 4);
        store32(b + i, bytes32(byte_of<at>(w0), byte_of<at + 2>(w0), byte_of<at>(w1),
                               byte_of<at + 2>(w1)));
    }
};

template <>
struct Words<KeepFirstOfTwo16> : KeepFirstOfTwo16 {
    static constexpr int32_t block = 2;
    void many(int32_t i) const
    {
        store32(b + 2 * i,
                halves32(half_of<0>(load32(b + 4 * i)), half_of<0>(load32(b + 4 * i + 4))));
    }
};

template <bool msb_first>
struct Words<Widen<msb_first>> : Widen<msb_first> {
    using Widen<msb_first>::b;
    static constexpr int32_t block = 4;
    static uint32_t pair(uint32_t x, uint32_t y)
    {
        return msb_first ? bytes32(x, 0, y, 0) : bytes32(0, x, 0, y);
    }
    void many(int32_t i) const
    {
        const uint32_t w = load32(b + i);
        store32(b + 2 * i + 4, pair(byte_of<2>(w), byte_of<3>(w)));
        store32(b + 2 * i, pair(byte_of<0>(w), byte_of<1>(w)));
    }
};

template <>
struct Words<Twice<1>> : Twice<1> {
    static constexpr int32_t block = 4;
    void many(int32_t i) const
    {
        const uint32_t w = load32(b + i);
        const uint32_t x = byte_of<2>(w), y = byte_of<3>(w);
        store32(b + 2 * i + 4, bytes32(x, x, y, y));
        const uint32_t u = byte_of<0>(w), v = byte_of<1>(w);
        store32(b + 2 * i, bytes32(u, u, v, v));
    }
};

template <>
struct Words<Twice<2>> : Twice<2> {
    static constexpr int32_t block = 2;
    void many(int32_t i) const
    {
        const uint32_t w = load32(b + 2 * i);
        const uint32_t y = half_of<1>(w);
        store32(b + 4 * i + 4, halves32(y, y));
        const uint32_t x = half_of<0>(w);
        store32(b + 4 * i, halves32(x, x));
    }
};

// Two pair sums in the 16-bit lanes of a word, each at most 0x1FE, limited to 0xFF by
// setting all low bits of a lane that carried into bit 8.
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
        const uint32_t s0 = sums(load32(b + 2 * i)), s1 = sums(load32(b + 2 * i + 4));
        // Lane k of a sum holds pair k (in memory order) in its low byte.
        constexpr int low = big_endian ? 1 : 0;
        store32(b + i, bytes32(byte_of<low>(s0), byte_of<low + 2>(s0), byte_of<low>(s1),
                               byte_of<low + 2>(s1)));
    }
};

} // namespace

const Loops word_loops = loops_of<Words>();

} // namespace zept_audio
