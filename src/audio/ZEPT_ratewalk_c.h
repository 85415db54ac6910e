// The position walk of the stepping rate filter: positions x, x + s, x + 2s, ... as repeated
// floating-point addition gives them, with most of them counted in integers. It speeds up
// the plain walk (one floating-point addition and conversion per sample, in
// ZEPT_audiocvt.cpp) and lets runs of consecutive samples move in blocks.
//
// Inside one binade [2^e, 2^(e+1)) every double is a multiple of u = 2^(e-52). When a sum
// x + s lands in the same binade, it is rounded to that grid, so it equals x plus s rounded
// to a multiple of u, the same amount at every step, unless s lies exactly half-way between
// two multiples (then the rounding to even depends on x). Such a stretch of positions is
// counted in units of u; at binade boundaries, below 1.0, at half-way steps and where a
// sample index would leave 0 .. last, the walk adds in floating point.
#ifndef ZEPT_RATEWALK_C_H
#define ZEPT_RATEWALK_C_H

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zept_audio {

// Positions units + j × delta (j = 0 .. steps-1) in units of 2^-shift, all in one binade.
struct Stretch {
    int64_t units = 0;
    int64_t delta = 0;
    int shift = 0;
    int32_t steps = 0; // 0: no stretch starts here
};

inline uint64_t bits_of(double x)
{
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline double from_bits(uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// A count below 2^53 as a double, from its two words: 32-bit processors convert 64-bit
// integers in a library call.
inline double to_double(int64_t v)
{
    const auto u = static_cast<uint64_t>(v);
    return static_cast<double>(static_cast<uint32_t>(u >> 32)) * 0x1p32 +
           static_cast<double>(static_cast<uint32_t>(u));
}

// The largest t <= most with t × b <= a, for 0 <= a < 2^53 and 0 < b < 2^53. The quotient
// of the doubles lies within one of a / b, and a product or two put it right: 32-bit
// processors divide 64-bit integers in a library call.
inline int64_t times_within(int64_t a, int64_t b, int32_t most)
{
    const double q = to_double(a) / to_double(b);
    if (q >= static_cast<double>(most) + 1.0) {
        return most;
    }
    auto t = static_cast<int64_t>(static_cast<int32_t>(q));
    if (t * b > a) {
        --t;
    } else if ((t + 1) * b <= a) {
        ++t;
    }
    return std::min<int64_t>(t, most);
}

// The longest stretch from x (at most `most` positions) whose sample indices stay within
// 0 .. last. Its later positions lie within 2^52 + 1 .. 2^53 - 1 units, so that every exact
// sum on the way lies inside the binade and rounds on its grid; the walk adds the next
// position in floating point. x and s are taken apart from their bits.
inline Stretch stretch_at(double x, double s, int32_t most, int32_t last)
{
    if (!(x >= 1.0 && x < 0x1p31)) {
        return {};
    }
    const int64_t low = int64_t{1} << 52;
    const int64_t high = (int64_t{1} << 53) - 1;
    const uint64_t xb = bits_of(x);
    const int shift = 1075 - static_cast<int>(xb >> 52);
    const auto units = static_cast<int64_t>((xb & (low - 1)) | low);
    if (units == low || units == high) {
        return {};
    }
    // s is its mantissa times 2^(exponent - 1075); in units the mantissa is shifted right
    // by `down` bits and rounded to the nearest whole unit (none half-way).
    const uint64_t sb = bits_of(s);
    const int exponent = static_cast<int>((sb >> 52) & 0x7FF);
    const int down = 1075 - exponent - shift;
    if (exponent == 0 || exponent == 0x7FF || down < 1) {
        return {};
    }
    const auto mantissa = static_cast<int64_t>((sb & (low - 1)) | low);
    int64_t magnitude = 0;
    if (down < 54) {
        const int64_t part = mantissa & ((int64_t{1} << down) - 1);
        const int64_t half = int64_t{1} << (down - 1);
        if (part == half) {
            return {};
        }
        magnitude = (mantissa >> down) + (part > half ? 1 : 0);
    }
    const int64_t delta = (sb >> 63) != 0 ? -magnitude : magnitude;
    // The highest position whose index is at most last.
    const int64_t top =
        last + int64_t{1} <= (high >> shift) ? ((last + int64_t{1}) << shift) - 1 : high;
    if (units > top) {
        return {};
    }
    // The positions stay at most top, which is at most high.
    int64_t steps = most;
    if (delta > 0) {
        steps = times_within(top - units, delta, most - 1) + 1;
    } else if (delta < 0) {
        steps = times_within(units - low - 1, -delta, most - 1) + 1;
    }
    return {units, delta, shift, static_cast<int32_t>(steps)};
}

// Position j of a stretch as a double: it has the binade of the first.
inline double position_of(const Stretch &r, int64_t j)
{
    const auto units = static_cast<uint64_t>(r.units + j * r.delta);
    return from_bits((static_cast<uint64_t>(1075 - r.shift) << 52) |
                     (units & ((uint64_t{1} << 52) - 1)));
}

// The sample index of a position in a stretch and the part of the position below it,
// scaled to fill 64 bits. The fractions of two positions add up to a whole sample exactly
// when the 64-bit sum of their scaled parts carries, so indices are counted without loss.
struct Counter {
    uint64_t index = 0;
    uint64_t fraction = 0;
};

// A number of steps of a stretch, split the same way: whole samples (two's complement for
// steps backward) and the scaled part below them.
struct Stride {
    uint64_t whole = 0;
    uint64_t fraction = 0;
};

// Splits units of 2^-shift (within 2^62 of zero) into a whole number and a scaled part.
inline Counter split_units(int64_t units, int shift)
{
    return {static_cast<uint64_t>(units >> shift), static_cast<uint64_t>(units) << (64 - shift)};
}

// The counter of position j of a stretch.
inline Counter counter_at(const Stretch &r, int64_t j)
{
    return split_units(r.units + j * r.delta, r.shift);
}

// `times` steps of a stretch.
inline Stride stride_of(const Stretch &r, int64_t times)
{
    const Counter c = split_units(times * r.delta, r.shift);
    return {c.index, c.fraction};
}

// Moves a counter on by a stride: one add and one add with carry.
inline void advance(Counter &c, const Stride &s)
{
    const bool carry = __builtin_add_overflow(c.fraction, s.fraction, &c.fraction);
    c.index += s.whole + (carry ? 1 : 0);
}

// The sample index of a position of a stretch, given in its units. Below 2^20 (shift 32 or
// more) the index lies in the units' high word alone, which a 32-bit processor shifts in
// one instruction where a 64-bit shift takes several.
template <bool high_word>
inline uint64_t index_in_units(int64_t units, int shift)
{
    if constexpr (high_word) {
        return static_cast<uint32_t>(static_cast<uint64_t>(units) >> 32) >> (shift - 32);
    } else {
        return static_cast<uint64_t>(units) >> shift;
    }
}

// Whether a stretch steps by dir whole samples and a part small enough that its runs of
// consecutive indices (`Runs`) hold at least `shortest` positions after the first.
inline bool runs_at_least(const Stretch &r, int64_t dir, uint64_t shortest)
{
    const Stride s = stride_of(r, 1);
    return s.whole == static_cast<uint64_t>(dir) &&
           (s.fraction == 0 || ~uint64_t{0} / s.fraction >= shortest);
}

// The runs of a stretch that steps by dir whole samples and a scaled part g: positions
// whose indices follow each other by dir. A run ends where the parts carry, which moves
// the next index one sample further. After a carry the part f lies below g, and the run
// from there holds most + 1 positions while f is at most 2^64 - 1 - most * g, else most,
// with most = (2^64 - 1) / g. The first run starts at the stretch's first position and the
// runs go on without end: the caller stops at the stretch's end.
class Runs {
  public:
    Runs(const Stretch &r, int64_t dir) : at_(counter_at(r, 0)), dir_(dir)
    {
        const uint64_t g = stride_of(r, 1).fraction;
        const uint64_t all = ~uint64_t{0};
        // g is 0 (one run) or at least 2^12 (shift is at most 52): lengths stay below 2^52.
        most_ = g == 0 ? int64_t{1} << 52 : static_cast<int64_t>(all / g);
        slack_ = all - static_cast<uint64_t>(most_) * g;
        short_span_ = static_cast<uint64_t>(most_) * g;
        long_span_ = short_span_ + g;
        length_ = g == 0 ? most_ : static_cast<int64_t>(1 + (all - at_.fraction) / g);
        span_ = static_cast<uint64_t>(length_) * g;
    }
    uint64_t index() const
    {
        return at_.index;
    }
    int64_t length() const
    {
        return length_;
    }
    void next()
    {
        at_.index += static_cast<uint64_t>(dir_ * length_ + 1);
        at_.fraction += span_;
        const bool longer = at_.fraction <= slack_;
        length_ = most_ + (longer ? 1 : 0);
        span_ = longer ? long_span_ : short_span_;
    }

  private:
    Counter at_; // at the run's first position
    int64_t dir_;
    int64_t most_;
    uint64_t slack_;
    uint64_t short_span_;
    uint64_t long_span_;
    int64_t length_;
    uint64_t span_; // the part that the run's positions add, modulo 2^64
};

// Visits n positions from x on, each the previous plus s: `v.single(j, x)` for a position
// reached in floating point, `v.stretch(j, r)` for r.steps positions counted in integers
// (j is the number of positions visited before).
template <typename Visitor>
void walk_positions(double x, double s, int32_t n, int32_t last, Visitor &&v)
{
    for (int32_t j = 0; j < n;) {
        const Stretch r = stretch_at(x, s, n - j, last);
        if (r.steps == 0) {
            v.single(j++, x);
            x += s;
            continue;
        }
        v.stretch(j, r);
        j += r.steps;
        x = position_of(r, r.steps - 1) + s;
    }
}

} // namespace zept_audio

#endif
