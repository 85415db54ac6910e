// The mixer's 32-byte blocks, built for processors with AVX2; ZEPT_MixAudio calls it only
// when the processor has them.
#include <immintrin.h>

#include "ZEPT_audio.h"
#include "audio/ZEPT_mixer_c.h"
#include "audio/ZEPT_mixkernels_c.h"

namespace {

struct Avx2 {
    using V = __m256i;
    ZEPT_MIX_VECTOR_OPS(_mm256, si256)
    // Byte order turned around in every 16-bit lane by one shuffle.
    static V swap16(V v)
    {
        const V order = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, //
                                         1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        return _mm256_shuffle_epi8(v, order);
    }
    static constexpr int32_t msb_past = 0;
    static V native_msb(const uint8_t *p)
    {
        return swap16(load(p));
    }
};

} // namespace

namespace zept_audio {

int32_t mix_avx2(uint16_t format, uint8_t *d, const uint8_t *s, int32_t bytes, int volume)
{
    switch (format) {
    case ZEPT_SAMPLE_U8:
        return mix_blocks<MixU8, 1, ScalesU8<Avx2>>(d, s, bytes, volume);
    case ZEPT_SAMPLE_S8:
        return mix_blocks<MixS8, 1, Scales8<Avx2>>(d, s, bytes, volume);
    case ZEPT_SAMPLE_S16LSB:
        return mix_blocks<S16<false>::Mix, 2, Scales16<Avx2>>(d, s, bytes, volume);
    case ZEPT_SAMPLE_S16MSB:
        return mix_blocks<S16<true>::Mix, 2, Scales16<Avx2>>(d, s, bytes, volume);
    default:
        return 0;
    }
}

} // namespace zept_audio
