// The mixer's 16-byte blocks for PowerPC processors with AltiVec: saturating adds of whole
// vectors of samples, where the plain form multiplies, divides and limits one sample at a
// time. ZEPT_MixAudio calls it only when the processor has AltiVec.
#include "ZEPT_audio.h"
#include "audio/ZEPT_altivec_c.h"
#include "audio/ZEPT_mixer_c.h"
#include "audio/ZEPT_mixkernels_c.h"

namespace zept_audio {
namespace {

using namespace altivec;

// The vector operations of the mixing kernels, with the meaning of their SSE2 namesakes.
// The unpacks give lanes whose value is b << 8 | a, as SSE2's do.
struct Altivec {
    using V = VU8;
    static constexpr int32_t bytes = 16;
    static constexpr bool big_endian = true;
    static constexpr int32_t msb_past = 0;
    static V load(const uint8_t *p)
    {
        return altivec::load(p);
    }
    static void store(uint8_t *p, V v)
    {
        altivec::store(p, v);
    }
    static V zero()
    {
        return vec_splat_u8(0);
    }
    static V set8(int8_t x)
    {
        return (V)vec_splats(x);
    }
    static V set16(int16_t x)
    {
        return (V)vec_splats(x);
    }
    static V and_(V a, V b)
    {
        return vec_and(a, b);
    }
    static V or_(V a, V b)
    {
        return vec_or(a, b);
    }
    static V xor_(V a, V b)
    {
        return vec_xor(a, b);
    }
    static V sub8(V a, V b)
    {
        return vec_sub(a, b);
    }
    static V add16(V a, V b)
    {
        return (V)vec_add((VU16)a, (VU16)b);
    }
    static V sub16(V a, V b)
    {
        return (V)vec_sub((VU16)a, (VU16)b);
    }
    static V adds_u8(V a, V b)
    {
        return vec_adds(a, b);
    }
    static V subs_u8(V a, V b)
    {
        return vec_subs(a, b);
    }
    static V adds_s8(V a, V b)
    {
        return (V)vec_adds((VS8)a, (VS8)b);
    }
    static V adds_s16(V a, V b)
    {
        return (V)vec_adds((VS16)a, (VS16)b);
    }
    static V subs_s16(V a, V b)
    {
        return (V)vec_subs((VS16)a, (VS16)b);
    }
    static V min_u8(V a, V b)
    {
        return vec_min(a, b);
    }
    static V max_s16(V a, V b)
    {
        return (V)vec_max((VS16)a, (VS16)b);
    }
    static V cmpgt_s8(V a, V b)
    {
        return (V)vec_cmpgt((VS8)a, (VS8)b);
    }
    static V cmpgt_s16(V a, V b)
    {
        return (V)vec_cmpgt((VS16)a, (VS16)b);
    }
    // The high halves of the 32-bit products of the even and of the odd lanes, put back in
    // lane order.
    static V mulhi_u16(V a, V b)
    {
        const VU8 high = {0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29};
        return vec_perm((V)vec_mule((VU16)a, (VU16)b), (V)vec_mulo((VU16)a, (VU16)b), high);
    }
    static V mullo16(V a, V b)
    {
        return (V)vec_mladd((VU16)a, (VU16)b, vec_splat_u16(0));
    }
    static V unpacklo8(V a, V b)
    {
        return vec_mergeh(b, a);
    }
    static V unpackhi8(V a, V b)
    {
        return vec_mergel(b, a);
    }
    static V packus16(V a, V b)
    {
        return vec_packsu((VS16)a, (VS16)b);
    }
    template <int n>
    static V srai16(V v)
    {
        return (V)vec_sra((VS16)v, vec_splat_u16(n));
    }
    template <int n>
    static V srli16(V v)
    {
        return (V)vec_sr((VU16)v, vec_splat_u16(n));
    }
    template <int n>
    static V slli16(V v)
    {
        return (V)vec_sl((VU16)v, vec_splat_u16(n));
    }
    using Count = VU16;
    static Count count(int n)
    {
        return vec_splats(static_cast<unsigned short>(n));
    }
    static V sra16(V v, Count n)
    {
        return (V)vec_sra((VS16)v, n);
    }
    static V swap16(V v)
    {
        return altivec::swap16(v);
    }
};

// Plain steps up to the first sample that lands on a 16-byte boundary of d, then the
// blocks; the bytes both mixed (none when no sample lines up, or no scale covers the
// volume).
template <template <typename> typename Kernel, int size, typename Scales>
int32_t mix_aligned(uint8_t *d, const uint8_t *s, int32_t bytes, int volume)
{
    const int32_t lead = aligned_from(d, size, bytes / size) * size;
    if (lead >= bytes || !with_scale(volume, Scales{}, [](auto) {})) {
        return 0;
    }
    mix<Kernel, size, ScaleList<>>(d, s, lead, volume);
    return lead + mix_blocks<Kernel, size, Scales>(d + lead, s + lead, bytes - lead, volume);
}

} // namespace

int32_t mix_altivec(uint16_t format, uint8_t *d, const uint8_t *s, int32_t bytes, int volume)
{
    switch (format) {
    case ZEPT_SAMPLE_U8:
        return mix_aligned<MixU8, 1, ScalesU8<Altivec>>(d, s, bytes, volume);
    case ZEPT_SAMPLE_S8:
        return mix_aligned<MixS8, 1, Scales8<Altivec>>(d, s, bytes, volume);
    case ZEPT_SAMPLE_S16LSB:
        return mix_aligned<S16<false>::Mix, 2, Scales16<Altivec>>(d, s, bytes, volume);
    case ZEPT_SAMPLE_S16MSB:
        return mix_aligned<S16<true>::Mix, 2, Scales16<Altivec>>(d, s, bytes, volume);
    default:
        return 0;
    }
}

} // namespace zept_audio
