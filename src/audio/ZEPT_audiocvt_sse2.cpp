// The filter loops in 16-byte blocks on x86 processors, all of which have SSE2: byte swaps,
// sign flips, picking and widening bytes, doubling and summing samples, each a few vector
// operations per block where the plain form takes one or two instructions per byte.
#include "audio/ZEPT_audio_c.h"

#if ZEPT_AUDIO_SSE2
#include <emmintrin.h>

#include "audio/ZEPT_filterloops_c.h"

namespace zept_audio {
namespace {

using V = __m128i;

V load(const uint8_t *p)
{
    return _mm_loadu_si128(reinterpret_cast<const V *>(p));
}

void store(uint8_t *p, V v)
{
    _mm_storeu_si128(reinterpret_cast<V *>(p), v);
}

// Swaps the bytes of every 16-bit lane.
V swap16(V v)
{
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// The low 16 bits of every 32-bit lane of a and then b, packed into one vector.
V pack_low16(V a, V b)
{
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                           _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

// Kernel K with SSE2 blocks, where it has them.
template <typename K>
struct Sse2 : K {
};

template <>
struct Sse2<SwapPairs> : SwapPairs {
    static constexpr int32_t block = 8;
    void many(int32_t i) const
    {
        store(b + 2 * i, swap16(load(b + 2 * i)));
    }
};

template <int size, int at>
struct Sse2<FlipTop<size, at>> : FlipTop<size, at> {
    using FlipTop<size, at>::b;
    static constexpr int32_t block = 16 / size;
    void many(int32_t i) const
    {
        const V mask = size == 1 ? _mm_set1_epi8(-128) : _mm_set1_epi16(at == 0 ? 0x0080 : -0x8000);
        store(b + size * i, _mm_xor_si128(load(b + size * i), mask));
    }
};

template <int at>
struct Sse2<KeepByte<at>> : KeepByte<at> {
    using KeepByte<at>::b;
    static constexpr int32_t block = 16;
    static V pick(V v)
    {
        return at == 0 ? _mm_and_si128(v, _mm_set1_epi16(0x00FF)) : _mm_srli_epi16(v, 8);
    }
    void many(int32_t i) const
    {
        store(b + i, _mm_packus_epi16(pick(load(b + 2 * i)), pick(load(b + 2 * i + 16))));
    }
};

template <>
struct Sse2<KeepFirstOfTwo16> : KeepFirstOfTwo16 {
    static constexpr int32_t block = 8;
    void many(int32_t i) const
    {
        store(b + 2 * i, pack_low16(load(b + 4 * i), load(b + 4 * i + 16)));
    }
};

template <bool msb_first>
struct Sse2<Widen<msb_first>> : Widen<msb_first> {
    using Widen<msb_first>::b;
    static constexpr int32_t block = 16;
    void many(int32_t i) const
    {
        const V x = load(b + i);
        const V zero = _mm_setzero_si128();
        store(b + 2 * i, msb_first ? _mm_unpacklo_epi8(x, zero) : _mm_unpacklo_epi8(zero, x));
        store(b + 2 * i + 16, msb_first ? _mm_unpackhi_epi8(x, zero) : _mm_unpackhi_epi8(zero, x));
    }
};

template <int size>
struct Sse2<Twice<size>> : Twice<size> {
    using Twice<size>::b;
    static constexpr int32_t block = 16 / size;
    void many(int32_t i) const
    {
        const V x = load(b + size * i);
        store(b + 2 * size * i, size == 1 ? _mm_unpacklo_epi8(x, x) : _mm_unpacklo_epi16(x, x));
        store(b + 2 * size * i + 16,
              size == 1 ? _mm_unpackhi_epi8(x, x) : _mm_unpackhi_epi16(x, x));
    }
};

template <bool is_signed>
struct Sse2<SumPairs8<is_signed>> : SumPairs8<is_signed> {
    using SumPairs8<is_signed>::b;
    static constexpr int32_t block = 16;
    static V sums(V v)
    {
        if constexpr (is_signed) {
            return _mm_add_epi16(_mm_srai_epi16(_mm_slli_epi16(v, 8), 8), _mm_srai_epi16(v, 8));
        }
        return _mm_add_epi16(_mm_and_si128(v, _mm_set1_epi16(0x00FF)), _mm_srli_epi16(v, 8));
    }
    void many(int32_t i) const
    {
        const V lo = sums(load(b + 2 * i));
        const V hi = sums(load(b + 2 * i + 16));
        store(b + i, is_signed ? _mm_packs_epi16(lo, hi) : _mm_packus_epi16(lo, hi));
    }
};

template <bool is_signed, bool msb_first>
struct Sse2<SumPairs16<is_signed, msb_first>> : SumPairs16<is_signed, msb_first> {
    using SumPairs16<is_signed, msb_first>::b;
    static constexpr int32_t block = 8;
    static V native(V v)
    {
        return msb_first ? swap16(v) : v;
    }
    // The sums of the 16-bit pairs of v, one per 32-bit lane.
    static V sums(V v)
    {
        if constexpr (is_signed) {
            return _mm_add_epi32(_mm_srai_epi32(_mm_slli_epi32(v, 16), 16), _mm_srai_epi32(v, 16));
        }
        return _mm_adds_epu16(_mm_and_si128(v, _mm_set1_epi32(0xFFFF)), _mm_srli_epi32(v, 16));
    }
    void many(int32_t i) const
    {
        const V lo = sums(native(load(b + 4 * i)));
        const V hi = sums(native(load(b + 4 * i + 16)));
        store(b + 2 * i, native(is_signed ? _mm_packs_epi32(lo, hi) : pack_low16(lo, hi)));
    }
};

} // namespace

const Loops sse2_loops = loops_of<Sse2>();

} // namespace zept_audio
#endif
