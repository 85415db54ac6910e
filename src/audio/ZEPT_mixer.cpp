// Mixing one buffer into another at a volume, in the application's sample format.
#include "ZEPT_audio.h"

#include <algorithm>
#include <cstdint>

#include "audio/ZEPT_audio_c.h"
#if ZEPT_AUDIO_SSE2
#include <emmintrin.h>
#endif
#include "audio/ZEPT_mixer_c.h"
#include "audio/ZEPT_mixkernels_c.h"
#include "audio/ZEPT_sysaudio.h"
#include "core/ZEPT_error_c.h"

using namespace zept_audio;

namespace {

#if ZEPT_AUDIO_SSE2
struct Sse2 {
    using V = __m128i;
    ZEPT_MIX_VECTOR_OPS(_mm, si128)
    static V swap16(V v)
    {
        return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    }
    // Most significant byte first, the samples take their high bytes from the load at them
    // and their low bytes from the load one byte on, which reads one byte past the vector: a
    // shift and a mask, where a swap takes two shifts.
    static constexpr int32_t msb_past = 1;
    static V native_msb(const uint8_t *p)
    {
        return or_(slli16<8>(load(p)), and_(load(p + 1), set16(0x00FF)));
    }
};
#endif

using Mixer = void (*)(uint8_t *d, const uint8_t *s, int32_t bytes, int volume);

// The mixers of one form, from its lists of scales for signed and unsigned 8-bit and for
// 16-bit samples; the plain form has empty lists.
template <typename ListS8, typename ListU8, typename List16>
Mixer mixer_for(uint16_t format)
{
    switch (format) {
    case ZEPT_SAMPLE_U8:
        return mix<MixU8, 1, ListU8>;
    case ZEPT_SAMPLE_S8:
        return mix<MixS8, 1, ListS8>;
    case ZEPT_SAMPLE_S16LSB:
        return mix<S16<false>::Mix, 2, List16>;
    case ZEPT_SAMPLE_S16MSB:
        return mix<S16<true>::Mix, 2, List16>;
    default:
        return nullptr;
    }
}

// The per-format mixer for what a form built apart leaves, or for all of it: with SSE2
// blocks where the processor has them, else plain steps.
Mixer mixer_for(uint16_t format, [[maybe_unused]] AudioForm form)
{
#if ZEPT_AUDIO_SSE2
    if (form == AudioForm::sse2 || form == AudioForm::avx2) {
        return mixer_for<Scales8<Sse2>, ScalesU8<Sse2>, Scales16<Sse2>>(format);
    }
#endif
    return mixer_for<ScaleList<>, ScaleList<>, ScaleList<>>(format);
}

// The bytes that the form built apart mixes from the start.
int32_t mix_apart(AudioForm form, uint16_t format, uint8_t *d, const uint8_t *s, int32_t bytes,
                  int volume)
{
    switch (form) {
    case AudioForm::words:
        return mix_words(format, d, s, bytes, volume);
#if ZEPT_AUDIO_AVX2
    case AudioForm::avx2:
        return mix_avx2(format, d, s, bytes, volume);
#endif
#if ZEPT_AUDIO_ALTIVEC
    case AudioForm::altivec:
        return mix_altivec(format, d, s, bytes, volume);
#endif
    default:
        return 0;
    }
}

uint16_t application_format()
{
    if (current_audio == nullptr) {
        return ZEPT_SAMPLE_S16LSB;
    }
    return current_audio->conversion.needed != 0 ? current_audio->conversion.src_format
                                                 : current_audio->device_format;
}

} // namespace

extern "C" void ZEPT_MixAudio(uint8_t *dst, const uint8_t *src, uint32_t len, int volume)
{
    if (volume == 0) {
        return;
    }
    if (dst == nullptr || src == nullptr) {
        ZEPT_SetError(dst == nullptr ? "ZEPT_MixAudio(): passed a NULL dst"
                                     : "ZEPT_MixAudio(): passed a NULL src");
        return;
    }
    const uint16_t format = application_format();
    const AudioForm form = audio_form();
    const Mixer mixer = mixer_for(format, form);
    if (mixer == nullptr) {
        ZEPT_SetError("ZEPT_MixAudio(): unknown audio format");
        return;
    }
    // Pieces of an even size that a signed 32-bit count can hold.
    constexpr uint64_t piece = 0x40000000;
    for (uint64_t done = 0; done < len; done += piece) {
        uint8_t *d = dst + done;
        const uint8_t *s = src + done;
        const auto bytes = static_cast<int32_t>(std::min<uint64_t>(len - done, piece));
        const int32_t apart = mix_apart(form, format, d, s, bytes, volume);
        mixer(d + apart, s + apart, bytes - apart, volume);
    }
}
