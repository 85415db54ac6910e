// The filter loops in blocks of 16-byte vectors for PowerPC processors with AltiVec: one
// vector operation or permutation per vector for the byte swaps, sign flips, byte picks,
// widening, doubling and saturating pair sums that the plain form does a byte or a sample
// at a time. Blocks store on 16-byte boundaries (the units before the first go in plain
// steps) and load from any address, with the shift between the two worked out once before
// the blocks. The filters take them only when the processor has AltiVec.
#include "audio/ZEPT_altivec_c.h"
#include "audio/ZEPT_filterloops_c.h"

namespace zept_audio {
namespace {

using namespace altivec;

// Kernel K with AltiVec blocks, where it has them.
template <typename K>
struct Altivec : K {
};

// Blocks of `vectors` result vectors, `out` result bytes per unit, read from `in` bytes per unit at
// any alignment: `lead` finds the first aligned result and the shift of its source.
template <int in, int out, int vectors>
struct Blocks {
    static constexpr int32_t block = 16 * vectors / out;
    VU8 shift = vec_splat_u8(0);
    int32_t lead_at(const uint8_t *b)
    {
        const int32_t lead = aligned_from(b, out, INT32_MAX);
        shift = vec_lvsl(in * lead, b);
        return lead;
    }
};

template <>
struct Altivec<SwapPairs> : SwapPairs, Blocks<2, 2, 4> {
    int32_t lead()
    {
        return lead_at(b);
    }
    void many(int32_t i) const
    {
#pragma GCC unroll 8
        for (int k = 0; k < 4; ++k) {
            store(b + 2 * i + 16 * k, swap16(load_block(2 * i + 16 * k, b)));
        }
    }
};

template <int size, int at>
struct Altivec<FlipTop<size, at>> : FlipTop<size, at>, Blocks<size, size, 4> {
    using FlipTop<size, at>::b;
    int32_t lead()
    {
        return this->lead_at(b);
    }
    void many(int32_t i) const
    {
        const VU8 mask =
            size == 1 ? vec_splats(static_cast<unsigned char>(0x80))
                      : (VU8)vec_splats(static_cast<unsigned short>(at == 0 ? 0x8000 : 0x0080));
#pragma GCC unroll 8
        for (int k = 0; k < 4; ++k) {
            store(b + size * i + 16 * k, vec_xor(load_block(size * i + 16 * k, b), mask));
        }
    }
};

// Masks that pick from two vectors every second byte from `first` on, and every second
// 16-bit sample from sample `first` on (bytes swapped when `swap`).
template <int first>
VU8 every_second()
{
    return VU8{first,      first + 2,  first + 4,  first + 6,  first + 8,  first + 10,
               first + 12, first + 14, first + 16, first + 18, first + 20, first + 22,
               first + 24, first + 26, first + 28, first + 30};
}

template <int first, bool swap>
VU8 every_second16()
{
    constexpr int h = swap ? 1 : 0, l = swap ? 0 : 1;
    constexpr int f = 2 * first;
    return VU8{f + h,      f + l,      f + 4 + h,  f + 4 + l,  f + 8 + h,  f + 8 + l,
               f + 12 + h, f + 12 + l, f + 16 + h, f + 16 + l, f + 20 + h, f + 20 + l,
               f + 24 + h, f + 24 + l, f + 28 + h, f + 28 + l};
}

template <int at>
struct Altivec<KeepByte<at>> : KeepByte<at>, Blocks<2, 1, 2> {
    using KeepByte<at>::b;
    int32_t lead()
    {
        return lead_at(b);
    }
    void many(int32_t i) const
    {
        VU8 x[4];
        load_run(b + 2 * i, shift, x);
        const VU8 pick = every_second<at>();
        store(b + i, vec_perm(x[0], x[1], pick));
        store(b + i + 16, vec_perm(x[2], x[3], pick));
    }
};

template <>
struct Altivec<KeepFirstOfTwo16> : KeepFirstOfTwo16, Blocks<4, 2, 2> {
    int32_t lead()
    {
        return lead_at(b);
    }
    void many(int32_t i) const
    {
        VU8 x[4];
        load_run(b + 4 * i, shift, x);
        const VU8 pick = every_second16<0, false>();
        store(b + 2 * i, vec_perm(x[0], x[1], pick));
        store(b + 2 * i + 16, vec_perm(x[2], x[3], pick));
    }
};

template <bool msb_first>
struct Altivec<Widen<msb_first>> : Widen<msb_first>, Blocks<1, 2, 4> {
    using Widen<msb_first>::b;
    int32_t lead()
    {
        return lead_at(b);
    }
    void many(int32_t i) const
    {
        VU8 x[2];
        load_run(b + i, shift, x);
        const VU8 zero = vec_splat_u8(0);
#pragma GCC unroll 8
        for (int k = 0; k < 2; ++k) {
            store(b + 2 * i + 32 * k, msb_first ? vec_mergeh(x[k], zero) : vec_mergeh(zero, x[k]));
            store(b + 2 * i + 32 * k + 16,
                  msb_first ? vec_mergel(x[k], zero) : vec_mergel(zero, x[k]));
        }
    }
};

template <int size>
struct Altivec<Twice<size>> : Twice<size>, Blocks<size, 2 * size, 4> {
    using Twice<size>::b;
    int32_t lead()
    {
        return this->lead_at(b);
    }
    void many(int32_t i) const
    {
        VU8 x[2];
        load_run(b + size * i, this->shift, x);
#pragma GCC unroll 8
        for (int k = 0; k < 2; ++k) {
            uint8_t *to = b + 2 * size * i + 32 * k;
            if constexpr (size == 1) {
                store(to, vec_mergeh(x[k], x[k]));
                store(to + 16, vec_mergel(x[k], x[k]));
            } else {
                store(to, (VU8)vec_mergeh((VU16)x[k], (VU16)x[k]));
                store(to + 16, (VU8)vec_mergel((VU16)x[k], (VU16)x[k]));
            }
        }
    }
};

// Saturating adds are the limits the sums need.
template <bool is_signed>
struct Altivec<SumPairs8<is_signed>> : SumPairs8<is_signed>, Blocks<2, 1, 2> {
    using SumPairs8<is_signed>::b;
    int32_t lead()
    {
        return lead_at(b);
    }
    void many(int32_t i) const
    {
        VU8 x[4];
        load_run(b + 2 * i, shift, x);
#pragma GCC unroll 8
        for (int k = 0; k < 2; ++k) {
            const VU8 first = vec_perm(x[2 * k], x[2 * k + 1], every_second<0>());
            const VU8 second = vec_perm(x[2 * k], x[2 * k + 1], every_second<1>());
            store(b + i + 16 * k,
                  is_signed ? (VU8)vec_adds((VS8)first, (VS8)second) : vec_adds(first, second));
        }
    }
};

template <bool is_signed, bool msb_first>
struct Altivec<SumPairs16<is_signed, msb_first>> : SumPairs16<is_signed, msb_first>,
                                                   Blocks<4, 2, 2> {
    using SumPairs16<is_signed, msb_first>::b;
    int32_t lead()
    {
        return lead_at(b);
    }
    void many(int32_t i) const
    {
        VU8 x[4];
        load_run(b + 4 * i, shift, x);
#pragma GCC unroll 8
        for (int k = 0; k < 2; ++k) {
            const VU8 first = vec_perm(x[2 * k], x[2 * k + 1], every_second16<0, !msb_first>());
            const VU8 second = vec_perm(x[2 * k], x[2 * k + 1], every_second16<1, !msb_first>());
            const VU8 sum = is_signed ? (VU8)vec_adds((VS16)first, (VS16)second)
                                      : (VU8)vec_adds((VU16)first, (VU16)second);
            store(b + 2 * i + 16 * k, msb_first ? sum : swap16(sum));
        }
    }
};

} // namespace

const Loops altivec_loops = loops_of<Altivec>();

} // namespace zept_audio
