// The vector forms ZEPT_MixAudio may take, and the wide form built apart for processors that
// have it.
#ifndef ZEPT_MIXER_C_H
#define ZEPT_MIXER_C_H

#include <cstdint>

namespace zept_audio {

// The widest form the mixer uses: all the processor has, unless a test narrows it to reach
// the narrower ones.
enum class MixVectors { none, sse2, avx2 };

MixVectors mix_vectors_available();
void limit_mix_vectors(MixVectors widest);

#if ZEPT_AUDIO_AVX2
// Mixes the whole 32-byte blocks from the start of `bytes` bytes in the format and returns
// the bytes it mixed. Only for processors with AVX2.
int32_t mix_avx2(uint16_t format, uint8_t *d, const uint8_t *s, int32_t bytes, int volume);
#endif

} // namespace zept_audio

#endif
