// The mixing kernels: a per-sample step for every format and volume and, for an instruction
// set X, blocks of whole vectors. Included only by the mixer's translation units, each of
// which compiles its own copy (everything here has internal linkage) for the instruction set
// it is built for; an instruction set is a struct of static operations on its vector type
// `V`, most of them made by ZEPT_MIX_VECTOR_OPS.
#ifndef ZEPT_MIXKERNELS_C_H
#define ZEPT_MIXKERNELS_C_H

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "audio/ZEPT_audio_c.h"

// The operations on whole vectors, from the intrinsics of prefix P (_mm, _mm256) and
// whole-register suffix W (si128, si256).
#define ZEPT_MIX_VECTOR_OPS(P, W)                                                                  \
    static constexpr int32_t bytes = sizeof(V);                                                    \
    static constexpr bool big_endian = false;                                                      \
    static V load(const uint8_t *p)                                                                \
    {                                                                                              \
        return P##_loadu_##W(reinterpret_cast<const V *>(p));                                      \
    }                                                                                              \
    static void store(uint8_t *p, V v)                                                             \
    {                                                                                              \
        P##_storeu_##W(reinterpret_cast<V *>(p), v);                                               \
    }                                                                                              \
    static V zero()                                                                                \
    {                                                                                              \
        return P##_setzero_##W();                                                                  \
    }                                                                                              \
    static V set8(int8_t x)                                                                        \
    {                                                                                              \
        return P##_set1_epi8(x);                                                                   \
    }                                                                                              \
    static V set16(int16_t x)                                                                      \
    {                                                                                              \
        return P##_set1_epi16(x);                                                                  \
    }                                                                                              \
    static V and_(V a, V b)                                                                        \
    {                                                                                              \
        return P##_and_##W(a, b);                                                                  \
    }                                                                                              \
    static V or_(V a, V b)                                                                         \
    {                                                                                              \
        return P##_or_##W(a, b);                                                                   \
    }                                                                                              \
    static V xor_(V a, V b)                                                                        \
    {                                                                                              \
        return P##_xor_##W(a, b);                                                                  \
    }                                                                                              \
    static V sub8(V a, V b)                                                                        \
    {                                                                                              \
        return P##_sub_epi8(a, b);                                                                 \
    }                                                                                              \
    static V add16(V a, V b)                                                                       \
    {                                                                                              \
        return P##_add_epi16(a, b);                                                                \
    }                                                                                              \
    static V sub16(V a, V b)                                                                       \
    {                                                                                              \
        return P##_sub_epi16(a, b);                                                                \
    }                                                                                              \
    static V adds_u8(V a, V b)                                                                     \
    {                                                                                              \
        return P##_adds_epu8(a, b);                                                                \
    }                                                                                              \
    static V subs_u8(V a, V b)                                                                     \
    {                                                                                              \
        return P##_subs_epu8(a, b);                                                                \
    }                                                                                              \
    static V adds_s8(V a, V b)                                                                     \
    {                                                                                              \
        return P##_adds_epi8(a, b);                                                                \
    }                                                                                              \
    static V adds_s16(V a, V b)                                                                    \
    {                                                                                              \
        return P##_adds_epi16(a, b);                                                               \
    }                                                                                              \
    static V subs_s16(V a, V b)                                                                    \
    {                                                                                              \
        return P##_subs_epi16(a, b);                                                               \
    }                                                                                              \
    static V min_u8(V a, V b)                                                                      \
    {                                                                                              \
        return P##_min_epu8(a, b);                                                                 \
    }                                                                                              \
    static V max_s16(V a, V b)                                                                     \
    {                                                                                              \
        return P##_max_epi16(a, b);                                                                \
    }                                                                                              \
    static V cmpgt_s8(V a, V b)                                                                    \
    {                                                                                              \
        return P##_cmpgt_epi8(a, b);                                                               \
    }                                                                                              \
    static V cmpgt_s16(V a, V b)                                                                   \
    {                                                                                              \
        return P##_cmpgt_epi16(a, b);                                                              \
    }                                                                                              \
    static V mulhi_u16(V a, V b)                                                                   \
    {                                                                                              \
        return P##_mulhi_epu16(a, b);                                                              \
    }                                                                                              \
    static V mullo16(V a, V b)                                                                     \
    {                                                                                              \
        return P##_mullo_epi16(a, b);                                                              \
    }                                                                                              \
    static V unpacklo8(V a, V b)                                                                   \
    {                                                                                              \
        return P##_unpacklo_epi8(a, b);                                                            \
    }                                                                                              \
    static V unpackhi8(V a, V b)                                                                   \
    {                                                                                              \
        return P##_unpackhi_epi8(a, b);                                                            \
    }                                                                                              \
    static V packus16(V a, V b)                                                                    \
    {                                                                                              \
        return P##_packus_epi16(a, b);                                                             \
    }                                                                                              \
    template <int n>                                                                               \
    static V srai16(V v)                                                                           \
    {                                                                                              \
        return P##_srai_epi16(v, n);                                                               \
    }                                                                                              \
    template <int n>                                                                               \
    static V srli16(V v)                                                                           \
    {                                                                                              \
        return P##_srli_epi16(v, n);                                                               \
    }                                                                                              \
    template <int n>                                                                               \
    static V slli16(V v)                                                                           \
    {                                                                                              \
        return P##_slli_epi16(v, n);                                                               \
    }                                                                                              \
    using Count = __m128i;                                                                         \
    static Count count(int n)                                                                      \
    {                                                                                              \
        return _mm_cvtsi32_si128(n);                                                               \
    }                                                                                              \
    static V sra16(V v, Count n)                                                                   \
    {                                                                                              \
        return P##_sra_epi16(v, n);                                                                \
    }

namespace zept_audio {
namespace {

// mix8[d + u]: an unsigned 8-bit sum re-biased by 128 and limited to 0..254.
constexpr std::array<uint8_t, 512> mix8 = [] {
    std::array<uint8_t, 512> table{};
    for (int i = 0; i < 512; ++i) {
        table[i] = static_cast<uint8_t>(std::clamp(i - 128, 0, 254));
    }
    return table;
}();

// The source sample scaled by volume / 128, truncated toward zero, with the product taken
// in P: 32 bits hold it for |volume| <= 65535, 64 bits for any volume.
template <typename P>
constexpr P scaled(int32_t s, int volume)
{
    return static_cast<P>(s) * volume / 128;
}

// Scaled source samples in vector lanes. The vector forms work on sign and magnitude: the
// magnitude of the product divided by 128 and rounded down is the magnitude of the quotient
// truncated toward zero. Each covers the volumes of one sign, chosen before the loop.
// `Plain` stands for volumes they do not cover, and for every volume where there is no
// vector form, with its products in P.
template <typename P>
struct Plain {
    explicit Plain(int) {}
};

template <typename Scale>
constexpr bool is_plain = false;
template <typename P>
constexpr bool is_plain<Plain<P>> = true;

// The type of a kernel's products for one sample: 32 bits for the vector forms' volumes.
template <typename Scale>
struct ProductOf {
    using type = int32_t;
};
template <typename P>
struct ProductOf<Plain<P>> {
    using type = P;
};

template <typename... Scales>
struct ScaleList {
};

// -x in the lanes where the mask is all ones.
template <typename X, typename V = typename X::V>
V negate8_where(V x, V mask)
{
    return X::sub8(X::xor_(x, mask), mask);
}

template <typename X, typename V = typename X::V>
V negate16_where(V x, V mask)
{
    return X::sub16(X::xor_(x, mask), mask);
}

// Byte magnitudes times |volume| / 128, rounded down: (m << 8) × 2 |volume| >> 16.
template <typename X, typename V = typename X::V>
V scale_magnitude8(V m, V factor)
{
    return X::packus16(X::mulhi_u16(X::unpacklo8(X::zero(), m), factor),
                       X::mulhi_u16(X::unpackhi8(X::zero(), m), factor));
}

template <bool negative>
constexpr bool has_sign(int volume)
{
    return negative ? volume < 0 : volume >= 0;
}

// Signed bytes times volume / 128, wrapped to 8 bits; |volume| <= 255 keeps the quotient's
// magnitude within a byte.
template <typename Set, bool negative>
struct Scale8 {
    using X = Set;
    using V = typename X::V;
    static constexpr bool covers(int volume)
    {
        return has_sign<negative>(volume) && std::abs(volume) <= 255;
    }
    V factor;
    explicit Scale8(int volume) : factor(X::set16(static_cast<int16_t>(2 * std::abs(volume)))) {}
    V operator()(V sv) const
    {
        const V magnitude = X::min_u8(sv, X::sub8(X::zero(), sv));
        return negate8_where<X>(scale_magnitude8<X>(magnitude, factor),
                                negative ? X::cmpgt_s8(sv, X::zero()) : X::cmpgt_s8(X::zero(), sv));
    }
};

// Unsigned bytes less 128 times volume / 128 for volumes -127 .. 128 (at -128 a source of 0
// gives +128, which wraps to -128 before the table lookup), as two magnitudes: the
// part to add and the part to subtract, at most one of them non-zero in each lane. The
// scaled magnitude is at most the source's distance from 128, so a minimum with each side
// of that distance picks its side.
template <typename Set, bool negative>
struct Split8 {
    using X = Set;
    using V = typename X::V;
    static constexpr bool covers(int volume)
    {
        return has_sign<negative>(volume) && volume >= -127 && volume <= 128;
    }
    V factor;
    explicit Split8(int volume) : factor(X::set16(static_cast<int16_t>(2 * std::abs(volume)))) {}
    void operator()(V us, V &add, V &subtract) const
    {
        const V bias = X::set8(-128);
        const V above = X::subs_u8(us, bias);
        const V below = X::subs_u8(bias, us);
        const V q = scale_magnitude8<X>(X::or_(above, below), factor);
        add = X::min_u8(q, negative ? below : above);
        subtract = X::min_u8(q, negative ? above : below);
    }
};

// Signed 16-bit samples times volume / 128 for |volume| <= 127, as two magnitudes: the part
// to add and the part to subtract, at most one of them non-zero in each lane. Each is the
// high product of one side of the sample (-32768 gives 32768, read unsigned), so no lane
// needs its sign put back.
template <typename Set, bool negative>
struct Split16 {
    using X = Set;
    using V = typename X::V;
    static constexpr bool covers(int volume)
    {
        return has_sign<negative>(volume) && std::abs(volume) <= 127;
    }
    V factor;
    explicit Split16(int volume) : factor(X::set16(static_cast<int16_t>(std::abs(volume) << 9))) {}
    void operator()(V sv, V &add, V &subtract) const
    {
        const V above = X::max_s16(sv, X::zero());
        const V below = X::sub16(above, sv);
        add = X::mulhi_u16(negative ? below : above, factor);
        subtract = X::mulhi_u16(negative ? above : below, factor);
    }
};

// Signed 16-bit samples times volume / 128, wrapped to 16 bits, for volumes up to 65535:
// the quotient is taken from both halves of the 32-bit product of the magnitude.
template <typename Set, bool negative>
struct Wide16 {
    using X = Set;
    using V = typename X::V;
    static constexpr bool covers(int volume)
    {
        return has_sign<negative>(volume) && std::abs(volume) <= 65535;
    }
    V factor;
    explicit Wide16(int volume) : factor(X::set16(static_cast<int16_t>(std::abs(volume)))) {}
    V operator()(V sv) const
    {
        const V magnitude = X::max_s16(sv, X::sub16(X::zero(), sv));
        const V q = X::or_(X::template slli16<9>(X::mulhi_u16(magnitude, factor)),
                           X::template srli16<7>(X::mullo16(magnitude, factor)));
        return negate16_where<X>(q, negative ? X::cmpgt_s16(sv, X::zero())
                                             : X::template srai16<15>(sv));
    }
};

// Signed 16-bit samples times 2^e / 128 (e = 0 .. 7), the volumes of whole halvings: the
// quotient truncated toward zero is an arithmetic shift by 7 - e after adding 2^(7-e) - 1
// to the negative samples. Unity and one halving, the common volumes, take shifts by a
// constant, which cost half as much as shifts by a count in a register.
template <typename Set>
struct Shift16 {
    using X = Set;
    using V = typename X::V;
    static constexpr bool covers(int volume)
    {
        return volume > 0 && volume <= 128 && (volume & (volume - 1)) == 0;
    }
    int shift;
    typename X::Count count;
    V round;
    explicit Shift16(int volume)
        : shift(7 - std::countr_zero(static_cast<unsigned>(volume))), count(X::count(shift)),
          round(X::set16(static_cast<int16_t>((1 << shift) - 1)))
    {
    }
    V operator()(V sv) const
    {
        if (shift == 0) {
            return sv;
        }
        if (shift == 1) {
            return X::template srai16<1>(X::add16(sv, X::template srli16<15>(sv)));
        }
        return X::sra16(X::add16(sv, X::and_(X::template srai16<15>(sv), round)), count);
    }
};

template <typename X>
using Scales8 = ScaleList<Scale8<X, false>, Scale8<X, true>>;
template <typename X>
using ScalesU8 = ScaleList<Split8<X, false>, Split8<X, true>, Scale8<X, false>, Scale8<X, true>>;
template <typename X>
using Scales16 =
    ScaleList<Shift16<X>, Split16<X, false>, Split16<X, true>, Wide16<X, false>, Wide16<X, true>>;

template <typename Scale>
constexpr bool splits = false;
template <typename X, bool negative>
constexpr bool splits<Split8<X, negative>> = true;
template <typename X, bool negative>
constexpr bool splits<Split16<X, negative>> = true;

// The units of `size` bytes in one vector of the scale's instruction set; 0 for `Plain`.
template <typename Scale, int32_t size>
constexpr int32_t vector_units()
{
    if constexpr (is_plain<Scale>) {
        return 0;
    } else {
        return Scale::X::bytes / size;
    }
}

// The kernels take the scale as a parameter: with `Plain` they have no vector form.
template <typename Scale>
struct MixU8 {
    uint8_t *d;
    const uint8_t *s;
    int volume;
    Scale scale;
    using Product = typename ProductOf<Scale>::type;
    void one(int32_t i) const
    {
        const auto u = static_cast<uint8_t>(scaled<Product>(s[i] - 128, volume) + 128);
        d[i] = mix8[d[i] + u];
    }
    static constexpr int32_t block = vector_units<Scale, 1>();
    // mix8[d + u] is d + a limited to 0..254, with a the scaled source as a signed byte: a
    // saturating signed add on d - 128 and a minimum give it.
    void many(int32_t i) const requires(block > 0)
    {
        using X = typename Scale::X;
        using V = typename X::V;
        const V limit = X::set8(-2);
        if constexpr (splits<Scale>) {
            V add, subtract;
            scale(X::load(s + i), add, subtract);
            X::store(d + i,
                     X::min_u8(X::subs_u8(X::adds_u8(X::load(d + i), add), subtract), limit));
        } else {
            const V bias = X::set8(-128);
            const V a = scale(X::xor_(X::load(s + i), bias));
            const V r = X::xor_(X::adds_s8(X::xor_(X::load(d + i), bias), a), bias);
            X::store(d + i, X::min_u8(r, limit));
        }
    }
};

template <typename Scale>
struct MixS8 {
    uint8_t *d;
    const uint8_t *s;
    int volume;
    Scale scale;
    using Product = typename ProductOf<Scale>::type;
    void one(int32_t i) const
    {
        const auto a = static_cast<int8_t>(scaled<Product>(static_cast<int8_t>(s[i]), volume));
        d[i] = static_cast<uint8_t>(std::clamp(static_cast<int8_t>(d[i]) + a, -128, 127));
    }
    static constexpr int32_t block = vector_units<Scale, 1>();
    void many(int32_t i) const requires(block > 0)
    {
        using X = typename Scale::X;
        X::store(d + i, X::adds_s8(X::load(d + i), scale(X::load(s + i))));
    }
};

// Samples in the processor's own order are loaded whole. Otherwise `swap16` turns lanes
// around, and on little-endian sets `native_msb` turns most-significant-byte-first samples
// into lanes (it may read `msb_past` samples past the vector).
template <bool msb_first>
struct S16 {
    template <typename Scale>
    struct Mix {
        uint8_t *d;
        const uint8_t *s;
        int volume;
        Scale scale;
        using Product = typename ProductOf<Scale>::type;
        static int32_t get(const uint8_t *p)
        {
            return static_cast<int16_t>(msb_first ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
        }
        void one(int32_t i) const
        {
            const auto a = static_cast<int16_t>(scaled<Product>(get(s + 2 * i), volume));
            const auto r = static_cast<uint16_t>(std::clamp(a + get(d + 2 * i), -32768, 32767));
            d[2 * i + (msb_first ? 0 : 1)] = static_cast<uint8_t>(r >> 8);
            d[2 * i + (msb_first ? 1 : 0)] = static_cast<uint8_t>(r);
        }
        static constexpr int32_t block = vector_units<Scale, 2>();
        static constexpr bool native_order = [] {
            if constexpr (block > 0) {
                return msb_first == Scale::X::big_endian;
            } else {
                return true;
            }
        }();
        // The samples a block reads past its end.
        static constexpr int32_t past = [] {
            if constexpr (msb_first && !native_order) {
                return Scale::X::msb_past;
            } else {
                return 0;
            }
        }();
        static auto native(const uint8_t *p) requires(block > 0)
        {
            using X = typename Scale::X;
            if constexpr (native_order) {
                return X::load(p);
            } else if constexpr (msb_first) {
                return X::native_msb(p);
            } else {
                return X::swap16(X::load(p));
            }
        }
        void many(int32_t i) const requires(block > 0)
        {
            using X = typename Scale::X;
            using V = typename X::V;
            V r;
            if constexpr (splits<Scale>) {
                V add, subtract;
                scale(native(s + 2 * i), add, subtract);
                r = X::subs_s16(X::adds_s16(native(d + 2 * i), add), subtract);
            } else {
                r = X::adds_s16(scale(native(s + 2 * i)), native(d + 2 * i));
            }
            X::store(d + 2 * i, native_order ? r : X::swap16(r));
        }
    };
};

// Calls run(scale) with the first scale of the list that covers the volume; false when none
// does.
template <typename... Scales, typename Run>
bool with_scale([[maybe_unused]] int volume, ScaleList<Scales...>, [[maybe_unused]] Run run)
{
    return ((Scales::covers(volume) && (run(Scales(volume)), true)) || ...);
}

// Mixes `bytes` bytes with the first scale that covers the volume, or plain steps.
template <template <typename> typename Kernel, int size, typename Scales>
void mix(uint8_t *d, const uint8_t *s, int32_t bytes, int volume)
{
    const int32_t units = bytes / size;
    const auto walk = [&](auto scale) {
        walk_forward(Kernel<decltype(scale)>{d, s, volume, scale}, units);
    };
    if (!with_scale(volume, Scales{}, walk)) {
        if (volume >= -65535 && volume <= 65535) {
            walk(Plain<int32_t>(volume));
        } else {
            walk(Plain<int64_t>(volume));
        }
    }
}

// Mixes the whole blocks from the start with the first scale that covers the volume; returns
// the bytes mixed (none when no scale covers it).
template <template <typename> typename Kernel, int size, typename Scales>
int32_t mix_blocks(uint8_t *d, const uint8_t *s, int32_t bytes, int volume)
{
    int32_t units = 0;
    with_scale(volume, Scales{}, [&](auto scale) {
        units = walk_blocks(Kernel<decltype(scale)>{d, s, volume, scale}, bytes / size);
    });
    return units * size;
}

} // namespace
} // namespace zept_audio

#endif
