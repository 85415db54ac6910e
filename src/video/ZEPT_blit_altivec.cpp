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

// The step both blends share: four pixels, each byte in a 16-bit lane, (old * keep + term) >> 8
// and the channel mask, with the terms of the first two pixels and of the last two; pixels
// equal to the key stay when Keyed.
template <bool Keyed>
class FourPixels {
  public:
    FourPixels(uint32_t keep, uint32_t mask, uint32_t key)
        : keep_(vec_splats(static_cast<unsigned short>(keep))),
          channels_(reinterpret_cast<Bytes>(vec_splats(mask))),
          key_(vec_splats(static_cast<unsigned char>(key)))
    {
    }

    // values holds the four pixels' values as spread_values gives them.
    void operator()(uint8_t *at, Lanes first_terms, Lanes last_terms,
                    [[maybe_unused]] Bytes values) const
    {
        const Bytes zero = vec_splat_u8(0);
        const Lanes eight = vec_splat_u16(8);
        const Bytes old = vec_ld(0, at);
        const Lanes high = vec_sr(
            vec_mladd(reinterpret_cast<Lanes>(vec_mergeh(zero, old)), keep_, first_terms), eight);
        const Lanes low = vec_sr(
            vec_mladd(reinterpret_cast<Lanes>(vec_mergel(zero, old)), keep_, last_terms), eight);
        Bytes out = vec_and(vec_pack(high, low), channels_);
        if constexpr (Keyed) {
            out = vec_sel(out, old, vec_cmpeq(values, key_));
        }
        vec_st(out, 0, at);
    }

  private:
    Lanes keep_;
    Bytes channels_;
    Bytes key_;
};

// Each of the four values at values (aligned or not) repeated over its pixel's four bytes.
Bytes spread_values(const uint8_t *values)
{
    const Bytes spread = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    const Bytes at = vec_lvsl(0, values);
    return vec_perm(vec_ld(0, values), vec_ld(3, values), vec_perm(at, at, spread));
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
    const FourPixels<Keyed> step(keep, mask, key);
    // The first pixel's lanes of one entry and the first pixel's lanes of another.
    const Bytes pair = {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23};
    for (; i + 4 <= n; i += 4) {
        uint32_t word;
        std::memcpy(&word, values + i, 4);
        const Lanes first = vec_perm(vec_ld(0, lanes[word >> 24].lane),
                                     vec_ld(0, lanes[word >> 16 & 0xFF].lane), pair);
        const Lanes last = vec_perm(vec_ld(0, lanes[word >> 8 & 0xFF].lane),
                                    vec_ld(0, lanes[word & 0xFF].lane), pair);
        step(d + 4 * i, first, last, Keyed ? spread_values(values + i) : Bytes{});
    }
    return i;
}

template <bool Keyed>
int32_t blend_two_altivec(uint8_t *d, const uint8_t *values, int32_t n, const BlendLanes *lanes,
                          uint32_t keep, uint32_t mask, uint32_t key)
{
    if (reinterpret_cast<uintptr_t>(d) % 16 != 0 || n < 4) {
        return 0;
    }
    const FourPixels<Keyed> step(keep, mask, key);
    // Both entries' lanes, each holding two pixels' worth.
    const Lanes clear = vec_ld(0, lanes[0].lane);
    const Lanes set = vec_ld(0, lanes[1].lane);
    const Bytes one = vec_splat_u8(1);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Bytes four = spread_values(values + i);
        // Each value of the first two pixels over their eight 16-bit lanes, then of the last two.
        const auto first =
            reinterpret_cast<__vector __bool short>(vec_cmpeq(vec_mergeh(four, four), one));
        const auto last =
            reinterpret_cast<__vector __bool short>(vec_cmpeq(vec_mergel(four, four), one));
        step(d + 4 * i, vec_sel(clear, set, first), vec_sel(clear, set, last), four);
    }
    return i;
}

template int32_t blend_altivec<false>(uint8_t *, const uint8_t *, int32_t, const BlendLanes *,
                                      uint32_t, uint32_t, uint32_t);
template int32_t blend_altivec<true>(uint8_t *, const uint8_t *, int32_t, const BlendLanes *,
                                     uint32_t, uint32_t, uint32_t);
template int32_t blend_two_altivec<false>(uint8_t *, const uint8_t *, int32_t, const BlendLanes *,
                                          uint32_t, uint32_t, uint32_t);
template int32_t blend_two_altivec<true>(uint8_t *, const uint8_t *, int32_t, const BlendLanes *,
                                         uint32_t, uint32_t, uint32_t);

} // namespace zept_blit
