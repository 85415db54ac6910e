// The position walk of the stepping rate filter: positions x, x + s, x + 2s, ... as repeated
// floating-point addition gives them, with most of them counted in integers.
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

// Positions units + j × delta (j = 0 .. steps-1) in units of 2^-shift, all in one binade.
struct Stretch {
    int64_t units = 0;
    int64_t delta = 0;
    int shift = 0;
    int32_t steps = 0; // 0: no stretch starts here
};

// The longest stretch from x (at most `most` positions) whose positions and the position
// after it stay inside the binade of x, one unit clear of both ends, and whose sample
// indices stay within 0 .. last.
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
    const int64_t delta = static_cast<int64_t>(whole) + (part > 0.5 ? 1 : 0) - (part < -0.5 ? 1 : 0);
    // The highest position whose index is at most last.
    const int64_t top = last + int64_t{1} <= (high >> shift) ? ((last + int64_t{1}) << shift) - 1 : high;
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
    return {units, delta, shift, static_cast<int32_t>(steps)};
}

// The sample indices of a stretch, one after another: the position as a whole part and a
// fraction held in the top bits of 64, so that a carry out of the fraction moves the index.
struct StretchIndex {
    uint64_t fraction;
    int32_t index;
    uint64_t fraction_step;
    int32_t index_step;
    explicit StretchIndex(const Stretch &r)
        : fraction(static_cast<uint64_t>(r.units) << (64 - r.shift)),
          index(static_cast<int32_t>(r.units >> r.shift)),
          fraction_step(static_cast<uint64_t>(r.delta) << (64 - r.shift)),
          index_step(static_cast<int32_t>(r.delta >> r.shift))
    {
    }
    // The index now; then one step on.
    int32_t next()
    {
        const int32_t now = index;
        fraction += fraction_step;
        index += index_step + (fraction < fraction_step ? 1 : 0);
        return now;
    }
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
        x = std::ldexp(static_cast<double>(r.units + r.steps * r.delta), -r.shift);
    }
}

} // namespace zept_audio

#endif
