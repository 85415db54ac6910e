// The mixer's fast forms built apart: each mixes what it can from the start of `bytes` bytes
// in the format and returns the bytes it mixed, leaving the rest to the mixer's other steps.
#ifndef ZEPT_MIXER_C_H
#define ZEPT_MIXER_C_H

#include <cstdint>

namespace zept_audio {

// Pairs of signed 16-bit samples in 32-bit words, at volumes whose product fits in 32 bits.
int32_t mix_words(uint16_t format, uint8_t *d, const uint8_t *s, int32_t bytes, int volume);

#if ZEPT_AUDIO_AVX2
// Whole 32-byte blocks; only for processors with AVX2.
int32_t mix_avx2(uint16_t format, uint8_t *d, const uint8_t *s, int32_t bytes, int volume);
#endif

#if ZEPT_AUDIO_ALTIVEC
// Whole 16-byte blocks from where d is aligned (the samples before it in plain steps); only
// for processors with AltiVec.
int32_t mix_altivec(uint16_t format, uint8_t *d, const uint8_t *s, int32_t bytes, int volume);
#endif

} // namespace zept_audio

#endif
