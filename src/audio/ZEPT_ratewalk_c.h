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

#include "audio/ZEPT_audio_c.h"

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
    return {units, delta, shift, static_cast<int32_t>(steps), x, std::ldexp(static_cast<double>(delta), -shift)};
}

// The sample indices of positions first .. first + count - 1 of a stretch. Every position
// x + j × d (d the rounded step) and every j × d lies on the binade's grid, so floating-point
// products and sums give them exactly and independently of each other.
inline void stretch_indices(const Stretch &r, int32_t first, int32_t count, int32_t *out)
{
    const double d = r.d;
    const double x = r.x + first * d;
    int32_t j = 0;
#if ZEPT_AUDIO_SSE2
    const __m128d four = _mm_set1_pd(4 * d);
    __m128d p01 = _mm_set_pd(x + d, x);
    __m128d p23 = _mm_set_pd(x + 3 * d, x + 2 * d);
    for (; count - j >= 4; j += 4) {
        const __m128i i = _mm_unpacklo_epi64(_mm_cvttpd_epi32(p01), _mm_cvttpd_epi32(p23));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + j), i);
        p01 = _mm_add_pd(p01, four);
        p23 = _mm_add_pd(p23, four);
    }
#endif
    for (; j < count; ++j) {
        out[j] = static_cast<int32_t>(x + j * d);
    }
}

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
