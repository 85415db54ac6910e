// The filter loops in 16-byte blocks for PowerPC processors with AltiVec: one vector
// operation or permutation per block for the byte swaps, sign flips, byte picks, widening,
// doubling and saturating pair sums that the plain form does a byte or a sample at a time.
// Blocks store on 16-byte boundaries (the units before the first one go in plain steps) and
// load from any address. The filters take them only when the processor has AltiVec.
#include "audio/ZEPT_altivec_c.h"
#include "audio/ZEPT_filterloops_c.h"

namespace zept_audio {
namespace {

using namespace altivec;

// Kernel K with AltiVec blocks, where it has them.
template <typename K>
struct Altivec : K {
};

template <>
struct Altivec<SwapPairs> : SwapPairs {
    static constexpr int32_t block = 8;
    int32_t lead() const
    {
        return aligned_from(b, 2, INT32_MAX);
    }
    void many(int32_t i) const
    {
        store(b + 2 * i, swap16(vec_ld(2 * i, b)));
    }
};

template <int size, int at>
struct Altivec<FlipTop<size, at>> : FlipTop<size, at> {
    using FlipTop<size, at>::b;
    static constexpr int32_t block = 16 / size;
    int32_t lead() const
    {
        return aligned_from(b, size, INT32_MAX);
    }
    void many(int32_t i) const
    {
        const VU8 mask =
            size == 1 ? vec_splats(static_cast<unsigned char>(0x80))
                      : (VU8)vec_splats(static_cast<unsigned short>(at == 0 ? 0x8000 : 0x0080));
        store(b + size * i, vec_xor(vec_ld(size * i, b), mask));
    }
};

// Bytes `first`, first + 2, ... of the 32 bytes from p.
template <int first>
VU8 every_second(const uint8_t *p)
{
    const VU8 pick = {first,      first + 2,  first + 4,  first + 6,  first + 8,  first + 10,
                      first + 12, first + 14, first + 16, first + 18, first + 20, first + 22,
                      first + 24, first + 26, first + 28, first + 30};
    return vec_perm(load(p), load(p + 16), pick);
}

// The 16-bit samples `first`, first + 2, ... of the 32 bytes from p (first 0 or 1), with
// their bytes swapped when `swap`.
template <int first, bool swap>
VU8 every_second16(const uint8_t *p)
{
    constexpr int h = swap ? 1 : 0, l = swap ? 0 : 1;
    constexpr int f = 2 * first;
    const VU8 pick = {f + h,      f + l,      f + 4 + h,  f + 4 + l,  f + 8 + h,  f + 8 + l,
                      f + 12 + h, f + 12 + l, f + 16 + h, f + 16 + l, f + 20 + h, f + 20 + l,
                      f + 24 + h, f + 24 + l, f + 28 + h, f + 28 + l};
    return vec_perm(load(p), load(p + 16), pick);
}

template <int at>
struct Altivec<KeepByte<at>> : KeepByte<at> {
    using KeepByte<at>::b;
    static constexpr int32_t block = 16;
    int32_t lead() const
    {
        return aligned_from(b, 1, INT32_MAX);
    }
    void many(int32_t i) const
    {
        store(b + i, every_second<at>(b + 2 * i));
    }
};

template <>
struct Altivec<KeepFirstOfTwo16> : KeepFirstOfTwo16 {
    static constexpr int32_t block = 8;
    int32_t lead() const
    {
        return aligned_from(b, 2, INT32_MAX);
    }
    void many(int32_t i) const
    {
        store(b + 2 * i, every_second16<0, false>(b + 4 * i));
    }
};

template <bool msb_first>
struct Altivec<Widen<msb_first>> : Widen<msb_first> {
    using Widen<msb_first>::b;
    static constexpr int32_t block = 16;
    int32_t lead() const
    {
        return aligned_from(b, 2, INT32_MAX);
    }
    void many(int32_t i) const
    {
        const VU8 x = load(b + i);
        const VU8 zero = vec_splat_u8(0);
        store(b + 2 * i, msb_first ? vec_mergeh(x, zero) : vec_mergeh(zero, x));
        store(b + 2 * i + 16, msb_first ? vec_mergel(x, zero) : vec_mergel(zero, x));
    }
};

template <int size>
struct Altivec<Twice<size>> : Twice<size> {
    using Twice<size>::b;
    static constexpr int32_t block = 16 / size;
    int32_t lead() const
    {
        return aligned_from(b, 2 * size, INT32_MAX);
    }
    void many(int32_t i) const
    {
        const VU8 x = load(b + size * i);
        if constexpr (size == 1) {
            store(b + 2 * i, vec_mergeh(x, x));
            store(b + 2 * i + 16, vec_mergel(x, x));
        } else {
            store(b + 4 * i, (VU8)vec_mergeh((VU16)x, (VU16)x));
            store(b + 4 * i + 16, (VU8)vec_mergel((VU16)x, (VU16)x));
        }
    }
};

// Saturating adds are the limits the sums need.
template <bool is_signed>
struct Altivec<SumPairs8<is_signed>> : SumPairs8<is_signed> {
    using SumPairs8<is_signed>::b;
    static constexpr int32_t block = 16;
    int32_t lead() const
    {
        return aligned_from(b, 1, INT32_MAX);
    }
    void many(int32_t i) const
    {
        const VU8 x = every_second<0>(b + 2 * i), y = every_second<1>(b + 2 * i);
        store(b + i, is_signed ? (VU8)vec_adds((VS8)x, (VS8)y) : vec_adds(x, y));
    }
};

template <bool is_signed, bool msb_first>
struct Altivec<SumPairs16<is_signed, msb_first>> : SumPairs16<is_signed, msb_first> {
    using SumPairs16<is_signed, msb_first>::b;
    static constexpr int32_t block = 8;
    int32_t lead() const
    {
        return aligned_from(b, 2, INT32_MAX);
    }
    void many(int32_t i) const
    {
        const VU8 x = every_second16<0, !msb_first>(b + 4 * i);
        const VU8 y = every_second16<1, !msb_first>(b + 4 * i);
        const VU8 sum =
            is_signed ? (VU8)vec_adds((VS16)x, (VS16)y) : (VU8)vec_adds((VU16)x, (VU16)y);
        store(b + 2 * i, msb_first ? sum : swap16(sum));
    }
};

} // namespace

const Loops altivec_loops = loops_of<Altivec>();

} // namespace zept_audio
