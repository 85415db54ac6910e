// AltiVec helpers the audio loops share: loads from any address, built for processors with
// AltiVec only (the files that include this are compiled with -maltivec).
#ifndef ZEPT_ALTIVEC_C_H
#define ZEPT_ALTIVEC_C_H

#include <altivec.h>
#include <cstdint>

// altivec.h defines these as keywords' shorthands; the library's C++ uses its own meanings.
#undef vector
#undef pixel
#undef bool

namespace zept_audio::altivec {

using VU8 = __vector unsigned char;
using VS8 = __vector signed char;
using VU16 = __vector unsigned short;
using VS16 = __vector signed short;
using VU32 = __vector unsigned int;

// The aligned 16 bytes that hold p + offset. Streamed data is read once, so the load marks
// its cache line as the next to go (and GCC 12 compiles vec_ld in loops with a needless copy
// to the stack, which vec_ldl does not get).
inline VU8 load_block(int offset, const uint8_t *p)
{
    return vec_ldl(offset, p);
}

// The 16 bytes from p, at any alignment: the two aligned blocks that hold them, shifted
// together. Both blocks hold one of the 16 bytes, so nothing outside them is touched.
inline VU8 load(const uint8_t *p)
{
    return vec_perm(load_block(0, p), load_block(15, p), vec_lvsl(0, p));
}

// The n vectors from p, at any alignment, with p's shift `vec_lvsl(0, p)` worked out before
// the loop: n + 1 aligned loads, the last one at the last byte.
template <int n>
[[gnu::always_inline]] inline void load_run(const uint8_t *p, VU8 shift, VU8 (&out)[n])
{
    VU8 blocks[n + 1];
#pragma GCC unroll 8
    for (int k = 0; k < n; ++k) {
        blocks[k] = load_block(16 * k, p);
    }
    blocks[n] = load_block(16 * n - 1, p);
#pragma GCC unroll 8
    for (int k = 0; k < n; ++k) {
        out[k] = vec_perm(blocks[k], blocks[k + 1], shift);
    }
}

// Stores 16 bytes at an aligned p.
inline void store(uint8_t *p, VU8 v)
{
    vec_st(v, 0, p);
}

// The units before the first whose `out`-byte result lands on a 16-byte boundary, for
// results `out` bytes wide at b + out × i; n (no blocks) when none does.
inline int32_t aligned_from(const uint8_t *b, int32_t out, int32_t n)
{
    const auto gap = static_cast<int32_t>(-reinterpret_cast<uintptr_t>(b) & 15);
    return gap % out == 0 ? gap / out : n;
}

// Swaps the bytes of every 16-bit lane.
inline VU8 swap16(VU8 v)
{
    return (VU8)vec_rl((VU16)v, vec_splat_u16(8));
}

} // namespace zept_audio::altivec

#endif
