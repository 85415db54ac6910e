// The mixer's signed 16-bit samples two at a time in 32-bit words, for processors without a
// vector unit (every PowerPC runs it well): one load of each buffer and one store per pair,
// and a 32-bit product where the plain form assembles bytes and multiplies in 64 bits. It is
// portable, and the host runs it in the tests too.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "ZEPT_audio.h"
#include "audio/ZEPT_audio_c.h"
#include "audio/ZEPT_mixer_c.h"

namespace zept_audio {
namespace {

uint32_t load32(const uint8_t *p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

void store32(uint8_t *p, uint32_t w)
{
    std::memcpy(p, &w, 4);
}

// Narrow: volumes -127 .. 128, whose quotients fit 16 bits without wrapping.
template <bool msb_first, bool narrow>
struct PairsS16 {
    uint8_t *d;
    const uint8_t *s;
    int volume;
    static constexpr int32_t block = 2;
    // Samples in the other byte order are reversed with their word, which also trades the
    // two samples' places there and back again.
    static constexpr bool reversed = msb_first != (std::endian::native == std::endian::big);
    static uint32_t native(uint32_t w)
    {
        return reversed ? __builtin_bswap32(w) : w;
    }
    // |s × volume| < 2^31 for the volumes this form takes. A sum within the limits is its
    // own low half sign-extended: one comparison, where a clamp takes two.
    int32_t mix(int32_t sample, int32_t into) const
    {
        const int32_t a = sample * volume / 128;
        const int32_t r = (narrow ? a : static_cast<int16_t>(a)) + into;
        if (r != static_cast<int16_t>(r)) [[unlikely]] {
            return r < 0 ? -32768 : 32767;
        }
        return r;
    }
    void many(int32_t i) const
    {
        const uint32_t sw = native(load32(s + 2 * i)), dw = native(load32(d + 2 * i));
        const int32_t high = mix(static_cast<int32_t>(sw) >> 16, static_cast<int32_t>(dw) >> 16);
        const int32_t low = mix(static_cast<int16_t>(sw), static_cast<int16_t>(dw));
        store32(d + 2 * i, native((static_cast<uint32_t>(high) << 16) |
                                  (static_cast<uint32_t>(low) & 0xFFFF)));
    }
};

template <bool msb_first>
int32_t mix_pairs(uint8_t *d, const uint8_t *s, int32_t bytes, int volume)
{
    if (volume >= -127 && volume <= 128) {
        return 2 * walk_blocks(PairsS16<msb_first, true>{d, s, volume}, bytes / 2);
    }
    return 2 * walk_blocks(PairsS16<msb_first, false>{d, s, volume}, bytes / 2);
}

} // namespace

int32_t mix_words(uint16_t format, uint8_t *d, const uint8_t *s, int32_t bytes, int volume)
{
    if (std::abs(volume) > 65535) {
        return 0;
    }
    switch (format) {
    case ZEPT_SAMPLE_S16LSB:
        return mix_pairs<false>(d, s, bytes, volume);
    case ZEPT_SAMPLE_S16MSB:
        return mix_pairs<true>(d, s, bytes, volume);
    default:
        return 0;
    }
}

} // namespace zept_audio
