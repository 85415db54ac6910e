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
#include <cmath>
#include <cstdint>

namespace zept_audio {

// Positions units + j × delta (j = 0 .. steps-1) in units of 2^-shift, all in one binade:
// x + j × d as doubles.
struct Stretch {
    int64_t units = 0;
    int64_t delta = 0;
    int shift = 0;
    int32_t steps = 0; // 0: no stretch starts here
    double x = 0.0;
    double d = 0.0;
};

// The longest stretch from x (at most `most` positions) whose sample indices stay within
// 0 .. last. Its later positions, up to the one after it, lie within 2^52 + 1 .. 2^53 - 1
// units, so that every exact sum on the way lies inside the binade and rounds on its grid.
inline Stretch stretch_at(double x, double s, int32_t most, int32_t last)
{
    if (!(x >= 1.0 && x < 0x1p31)) {
        return {};
    }
    const int shift = 52 - std::ilogb(x);
    const int64_t low = int64_t{1} << 52;
    const int64_t high = (int64_t{1} << 53) - 1;
    const auto units = static_cast<int64_t>(std::ldexp(x, shift));
    const double scaled = std::ldexp(s, shift);
    if (!(std::fabs(scaled) < 0x1p52) || units == low || units == high) {
        return {};
    }
    const double whole = std::trunc(scaled);
    const double part = scaled - whole;
    if (std::fabs(part) == 0.5) {
        return {};
    }
    const int64_t delta =
        static_cast<int64_t>(whole) + (part > 0.5 ? 1 : 0) - (part < -0.5 ? 1 : 0);
    // The highest position whose index is at most last.
    const int64_t top =
        last + int64_t{1} <= (high >> shift) ? ((last + int64_t{1}) << shift) - 1 : high;
    if (units > top) {
        return {};
    }
    int64_t steps = most;
    if (delta > 0) {
        steps = std::min({steps, (high - units) / delta, (top - units) / delta + 1});
    } else if (delta < 0) {
        steps = std::min(steps, (units - low - 1) / -delta);
    }
    if (steps < 1) {
        return {};
    }
    return {units, delta,
            shift, static_cast<int32_t>(steps),
            x,     std::ldexp(static_cast<double>(delta), -shift)};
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
        x = r.x + r.steps * r.d;
    }
}

} // namespace zept_audio

#endif
