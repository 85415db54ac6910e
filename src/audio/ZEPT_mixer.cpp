// Mixing one buffer into another at a volume, in the application's sample format.
#include "ZEPT_audio.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "audio/ZEPT_audio_c.h"
#include "audio/ZEPT_sysaudio.h"
#include "core/ZEPT_error_c.h"

using namespace zept_audio;

namespace {

// mix8[d + u]: an unsigned 8-bit sum re-biased by 128 and limited to 0..254.
constexpr std::array<uint8_t, 512> mix8 = [] {
    std::array<uint8_t, 512> table{};
    for (int i = 0; i < 512; ++i) {
        table[i] = static_cast<uint8_t>(std::clamp(i - 128, 0, 254));
    }
    return table;
}();

// The source sample scaled by volume / 128, truncated toward zero. The product is taken in
// 64 bits, so that any volume gives the exact quotient.
int64_t scaled(int32_t s, int volume)
{
    return static_cast<int64_t>(s) * volume / 128;
}

struct MixU8 {
    uint8_t *d;
    const uint8_t *s;
    int volume;
    void one(int32_t i) const
    {
        const auto u = static_cast<uint8_t>(scaled(s[i] - 128, volume) + 128);
        d[i] = mix8[d[i] + u];
    }
#if ZEPT_AUDIO_SSE2
    static constexpr int32_t block = 16;
    // One half of the block in 16-bit lanes: mix8[d + u] is d + u - 128 limited to 0..254,
    // and u - 128 is a reduced to a signed byte.
    V half(V dv, V sv) const
    {
        const V a = div128_epi16(_mm_mullo_epi16(_mm_sub_epi16(sv, _mm_set1_epi16(128)),
                                                 _mm_set1_epi16(static_cast<int16_t>(volume))));
        const V t = _mm_add_epi16(dv, low8_epi16(a));
        return _mm_min_epi16(_mm_max_epi16(t, _mm_setzero_si128()), _mm_set1_epi16(254));
    }
    void many(int32_t i) const
    {
        const V zero = _mm_setzero_si128();
        const V dv = load(d + i);
        const V sv = load(s + i);
        store(d + i, _mm_packus_epi16(half(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero)),
                                      half(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero))));
    }
#endif
};

struct MixS8 {
    uint8_t *d;
    const uint8_t *s;
    int volume;
    void one(int32_t i) const
    {
        const auto a = static_cast<int8_t>(scaled(static_cast<int8_t>(s[i]), volume));
        d[i] = static_cast<uint8_t>(std::clamp(static_cast<int8_t>(d[i]) + a, -128, 127));
    }
#if ZEPT_AUDIO_SSE2
    static constexpr int32_t block = 16;
    // 16-bit lanes of sign-extended bytes; packing limits the sums to -128..127.
    V half(V dv, V sv) const
    {
        const V a = div128_epi16(_mm_mullo_epi16(sv, _mm_set1_epi16(static_cast<int16_t>(volume))));
        return _mm_add_epi16(dv, low8_epi16(a));
    }
    static V lo(V v) { return _mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8); }
    static V hi(V v) { return _mm_srai_epi16(_mm_unpackhi_epi8(v, v), 8); }
    void many(int32_t i) const
    {
        const V dv = load(d + i);
        const V sv = load(s + i);
        store(d + i, _mm_packs_epi16(half(lo(dv), lo(sv)), half(hi(dv), hi(sv))));
    }
#endif
};

template <bool msb_first>
struct MixS16 {
    uint8_t *d;
    const uint8_t *s;
    int volume;
    static int32_t get(const uint8_t *p)
    {
        return static_cast<int16_t>(msb_first ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
    }
    void one(int32_t i) const
    {
        const auto a = static_cast<int16_t>(scaled(get(s + 2 * i), volume));
        const auto r = static_cast<uint16_t>(std::clamp(a + get(d + 2 * i), -32768, 32767));
        d[2 * i + (msb_first ? 0 : 1)] = static_cast<uint8_t>(r >> 8);
        d[2 * i + (msb_first ? 1 : 0)] = static_cast<uint8_t>(r);
    }
#if ZEPT_AUDIO_SSE2
    static constexpr int32_t block = 8;
    static V native(V v) { return msb_first ? swap16(v) : v; }
    void many(int32_t i) const
    {
        const V sv = native(load(s + 2 * i));
        const V vol = _mm_set1_epi16(static_cast<int16_t>(volume));
        const V lo = _mm_mullo_epi16(sv, vol);
        const V hi = _mm_mulhi_epi16(sv, vol);
        const V a = _mm_packs_epi32(div128_low16_epi32(_mm_unpacklo_epi16(lo, hi)),
                                    div128_low16_epi32(_mm_unpackhi_epi16(lo, hi)));
        store(d + 2 * i, native(_mm_adds_epi16(a, native(load(d + 2 * i)))));
    }
#endif
};

// The vector forms multiply in 16-bit lanes: 8-bit samples (offset to -128..127) fit with
// volumes -255..256, 16-bit samples with volumes that fit 16 bits. Other volumes take the
// plain steps only.
template <typename Kernel>
struct Plain {
    Kernel k;
    void one(int32_t i) const { k.one(i); }
};

// Mixes `bytes` bytes with one kernel; `vector_ok` says whether the volume suits its vector form.
template <typename Kernel, int size>
void mix(uint8_t *d, const uint8_t *s, int32_t bytes, int volume)
{
    const bool vector_ok = size == 1 ? volume >= -255 && volume <= 256 : volume >= -32768 && volume <= 32767;
    if (vector_ok) {
        walk_forward(Kernel{d, s, volume}, bytes / size);
    } else {
        walk_forward(Plain<Kernel>{Kernel{d, s, volume}}, bytes / size);
    }
}

using Mixer = void (*)(uint8_t *d, const uint8_t *s, int32_t bytes, int volume);

Mixer mixer_for(uint16_t format)
{
    switch (format) {
    case ZEPT_SAMPLE_U8:
        return mix<MixU8, 1>;
    case ZEPT_SAMPLE_S8:
        return mix<MixS8, 1>;
    case ZEPT_SAMPLE_S16LSB:
        return mix<MixS16<false>, 2>;
    case ZEPT_SAMPLE_S16MSB:
        return mix<MixS16<true>, 2>;
    default:
        return nullptr;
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
    const Mixer mixer = mixer_for(application_format());
    if (mixer == nullptr) {
        ZEPT_SetError("ZEPT_MixAudio(): unknown audio format");
        return;
    }
    // Pieces of an even size that a signed 32-bit count can hold.
    constexpr uint64_t piece = 0x40000000;
    for (uint64_t done = 0; done < len; done += piece) {
        mixer(dst + done, src + done, static_cast<int32_t>(std::min<uint64_t>(len - done, piece)), volume);
    }
}
