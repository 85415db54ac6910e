// The position walk of the stepping rate filter against plain repeated floating-point
// addition: every position, bit for bit, and every sample index counted in integers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "audio/ZEPT_ratewalk_c.h"

namespace {

struct Walk {
    double start;
    double step; // added at every step: negative for the walk from the end
    int32_t n;
    int32_t last;
};

uint64_t bits(double x)
{
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// What the walk visited: the positions and, inside stretches, the sample indices, counted
// from the units, both ways of shifting them where both apply. One counter, four counters a
// quarter apart and, where the stretch steps by one whole sample in the walk's direction,
// the runs of consecutive indices must agree.
struct Seen {
    std::vector<double> positions;
    std::vector<int64_t> indices;
    std::vector<char> counted;
    int64_t dir;
    int64_t in_stretches = 0;
    int64_t in_runs = 0;
    Seen(int32_t n, double step)
        : positions(n, std::nan("")), indices(n, -1), counted(n, 0), dir(step < 0 ? -1 : 1)
    {
    }
    void single(int32_t j, double x)
    {
        positions.at(j) = x;
    }
    void stretch(int32_t j, const zept_audio::Stretch &r)
    {
        using namespace zept_audio;
        Counter one = counter_at(r, 0);
        Counter four[4] = {counter_at(r, 0), counter_at(r, 1), counter_at(r, 2), counter_at(r, 3)};
        for (int32_t i = 0; i < r.steps; ++i) {
            const int64_t units = r.units + i * r.delta;
            positions.at(j + i) = std::ldexp(static_cast<double>(units), -r.shift);
            counted.at(j + i) = 1;
            const uint64_t index = index_in_units<false>(units, r.shift);
            indices.at(j + i) = static_cast<int64_t>(index);
            if (r.shift >= 32 && index_in_units<true>(units, r.shift) != index) {
                ADD_FAILURE() << "the high word gives " << index_in_units<true>(units, r.shift)
                              << " at " << j + i;
                return;
            }
            if (one.index != index || four[i % 4].index != index) {
                ADD_FAILURE() << "counters give " << one.index << " and " << four[i % 4].index
                              << " at " << j + i << ", not " << index;
                return;
            }
            advance(one, stride_of(r, 1));
            advance(four[i % 4], stride_of(r, 4));
        }
        in_stretches += r.steps;
        if (!runs_at_least(r, dir, 1)) {
            return;
        }
        Runs runs(r, dir);
        for (int32_t t = 0; t < r.steps; runs.next()) {
            ASSERT_GE(runs.length(), 1) << "at " << j + t;
            for (int64_t i = 0; i < runs.length() && t < r.steps; ++i, ++t) {
                if (indices.at(j + t) != static_cast<int64_t>(runs.index()) + dir * i) {
                    ADD_FAILURE() << "run gives " << runs.index() << " + " << dir * i << " at "
                                  << j + t << ", not " << indices.at(j + t);
                    return;
                }
            }
        }
        in_runs += r.steps;
    }
};

// How many positions a walk counted in integers, and how many of them in runs.
struct Counted {
    int64_t in_stretches = 0;
    int64_t in_runs = 0;
};

// Compares one walk with the plain one.
Counted check(const Walk &w)
{
    Seen seen(w.n, w.step);
    zept_audio::walk_positions(w.start, w.step, w.n, w.last, seen);
    double x = w.start;
    for (int32_t j = 0; j < w.n; ++j, x += w.step) {
        if (bits(seen.positions[j]) != bits(x)) {
            ADD_FAILURE() << std::hexfloat << "start " << w.start << " step " << w.step << " last "
                          << w.last << ": position " << j << " is " << seen.positions[j] << ", not "
                          << x;
            return {};
        }
        if (seen.counted[j] &&
            seen.indices[j] != std::clamp(static_cast<int32_t>(x), int32_t{0}, w.last)) {
            ADD_FAILURE() << std::hexfloat << "start " << w.start << " step " << w.step << " last "
                          << w.last << ": index " << j << " at " << x << " is " << seen.indices[j];
            return {};
        }
    }
    return {seen.in_stretches, seen.in_runs};
}

// A step near `base` that lies exactly half-way between two multiples of the spacing of
// doubles in [2^e, 2^(e+1)), so that the rounding of a sum there depends on the position.
double tie_step(double base, int e)
{
    const auto m = static_cast<int64_t>(std::ldexp(base, 53 - e)) | 1;
    return std::ldexp(static_cast<double>(m), e - 53);
}

// Steps whose mantissas end after 30 to 52 bits, so that their low bits fall in different binades.
double random_step(std::mt19937_64 &random, double base)
{
    const int keep = 30 + static_cast<int>(random() % 23);
    const auto m = static_cast<int64_t>(
        std::ldexp(base * (1.0 + (random() % 1000) * 1e-4), keep - 1 - std::ilogb(base)));
    return std::ldexp(static_cast<double>(m | 1), std::ilogb(base) - keep + 1);
}

TEST(RateWalk, GivesThePositionsOfRepeatedAddition)
{
    std::mt19937_64 random(1791);
    std::vector<double> up = {44100.0 / 32000.0, 48000.0 / 44100.0, 1.5,  3.0,
                              2.0 - 0x1p-51,     1.0 + 0x1p-52,     7.25, 1000.5};
    std::vector<double> down = {44100.0 / 48000.0, 0.5,      0.25, 0.001, 1.0,
                                1.0 - 0x1p-53,     0.999999, 0.1};
    for (int e : {0, 3, 10, 17, 24}) {
        up.push_back(tie_step(44100.0 / 32000.0, e));
        down.push_back(tie_step(44100.0 / 48000.0, e));
        down.push_back(tie_step(0.3, e));
    }
    for (int i = 0; i < 8; ++i) {
        up.push_back(random_step(random, 1.2));
        down.push_back(random_step(random, 0.6));
    }
    std::vector<Walk> walks;
    for (double step : up) {
        const int32_t n = 1 + static_cast<int32_t>(random() % 60000);
        const auto end = static_cast<int32_t>(n * step);
        walks.push_back({0.0, step, n, 0x7FFFFFFF});
        // The index clamp acts at the end of the walk.
        walks.push_back({0.0, step, n, std::max(0, end - 1 - static_cast<int32_t>(random() % 4))});
        // Starts high up, at and just off a power of two.
        const double power = std::ldexp(1.0, 10 + static_cast<int>(random() % 20));
        walks.push_back({power, step, n, 0x7FFFFFFF});
        walks.push_back({std::nextafter(power, 0.0), step, n, 0x7FFFFFFF});
    }
    for (double step : down) {
        const int32_t n = 1 + static_cast<int32_t>(random() % 60000);
        // From the end of a buffer down past position 0, as the filter walks when it grows data.
        const double len = std::min(n * step + static_cast<double>(random() % 3), 1e9);
        walks.push_back({len - step, -step, n, static_cast<int32_t>(len)});
        walks.push_back({len - step, -step, n, std::max(0, static_cast<int32_t>(len) - 2)});
        const double power = std::ldexp(1.0, static_cast<int>(random() % 30));
        walks.push_back({power, -step, n, 0x7FFFFFFF});
        walks.push_back({std::nextafter(power, 1e10), -step, n, 0x7FFFFFFF});
        walks.push_back({power - step, -step, n, 0x7FFFFFFF});
    }
    // Walks that meet a power of two exactly, with steps that lie 3/8 of a spacing above a
    // multiple of it, so that a sum just across the power of two rounds differently; the
    // smallest of them do not move the position inside the binade at all.
    for (int e : {0, 2, 9, 16, 23}) {
        for (double base : {0.0, 44100.0 / 48000.0, 44100.0 / 32000.0}) {
            const double multiple = std::round(std::ldexp(base, 52 - e));
            const double step = std::ldexp(multiple + 0.375, e - 52);
            const double from_above = std::ldexp(0x1p52 + 1000 * multiple, e - 52);
            const double from_below = std::ldexp(0x1p53 - 1000 * multiple, e - 52);
            walks.push_back({from_above, -step, 3000, 0x7FFFFFFF});
            walks.push_back({from_below, step, 3000, 0x7FFFFFFF});
        }
    }
    Counted counted;
    int64_t all = 0;
    for (const Walk &w : walks) {
        const Counted c = check(w);
        counted.in_stretches += c.in_stretches;
        counted.in_runs += c.in_runs;
        all += w.n;
        if (HasFailure()) {
            return;
        }
    }
    // The integer stretches carry most of the walk, and runs a good part of it, so the
    // comparison covers them.
    EXPECT_GT(counted.in_stretches, all / 2);
    EXPECT_GT(counted.in_runs, all / 8);
}

} // namespace
