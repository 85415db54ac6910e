// What the audio modules share: walking a buffer in blocks, with SSE2 on x86 and plain
// per-sample steps everywhere else and for the ends.
#ifndef ZEPT_AUDIO_C_H
#define ZEPT_AUDIO_C_H

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZEPT_AUDIO_SSE2 1
#endif

namespace zept_audio {

// A walk processes units (samples, pairs or frames, as the step decides): `one(i)` handles
// unit i, and, where a kernel has it, `many(i)` handles the `block` units from i on.
template <typename Kernel>
concept Blocked = requires(Kernel k)
{
    k.many(int32_t{});
    Kernel::block;
};

// The units past its block that a kernel's `many` reads, where it declares them.
template <typename Kernel>
constexpr int32_t past()
{
    if constexpr (requires { Kernel::past; }) {
        return Kernel::past;
    }
    return 0;
}

// The whole blocks from the start, as far as the kernel's reach allows; returns the units
// they cover.
template <Blocked Kernel>
int32_t walk_blocks(Kernel k, int32_t n)
{
    constexpr int32_t reach = Kernel::block + past<Kernel>();
    int32_t i = 0;
#pragma GCC unroll 2
    for (; n - i >= reach; i += Kernel::block) {
        k.many(i);
    }
    return i;
}

// Units 0 .. n-1 from the start: for filters that keep or shrink the data.
template <typename Kernel>
void walk_forward(Kernel k, int32_t n)
{
    int32_t i = 0;
    if constexpr (Blocked<Kernel>) {
        i = walk_blocks(k, n);
    }
    for (; i < n; ++i) {
        k.one(i);
    }
}

// Units n-1 .. 0 from the end: for filters that grow the data.
template <typename Kernel>
void walk_backward(Kernel k, int32_t n)
{
    int32_t i = n < 0 ? 0 : n;
    if constexpr (Blocked<Kernel>) {
        const int32_t whole = i - i % Kernel::block;
        while (i > whole) {
            k.one(--i);
        }
        while (i > 0) {
            i -= Kernel::block;
            k.many(i);
        }
    } else {
        while (i > 0) {
            k.one(--i);
        }
    }
}

#if ZEPT_AUDIO_SSE2
using V = __m128i;

inline V load(const uint8_t *p)
{
    return _mm_loadu_si128(reinterpret_cast<const V *>(p));
}

inline void store(uint8_t *p, V v)
{
    _mm_storeu_si128(reinterpret_cast<V *>(p), v);
}

// Swaps the bytes of every 16-bit lane.
inline V swap16(V v)
{
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// The low 16 bits of every 32-bit lane of a and then b, packed into one vector.
inline V pack_low16(V a, V b)
{
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                           _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

// Signed division by 128 truncating toward zero, in 16- or 32-bit lanes.
inline V div128_epi16(V v)
{
    return _mm_srai_epi16(
        _mm_add_epi16(v, _mm_and_si128(_mm_srai_epi16(v, 15), _mm_set1_epi16(127))), 7);
}

// Signed 32-bit lanes divided by 128 truncating toward zero, reduced to 16 bits
// (sign-extended in their 32-bit lanes, ready for an exact pack).
inline V div128_low16_epi32(V v)
{
    const V q = _mm_add_epi32(v, _mm_and_si128(_mm_srai_epi32(v, 31), _mm_set1_epi32(127)));
    return _mm_srai_epi32(_mm_slli_epi32(q, 9), 16);
}

// The low byte of every 16-bit lane as a signed value.
inline V low8_epi16(V v)
{
    return _mm_srai_epi16(_mm_slli_epi16(v, 8), 8);
}
#endif

} // namespace zept_audio

#endif
