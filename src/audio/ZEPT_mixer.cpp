// Mixing one buffer into another at a volume, in the application's sample format.
#include "ZEPT_audio.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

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

// Scaled source samples in vector lanes. The vector forms work on sign and magnitude: the
// magnitude of the product divided by 128 and rounded down is the magnitude of the quotient
// truncated toward zero. Each covers the volumes of one sign, chosen before the loop.
// `Plain` stands for volumes they do not cover, on every host.
struct Plain {
    explicit Plain(int) {}
};

template <typename... Scales>
struct ScaleList {};

#if ZEPT_AUDIO_SSE2
// -x in the lanes where the mask is all ones.
inline V negate8_where(V x, V mask)
{
    return _mm_sub_epi8(_mm_xor_si128(x, mask), mask);
}

inline V negate16_where(V x, V mask)
{
    return _mm_sub_epi16(_mm_xor_si128(x, mask), mask);
}

// Byte magnitudes times |volume| / 128, rounded down: (m << 8) × 2 |volume| >> 16.
inline V scale_magnitude8(V m, V factor)
{
    const V zero = _mm_setzero_si128();
    return _mm_packus_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, m), factor),
                            _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, m), factor));
}

template <bool negative>
constexpr bool has_sign(int volume)
{
    return negative ? volume < 0 : volume >= 0;
}

// Signed bytes times volume / 128, wrapped to 8 bits; |volume| <= 255 keeps the quotient's
// magnitude within a byte.
template <bool negative>
struct Scale8 {
    static constexpr bool covers(int volume) { return has_sign<negative>(volume) && std::abs(volume) <= 255; }
    V factor;
    explicit Scale8(int volume) : factor(_mm_set1_epi16(static_cast<int16_t>(2 * std::abs(volume)))) {}
    V operator()(V sv) const
    {
        const V zero = _mm_setzero_si128();
        const V magnitude = _mm_min_epu8(sv, _mm_sub_epi8(zero, sv));
        return negate8_where(scale_magnitude8(magnitude, factor),
                             negative ? _mm_cmpgt_epi8(sv, zero) : _mm_cmpgt_epi8(zero, sv));
    }
};

// Unsigned bytes less 128 times volume / 128 for volumes -127 .. 128 (at -128 a source of 0
// gives +128, which wraps to -128 before the table lookup), as two magnitudes: the
// part to add and the part to subtract, at most one of them non-zero in each lane. The
// scaled magnitude is at most the source's distance from 128, so a minimum with each side
// of that distance picks its side.
template <bool negative>
struct Split8 {
    static constexpr bool covers(int volume) { return has_sign<negative>(volume) && volume >= -127 && volume <= 128; }
    V factor;
    explicit Split8(int volume) : factor(_mm_set1_epi16(static_cast<int16_t>(2 * std::abs(volume)))) {}
    void operator()(V us, V &add, V &subtract) const
    {
        const V bias = _mm_set1_epi8(-128);
        const V above = _mm_subs_epu8(us, bias);
        const V below = _mm_subs_epu8(bias, us);
        const V q = scale_magnitude8(_mm_or_si128(above, below), factor);
        add = _mm_min_epu8(q, negative ? below : above);
        subtract = _mm_min_epu8(q, negative ? above : below);
    }
};

// Signed 16-bit samples times volume / 128 for |volume| <= 127, as two magnitudes: the part
// to add and the part to subtract, at most one of them non-zero in each lane. Each is the
// high product of one side of the sample (-32768 gives 32768, read unsigned), so no lane
// needs its sign put back.
template <bool negative>
struct Split16 {
    static constexpr bool covers(int volume) { return has_sign<negative>(volume) && std::abs(volume) <= 127; }
    V factor;
    explicit Split16(int volume) : factor(_mm_set1_epi16(static_cast<int16_t>(std::abs(volume) << 9))) {}
    void operator()(V sv, V &add, V &subtract) const
    {
        const V above = _mm_max_epi16(sv, _mm_setzero_si128());
        const V below = _mm_sub_epi16(above, sv);
        add = _mm_mulhi_epu16(negative ? below : above, factor);
        subtract = _mm_mulhi_epu16(negative ? above : below, factor);
    }
};

// Signed 16-bit samples times volume / 128, wrapped to 16 bits, for volumes up to 65535:
// the quotient is taken from both halves of the 32-bit product of the magnitude.
template <bool negative>
struct Wide16 {
    static constexpr bool covers(int volume) { return has_sign<negative>(volume) && std::abs(volume) <= 65535; }
    V factor;
    explicit Wide16(int volume) : factor(_mm_set1_epi16(static_cast<int16_t>(std::abs(volume)))) {}
    V operator()(V sv) const
    {
        const V zero = _mm_setzero_si128();
        const V magnitude = _mm_max_epi16(sv, _mm_sub_epi16(zero, sv));
        const V q = _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epu16(magnitude, factor), 9),
                                 _mm_srli_epi16(_mm_mullo_epi16(magnitude, factor), 7));
        return negate16_where(q, negative ? _mm_cmpgt_epi16(sv, zero) : _mm_srai_epi16(sv, 15));
    }
};

// Signed 16-bit samples times 2^e / 128 (e = 0 .. 7), the volumes of whole halvings: the
// quotient truncated toward zero is an arithmetic shift by 7 - e after adding 2^(7-e) - 1
// to the negative samples. Unity and one halving, the common volumes, take shifts by a
// constant, which cost half as much as shifts by a count in a register.
struct Shift16 {
    static constexpr bool covers(int volume)
    {
        return volume > 0 && volume <= 128 && (volume & (volume - 1)) == 0;
    }
    int shift;
    V count;
    V round;
    explicit Shift16(int volume)
        : shift(7 - std::countr_zero(static_cast<unsigned>(volume))), count(_mm_cvtsi32_si128(shift)),
          round(_mm_set1_epi16(static_cast<int16_t>((1 << shift) - 1)))
    {
    }
    V operator()(V sv) const
    {
        if (shift == 0) {
            return sv;
        }
        if (shift == 1) {
            return _mm_srai_epi16(_mm_add_epi16(sv, _mm_srli_epi16(sv, 15)), 1);
        }
        return _mm_sra_epi16(_mm_add_epi16(sv, _mm_and_si128(_mm_srai_epi16(sv, 15), round)), count);
    }
};

using Scales8 = ScaleList<Scale8<false>, Scale8<true>>;
using ScalesU8 = ScaleList<Split8<false>, Split8<true>, Scale8<false>, Scale8<true>>;
using Scales16 = ScaleList<Shift16, Split16<false>, Split16<true>, Wide16<false>, Wide16<true>>;

template <typename Scale>
constexpr bool splits = false;
template <bool negative>
constexpr bool splits<Split8<negative>> = true;
template <bool negative>
constexpr bool splits<Split16<negative>> = true;
#else
using Scales8 = ScaleList<>;
using ScalesU8 = ScaleList<>;
using Scales16 = ScaleList<>;
#endif

// The kernels take the scale as a parameter: with `Plain` they have no vector form.
template <typename Scale>
struct MixU8 {
    uint8_t *__restrict d;
    const uint8_t *__restrict s;
    int volume;
    Scale scale;
    void one(int32_t i) const
    {
        const auto u = static_cast<uint8_t>(scaled(s[i] - 128, volume) + 128);
        d[i] = mix8[d[i] + u];
    }
#if ZEPT_AUDIO_SSE2
    static constexpr int32_t block = 16;
    // mix8[d + u] is d + a limited to 0..254, with a the scaled source as a signed byte: a
    // saturating signed add on d - 128 and a minimum give it.
    void many(int32_t i) const
        requires(!std::is_same_v<Scale, Plain>)
    {
        const V limit = _mm_set1_epi8(-2);
        if constexpr (splits<Scale>) {
            V add, subtract;
            scale(load(s + i), add, subtract);
            store(d + i, _mm_min_epu8(_mm_subs_epu8(_mm_adds_epu8(load(d + i), add), subtract), limit));
        } else {
            const V bias = _mm_set1_epi8(-128);
            const V a = scale(_mm_xor_si128(load(s + i), bias));
            const V r = _mm_xor_si128(_mm_adds_epi8(_mm_xor_si128(load(d + i), bias), a), bias);
            store(d + i, _mm_min_epu8(r, limit));
        }
    }
#endif
};

template <typename Scale>
struct MixS8 {
    uint8_t *__restrict d;
    const uint8_t *__restrict s;
    int volume;
    Scale scale;
    void one(int32_t i) const
    {
        const auto a = static_cast<int8_t>(scaled(static_cast<int8_t>(s[i]), volume));
        d[i] = static_cast<uint8_t>(std::clamp(static_cast<int8_t>(d[i]) + a, -128, 127));
    }
#if ZEPT_AUDIO_SSE2
    static constexpr int32_t block = 16;
    void many(int32_t i) const
        requires(!std::is_same_v<Scale, Plain>)
    {
        store(d + i, _mm_adds_epi8(load(d + i), scale(load(s + i))));
    }
#endif
};

template <bool msb_first>
struct S16 {
    template <typename Scale>
    struct Mix {
        uint8_t *__restrict d;
        const uint8_t *__restrict s;
        int volume;
        Scale scale;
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
        // Most significant byte first, the samples take their high bytes from the load at
        // them and their low bytes from the load one byte on, which reads one byte past the
        // block: a shift and a mask, where a swap takes two shifts.
        static constexpr int32_t past = msb_first ? 1 : 0;
        static V native(const uint8_t *p)
        {
            if constexpr (msb_first) {
                const V low = _mm_and_si128(load(p + 1), _mm_set1_epi16(0x00FF));
                return _mm_or_si128(_mm_slli_epi16(load(p), 8), low);
            }
            return load(p);
        }
        void many(int32_t i) const
            requires(!std::is_same_v<Scale, Plain>)
        {
            V r;
            if constexpr (splits<Scale>) {
                V add, subtract;
                scale(native(s + 2 * i), add, subtract);
                r = _mm_subs_epi16(_mm_adds_epi16(native(d + 2 * i), add), subtract);
            } else {
                r = _mm_adds_epi16(scale(native(s + 2 * i)), native(d + 2 * i));
            }
            store(d + 2 * i, msb_first ? swap16(r) : r);
        }
#endif
    };
};

template <typename Scale, template <typename> typename Kernel>
bool try_mix(uint8_t *d, const uint8_t *s, int32_t units, int volume)
{
    if (!Scale::covers(volume)) {
        return false;
    }
    walk_forward(Kernel<Scale>{d, s, volume, Scale(volume)}, units);
    return true;
}

// Mixes `bytes` bytes with the first scale that covers the volume, or plain steps.
template <template <typename> typename Kernel, int size, typename... Scales>
void mix(uint8_t *d, const uint8_t *s, int32_t bytes, int volume, ScaleList<Scales...>)
{
    const int32_t units = bytes / size;
    if (!(try_mix<Scales, Kernel>(d, s, units, volume) || ...)) {
        walk_forward(Kernel<Plain>{d, s, volume, Plain(volume)}, units);
    }
}

template <template <typename> typename Kernel, int size, typename Scales>
void mix(uint8_t *d, const uint8_t *s, int32_t bytes, int volume)
{
    mix<Kernel, size>(d, s, bytes, volume, Scales{});
}

using Mixer = void (*)(uint8_t *d, const uint8_t *s, int32_t bytes, int volume);

Mixer mixer_for(uint16_t format)
{
    switch (format) {
    case ZEPT_SAMPLE_U8:
        return mix<MixU8, 1, ScalesU8>;
    case ZEPT_SAMPLE_S8:
        return mix<MixS8, 1, Scales8>;
    case ZEPT_SAMPLE_S16LSB:
        return mix<S16<false>::Mix, 2, Scales16>;
    case ZEPT_SAMPLE_S16MSB:
        return mix<S16<true>::Mix, 2, Scales16>;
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
