// The loops of the format and rate filters in their plain form, one unit at a time: the
// reference a reader learns each filter from, and what a form runs wherever it has no
// blocks (the ends of the buffer, or all of it). Each fast form (ZEPT_audiocvt_words.cpp,
// _sse2.cpp, _altivec.cpp) derives its kernels from these and adds blocks of units.
#ifndef ZEPT_FILTERLOOPS_C_H
#define ZEPT_FILTERLOOPS_C_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <utility>

#include "audio/ZEPT_audio_c.h"

namespace zept_audio {

// Kernels: `one(i)` converts unit i of the buffer `b` in place; those that grow the data
// walk from the end.

struct SwapPairs { // unit: a byte pair
    uint8_t *b;
    static constexpr bool grows = false;
    void one(int32_t i) const
    {
        std::swap(b[2 * i], b[2 * i + 1]);
    }
};

// Inverts bit 7 of byte `at` of every unit of `size` bytes.
template <int size, int at>
struct FlipTop {
    uint8_t *b;
    static constexpr bool grows = false;
    void one(int32_t i) const
    {
        b[size * i + at] ^= 0x80;
    }
};

// Keeps byte `at` of every byte pair: unit i (one output byte) comes from pair i.
template <int at>
struct KeepByte {
    uint8_t *b;
    static constexpr bool grows = false;
    void one(int32_t i) const
    {
        b[i] = b[2 * i + at];
    }
};

// Keeps the first 16-bit sample of every 4 bytes.
struct KeepFirstOfTwo16 {
    uint8_t *b;
    static constexpr bool grows = false;
    void one(int32_t i) const
    {
        b[2 * i] = b[4 * i];
        b[2 * i + 1] = b[4 * i + 1];
    }
};

// Widens byte i to a 16-bit sample with that byte as its high byte, in the given order.
template <bool msb_first>
struct Widen {
    uint8_t *b;
    static constexpr bool grows = true;
    void one(int32_t i) const
    {
        const uint8_t v = b[i];
        b[2 * i + (msb_first ? 0 : 1)] = v;
        b[2 * i + (msb_first ? 1 : 0)] = 0;
    }
};

// Writes every unit of `size` bytes twice in a row: unit i, read `odd` bytes on, is written
// 2 × odd bytes on.
template <int size>
struct Twice {
    uint8_t *b;
    int32_t odd = 0;
    static constexpr bool grows = true;
    void one(int32_t i) const
    {
        uint8_t unit[size];
        std::copy_n(b + odd + size * i, size, unit);
        std::copy_n(unit, size, b + 2 * odd + 2 * size * i);
        std::copy_n(unit, size, b + 2 * odd + 2 * size * i + size);
    }
};

// Sums each pair of adjacent 8-bit samples, limited to the format's range.
template <bool is_signed>
struct SumPairs8 {
    uint8_t *b;
    static constexpr bool grows = false;
    void one(int32_t i) const
    {
        if constexpr (is_signed) {
            const int sum = static_cast<int8_t>(b[2 * i]) + static_cast<int8_t>(b[2 * i + 1]);
            b[i] = static_cast<uint8_t>(std::clamp(sum, -128, 127));
        } else {
            b[i] = static_cast<uint8_t>(std::min(b[2 * i] + b[2 * i + 1], 255));
        }
    }
};

// Sums each pair of adjacent 16-bit samples, limited to the format's range.
template <bool is_signed, bool msb_first>
struct SumPairs16 {
    uint8_t *b;
    static constexpr bool grows = false;
    static int32_t get(const uint8_t *p)
    {
        const auto raw = static_cast<uint16_t>(msb_first ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
        return is_signed ? static_cast<int16_t>(raw) : raw;
    }
    void one(int32_t i) const
    {
        const int32_t sum = get(b + 4 * i) + get(b + 4 * i + 2);
        const auto r = static_cast<uint16_t>(is_signed ? std::clamp(sum, -32768, 32767)
                                                       : std::min(sum, 0xFFFF));
        b[2 * i + (msb_first ? 0 : 1)] = static_cast<uint8_t>(r >> 8);
        b[2 * i + (msb_first ? 1 : 0)] = static_cast<uint8_t>(r);
    }
};

// Every loop, in the order of the Loop names below.
using Kernels =
    std::tuple<SwapPairs, FlipTop<1, 0>, FlipTop<2, 0>, FlipTop<2, 1>, KeepByte<0>, KeepByte<1>,
               KeepFirstOfTwo16, Widen<false>, Widen<true>, Twice<1>, Twice<2>, SumPairs8<false>,
               SumPairs8<true>, SumPairs16<false, false>, SumPairs16<false, true>,
               SumPairs16<true, false>, SumPairs16<true, true>>;

enum Loop {
    swap_pairs,
    flip8,
    flip16_first,
    flip16_second,
    keep_first,
    keep_second,
    keep_first16,
    widen_lsb,
    widen_msb,
    twice8,
    twice16,
    sum_u8,
    sum_s8,
    sum_u16lsb,
    sum_u16msb,
    sum_s16lsb,
    sum_s16msb,
};

// n units of the buffer at b.
using LoopFn = void (*)(uint8_t *b, int32_t n);
using Loops = std::array<LoopFn, std::tuple_size_v<Kernels>>;

// Runs a form's kernel over n units, in the direction its data needs.
template <typename Kernel>
void run(uint8_t *b, int32_t n)
{
    if constexpr (Kernel::grows) {
        walk_backward(Kernel{{b}}, n);
    } else {
        walk_forward(Kernel{{b}}, n);
    }
}

// The loops of a form: `Form<K>` is kernel K with the form's blocks, or K unchanged where the
// form has none for it.
template <template <typename> typename Form, size_t... i>
constexpr Loops loops_of(std::index_sequence<i...>)
{
    return {&run<Form<std::tuple_element_t<i, Kernels>>>...};
}

template <template <typename> typename Form>
constexpr Loops loops_of()
{
    return loops_of<Form>(std::make_index_sequence<std::tuple_size_v<Kernels>>());
}

// The forms built apart.
extern const Loops word_loops;
#if ZEPT_AUDIO_SSE2
extern const Loops sse2_loops;
#endif
#if ZEPT_AUDIO_ALTIVEC
extern const Loops altivec_loops;
#endif

} // namespace zept_audio

#endif
