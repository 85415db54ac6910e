// The AltiVec blends onto 4-byte pixels. Only this file is built with the vector unit
// enabled, and it uses none of the inline functions that the other loops share, so that no
// AltiVec instruction reaches a processor without it.
#include <altivec.h>

#include <cstdint>
#include <cstring>

#include "video/ZEPT_blit_altivec_c.h"

namespace zept_blit {

namespace {

using Bytes = __vector unsigned char;
using Lanes = __vector unsigned short;

// Blends one pixel byte by byte, as the vector steps do.
template <bool Keyed>
void blend_one(uint8_t *d, unsigned v, const BlendLanes *lanes, uint32_t keep,
               const uint8_t (&mask)[4], uint32_t key)
{
    if (Keyed && v == key) {
        return;
    }
    for (int b = 0; b < 4; ++b) {
        d[b] = static_cast<uint8_t>((d[b] * keep + lanes[v].lane[b]) >> 8 & mask[b]);
    }
}

} // namespace

template <bool Keyed>
int32_t blend_altivec(uint8_t *d, const uint8_t *values, int32_t n, const BlendLanes *lanes,
                      uint32_t keep, uint32_t mask, uint32_t key)
{
    if (reinterpret_cast<uintptr_t>(d) % 4 != 0) {
        return 0;
    }
    uint8_t mask_bytes[4];
    std::memcpy(mask_bytes, &mask, 4);
    // Pixels one by one up to the first 16-byte boundary.
    int32_t i = 0;
    for (; i < n && reinterpret_cast<uintptr_t>(d + 4 * i) % 16 != 0; ++i) {
        blend_one<Keyed>(d + 4 * i, values[i], lanes, keep, mask_bytes, key);
    }
    const Bytes zero = vec_splat_u8(0);
    const Lanes keep_lanes = vec_splats(static_cast<unsigned short>(keep));
    const Lanes eight = vec_splat_u16(8);
    const Bytes channels = reinterpret_cast<Bytes>(vec_splats(mask));
    // The first pixel's lanes of one entry and the first pixel's lanes of another.
    const Bytes pair = {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23};
    // Each of four source values repeated over its pixel's four bytes.
    const Bytes spread = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    const Bytes key_bytes = vec_splats(static_cast<unsigned char>(key));
    for (; i + 4 <= n; i += 4) {
        uint8_t *at = d + 4 * i;
        uint32_t word;
        std::memcpy(&word, values + i, 4);
        const Lanes terms[2] = {vec_perm(vec_ld(0, lanes[word >> 24].lane),
                                         vec_ld(0, lanes[word >> 16 & 0xFF].lane), pair),
                                vec_perm(vec_ld(0, lanes[word >> 8 & 0xFF].lane),
                                         vec_ld(0, lanes[word & 0xFF].lane), pair)};
        const Bytes old = vec_ld(0, at);
        const Lanes high = vec_sr(
            vec_mladd(reinterpret_cast<Lanes>(vec_mergeh(zero, old)), keep_lanes, terms[0]), eight);
        const Lanes low = vec_sr(
            vec_mladd(reinterpret_cast<Lanes>(vec_mergel(zero, old)), keep_lanes, terms[1]), eight);
        Bytes out = vec_and(vec_pack(high, low), channels);
        if constexpr (Keyed) {
            // The four values from the two aligned blocks that hold them.
            const Bytes from = vec_perm(vec_lvsl(0, values + i), vec_lvsl(0, values + i), spread);
            const Bytes spread_values =
                vec_perm(vec_ld(0, values + i), vec_ld(3, values + i), from);
            out = vec_sel(out, old, vec_cmpeq(spread_values, key_bytes));
        }
        vec_st(out, 0, at);
    }
    return i;
}

template int32_t blend_altivec<false>(uint8_t *, const uint8_t *, int32_t, const BlendLanes *,
                                      uint32_t, uint32_t, uint32_t);
template int32_t blend_altivec<true>(uint8_t *, const uint8_t *, int32_t, const BlendLanes *,
                                     uint32_t, uint32_t, uint32_t);

} // namespace zept_blit
