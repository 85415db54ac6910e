// Conversion plans, their filters and the builder against the byte vectors of their
// descriptions and against the plain models, with guard bytes after the promised room.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ZEPT.h"
#include "audio_forms.h"
#include "audio_reference.h"

namespace {

using reference::Filter;
using Bytes = std::vector<uint8_t>;

// Indexed by the value of reference::Filter through real(), so the ten entries keep the order of
// that enumeration; the loops over f from 0 to 9 rely on it.
constexpr ZEPT_AudioFilter real_filters[] = {
    ZEPT_ConvertEndian, ZEPT_ConvertSign, ZEPT_Convert8, ZEPT_Convert16LSB, ZEPT_Convert16MSB,
    ZEPT_ConvertStereo, ZEPT_ConvertMono, ZEPT_RateMUL2, ZEPT_RateDIV2,     ZEPT_RateSLOW};

ZEPT_AudioFilter real(Filter f)
{
    return real_filters[static_cast<int>(f)];
}

constexpr uint16_t formats[] = {ZEPT_SAMPLE_U8,     ZEPT_SAMPLE_S8,     ZEPT_SAMPLE_U16LSB,
                                ZEPT_SAMPLE_S16LSB, ZEPT_SAMPLE_U16MSB, ZEPT_SAMPLE_S16MSB};

// What the filter after the one under test was handed; it ends the chain as a filter does.
struct Handed {
    // Times the recorder ran; exactly 1 means the filter under test handed on once.
    int calls = 0;
    uint16_t format = 0;
    int32_t len = 0;
} handed;

// Installed as the second filter: it notes what the filter under test handed on and raises
// filter_index as a filter does, so the chain moves to the next slot, which one_filter_plan leaves
// null.
void record(ZEPT_AudioCVT *cvt, uint16_t format)
{
    ++handed.calls;
    handed.format = format;
    // len_converted at this point is the length the filter under test produced.
    handed.len = cvt->len_converted;
    ++cvt->filter_index;
}

// A plan of one filter followed by the recorder.
ZEPT_AudioCVT one_filter_plan(ZEPT_AudioFilter filter, uint8_t *buf, int32_t len, double step = 0.0)
{
    // Value-initialised, so every slot from the third on is null and the chain ends after the
    // recorder; handed is reset for each plan.
    ZEPT_AudioCVT cvt{};
    cvt.buf = buf;
    cvt.len = len;
    cvt.rate_step = step;
    cvt.filters[0] = filter;
    cvt.filters[1] = record;
    handed = {};
    return cvt;
}

// One filter's run: in becomes out, and format_out is the format the recorder must be handed; step
// matters only for the slow rate filter.
struct Vector {
    Filter filter;
    uint16_t format;
    Bytes in;
    Bytes out;
    uint16_t format_out;
    double step = 0.0;
};

TEST(AudioFilters, GiveTheDescribedBytes)
{
    // Endian swaps pairs and leaves an odd last byte, Sign flips the top bit of the high byte
    // (first in MSB, second in LSB), To8 keeps the high byte, Mono adds each pair with saturation
    // (0x80 + 0x80 in U8 gives 0xFF, -128 + -1 in S8 gives -128) and drops an odd last sample,
    // Div2 keeps the first of each pair, and Slow at step 1.5 over four 16-bit samples picks
    // samples 0 and 1.
    const Vector cases[] = {
        {Filter::Endian, ZEPT_SAMPLE_S16LSB, {1, 2, 3, 4}, {2, 1, 4, 3}, ZEPT_SAMPLE_S16MSB},
        {Filter::Endian, ZEPT_SAMPLE_S16LSB, {1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}, 0x9010},
        {Filter::Sign, ZEPT_SAMPLE_S16MSB, {0x12, 0x34}, {0x92, 0x34}, 0x1010},
        {Filter::Sign, ZEPT_SAMPLE_S16LSB, {0x12, 0x34}, {0x12, 0xB4}, 0x0010},
        {Filter::Sign,
         ZEPT_SAMPLE_S8,
         {0x00, 0x7F, 0x80, 0xFF},
         {0x80, 0xFF, 0x00, 0x7F},
         ZEPT_SAMPLE_U8},
        {Filter::To8, ZEPT_SAMPLE_S16LSB, {0x34, 0x12, 0x78, 0x56}, {0x12, 0x56}, ZEPT_SAMPLE_S8},
        {Filter::To8, ZEPT_SAMPLE_S16MSB, {0x12, 0x34, 0x56, 0x78}, {0x12, 0x56}, ZEPT_SAMPLE_S8},
        {Filter::To8, ZEPT_SAMPLE_U16LSB, {0x34, 0x12}, {0x12}, ZEPT_SAMPLE_U8},
        {Filter::To16LSB, ZEPT_SAMPLE_U8, {0x12, 0x34}, {0, 0x12, 0, 0x34}, 0x0010},
        {Filter::To16LSB, ZEPT_SAMPLE_S8, {0x12, 0x34}, {0, 0x12, 0, 0x34}, 0x8010},
        {Filter::To16MSB, ZEPT_SAMPLE_U8, {0x12, 0x34}, {0x12, 0, 0x34, 0}, 0x1010},
        {Filter::Stereo, ZEPT_SAMPLE_U8, {1, 2}, {1, 1, 2, 2}, ZEPT_SAMPLE_U8},
        {Filter::Stereo,
         ZEPT_SAMPLE_S16LSB,
         {1, 2, 3, 4},
         {1, 2, 1, 2, 3, 4, 3, 4},
         ZEPT_SAMPLE_S16LSB},
        {Filter::Mono, ZEPT_SAMPLE_U8, {0x10, 0x20}, {0x30}, ZEPT_SAMPLE_U8},
        {Filter::Mono, ZEPT_SAMPLE_U8, {0x80, 0x80}, {0xFF}, ZEPT_SAMPLE_U8},
        {Filter::Mono, ZEPT_SAMPLE_S8, {0x7F, 0x01}, {0x7F}, ZEPT_SAMPLE_S8},
        {Filter::Mono, ZEPT_SAMPLE_S8, {0x80, 0xFF}, {0x80}, ZEPT_SAMPLE_S8},
        {Filter::Mono, ZEPT_SAMPLE_S8, {0x05, 0xFB}, {0x00}, ZEPT_SAMPLE_S8},
        {Filter::Mono, ZEPT_SAMPLE_S8, {0x10, 0x20, 0x30}, {0x30}, ZEPT_SAMPLE_S8},
        {Filter::Mono,
         ZEPT_SAMPLE_S16LSB,
         {0xFF, 0x7F, 0x01, 0x00},
         {0xFF, 0x7F},
         ZEPT_SAMPLE_S16LSB},
        {Filter::Mono,
         ZEPT_SAMPLE_S16MSB,
         {0x80, 0x00, 0xFF, 0xFF},
         {0x80, 0x00},
         ZEPT_SAMPLE_S16MSB},
        {Filter::Mono,
         ZEPT_SAMPLE_U16LSB,
         {0xFF, 0xFF, 0x01, 0x00},
         {0xFF, 0xFF},
         ZEPT_SAMPLE_U16LSB},
        {Filter::Mul2, ZEPT_SAMPLE_U8, {1, 2, 3}, {1, 1, 2, 2, 3, 3}, ZEPT_SAMPLE_U8},
        {Filter::Mul2,
         ZEPT_SAMPLE_S16MSB,
         {1, 2, 3, 4},
         {1, 2, 1, 2, 3, 4, 3, 4},
         ZEPT_SAMPLE_S16MSB},
        {Filter::Div2, ZEPT_SAMPLE_U8, {1, 2, 3, 4, 5}, {1, 3}, ZEPT_SAMPLE_U8},
        {Filter::Div2,
         ZEPT_SAMPLE_S16LSB,
         {1, 2, 3, 4, 5, 6, 7, 8},
         {1, 2, 5, 6},
         ZEPT_SAMPLE_S16LSB},
        {Filter::Slow, ZEPT_SAMPLE_U8, {0x10, 0x20, 0x30, 0x40}, {0x10, 0x30}, ZEPT_SAMPLE_U8, 2.0},
        {Filter::Slow,
         ZEPT_SAMPLE_U8,
         {0x10, 0x20, 0x30, 0x40},
         {0x10, 0x10, 0x20, 0x20, 0x30, 0x30, 0x40, 0x40},
         ZEPT_SAMPLE_U8,
         0.5},
        {Filter::Slow,
         ZEPT_SAMPLE_U8,
         {0x10, 0x20, 0x30, 0x40},
         {0x10, 0x20, 0x30, 0x40},
         ZEPT_SAMPLE_U8,
         1.0},
        {Filter::Slow,
         ZEPT_SAMPLE_S16LSB,
         {1, 2, 3, 4, 5, 6, 7, 8},
         {1, 2, 3, 4},
         ZEPT_SAMPLE_S16LSB,
         1.5},
    };
    for (const Vector &c : cases) {
        SCOPED_TRACE("filter " + std::to_string(static_cast<int>(c.filter)) + " format " +
                     std::to_string(c.format));
        Bytes buf = c.in;
        // Room for the larger of input and output, so a growing filter writes inside the buffer
        // while len stays the input length.
        buf.resize(std::max(c.in.size(), c.out.size()));
        ZEPT_AudioCVT cvt =
            one_filter_plan(real(c.filter), buf.data(), static_cast<int32_t>(c.in.size()), c.step);
        cvt.src_format = c.format;
        ASSERT_EQ(ZEPT_ConvertAudio(&cvt), 0);
        // Only the first out.size() bytes are compared; the bytes after them are not checked here.
        EXPECT_EQ(Bytes(buf.begin(), buf.begin() + static_cast<long>(c.out.size())), c.out);
        EXPECT_EQ(cvt.len_converted, static_cast<int32_t>(c.out.size()));
        EXPECT_EQ(handed.calls, 1);
        EXPECT_EQ(handed.format, c.format_out);
        // The recorder saw the final length, so the filter set len_converted before handing on.
        EXPECT_EQ(handed.len, cvt.len_converted);
    }
}

// Widths other than 8 and 16: the rate filters leave the data and still set the length.
TEST(AudioFilters, RateFiltersOnOtherWidthsOnlySetTheLength)
{
    const struct {
        Filter filter;
        double step;
        int32_t len;
    } cases[] = {{Filter::Mul2, 0, 16}, {Filter::Div2, 0, 4}, {Filter::Slow, 2.5, 3}};
    for (const auto &c : cases) {
        // The buffer holds 16 bytes for a length of 8, so even a doubling write stays inside it
        // and would show as a change.
        Bytes buf = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        const Bytes before = buf;
        ZEPT_AudioCVT cvt = one_filter_plan(real(c.filter), buf.data(), 8, c.step);
        cvt.src_format = 0x8020;
        ASSERT_EQ(ZEPT_ConvertAudio(&cvt), 0);
        EXPECT_EQ(buf, before);
        EXPECT_EQ(cvt.len_converted, c.len);
        EXPECT_EQ(handed.calls, 1);
        // The rate filters hand on the format they got.
        EXPECT_EQ(handed.format, 0x8020);
    }
}

class AudioFilterForm : public AudioForms {};

ZEPT_INSTANTIATE_AUDIO_FORMS(AudioFilterForm);

// Every filter over random data of every length up to a few blocks and some longer ones, at
// every alignment, in every format and some odd ones, matches the model byte for byte across
// the whole buffer, so a write past the room it may use shows up. In each form the filters
// can take.
TEST_P(AudioFilterForm, MatchTheModelAtEveryLengthAndAlignment)
{
    // A fixed seed makes each failure repeat with the same data.
    std::mt19937 random(4242);
    constexpr uint16_t odd_formats[] = {0x0020, 0x8018, 0x1008, 0x0028};
    std::vector<uint16_t> all(std::begin(formats), std::end(formats));
    all.insert(all.end(), std::begin(odd_formats), std::end(odd_formats));
    constexpr double steps[] = {
        0.25, 0.5, 0.7, 1.0, 1.5, 2.0, 3.7, 44100.0 / 48000.0, 48000.0 / 44100.0};
    for (int f = 0; f < 10; ++f) {
        const auto filter = static_cast<Filter>(f);
        for (uint16_t format : all) {
            // Every length from 0 to 100, then random strides of 1 to 16 up to 300.
            for (int32_t len = 0; len <= 300; len += len < 100 ? 1 : 1 + random() % 16) {
                // An offset of 0 to 15 bytes moves the data off any alignment the buffer had.
                const int offset = static_cast<int>(random() % 16);
                const double step = steps[random() % std::size(steps)];
                // The room a filter may use: at most twice len, and for Slow len / step when step
                // is below 1, so len 100 at step 0.25 gives 400.
                const size_t room = static_cast<size_t>(
                    filter == Filter::Slow ? std::max(len / step, len + 0.0) : 2 * len);
                // 16 random bytes past the room, compared with the model's copy, catch any write
                // beyond it.
                Bytes buf(offset + room + 16);
                for (uint8_t &b : buf) {
                    b = static_cast<uint8_t>(random());
                }
                Bytes model = buf;
                reference::Data d{model.data() + offset, len, format, step};
                // The model runs on its own copy, so the two buffers differ only where the filter
                // and the model disagree.
                reference::run(filter, d);
                ZEPT_AudioCVT cvt = one_filter_plan(real(filter), buf.data() + offset, len, step);
                cvt.src_format = format;
                ASSERT_EQ(ZEPT_ConvertAudio(&cvt), 0);
                ASSERT_EQ(buf, model) << "filter " << f << " format " << format << " len " << len
                                      << " offset " << offset << " step " << step;
                ASSERT_EQ(cvt.len_converted, d.len);
                // The handed format is compared too, so a filter must change the format exactly as
                // the model does.
                ASSERT_EQ(handed.format, d.format);
            }
        }
    }
}

// Long buffers, where positions run through many binades: random steps, steps whose low
// bits put a sum exactly half-way between two representable positions (ties), and steps
// far below one. The whole buffer, room beyond the output included, matches the model.
TEST(AudioFilters, RateSlowMatchesTheModelOnLongBuffers)
{
    std::mt19937_64 random(2718);
    // 1 + 2^-52 and 1 - 2^-53 are the doubles next to 1 on either side, and 2 - 2^-51 lies close
    // below 2, so positions drift by the smallest amounts.
    std::vector<double> steps = {
        1.0 + 0x1p-52, 1.0 - 0x1p-53,     2.0 - 0x1p-51,     0.5,      1.5,     3.0, 0.001,
        0.0123,        44100.0 / 32000.0, 44100.0 / 48000.0, 0.999999, 1.000001};
    for (int i = 0; i < 24; ++i) {
        // A mantissa that ends after 30 to 52 bits, so that ties fall in different binades.
        const int bits = 30 + static_cast<int>(random() % 23);
        // A bits-wide integer with its top and bottom bits set, divided by 2^(bits - 1), lies in
        // [1, 2) and has exactly bits - 1 fraction bits, the last of them 1.
        const double mantissa = std::ldexp(
            static_cast<double>((random() >> (64 - bits)) | 1 | (uint64_t{1} << (bits - 1))),
            -bits + 1);
        // Scaled by 2^-2 to 2^2, so the steps lie in [0.25, 8).
        steps.push_back(std::ldexp(mantissa, static_cast<int>(random() % 5) - 2));
    }
    for (double step : steps) {
        for (uint16_t format : {ZEPT_SAMPLE_U8, ZEPT_SAMPLE_S16MSB}) {
            // Small steps stretch the output by 1 / step, so their length stops at 3000: at step
            // 0.001 that is still about 3 MB of output.
            const auto len = static_cast<int32_t>(1 + random() % (step < 0.1 ? 3000 : 150000));
            const int offset = static_cast<int>(random() % 16);
            const size_t room = static_cast<size_t>(std::max(len / step, len + 0.0));
            Bytes buf(offset + room + 16);
            for (uint8_t &b : buf) {
                b = static_cast<uint8_t>(random());
            }
            Bytes model = buf;
            reference::Data d{model.data() + offset, len, format, step};
            reference::run(Filter::Slow, d);
            ZEPT_AudioCVT cvt = one_filter_plan(ZEPT_RateSLOW, buf.data() + offset, len, step);
            cvt.src_format = format;
            ASSERT_EQ(ZEPT_ConvertAudio(&cvt), 0);
            ASSERT_EQ(cvt.len_converted, d.len) << "step " << step;
            // ASSERT_TRUE keeps a failure from printing both buffers, which reach megabytes.
            ASSERT_TRUE(buf == model) << "format " << format << " len " << len << " offset "
                                      << offset << " step " << std::hexfloat << step;
        }
    }
}

// Lengths of 0 leave the buffer, give a length of 0 and run the next filter.
TEST(AudioFilters, EmptyDataStillChains)
{
    // Each of the ten filters; the step of 0.5 is one the slow rate filter accepts.
    for (ZEPT_AudioFilter filter : real_filters) {
        uint8_t byte = 0x5A;
        // A length of 0 over a single byte: any write would change 0x5A.
        ZEPT_AudioCVT cvt = one_filter_plan(filter, &byte, 0, 0.5);
        cvt.src_format = ZEPT_SAMPLE_S16LSB;
        ASSERT_EQ(ZEPT_ConvertAudio(&cvt), 0);
        EXPECT_EQ(byte, 0x5A);
        EXPECT_EQ(cvt.len_converted, 0);
        EXPECT_EQ(handed.calls, 1);
    }
}

TEST(AudioFilters, RateSlowRefusesStepsThatAreNotPositiveNumbers)
{
    // Zero, negative zero, negative, NaN and negative infinity, and also the tiny positive 1e-300,
    // are all refused.
    const double steps[] = {0.0,
                            -0.0,
                            -1.0,
                            std::numeric_limits<double>::quiet_NaN(),
                            -std::numeric_limits<double>::infinity(),
                            1e-300};
    for (double step : steps) {
        SCOPED_TRACE(step);
        Bytes buf(64, 0x33);
        ZEPT_AudioCVT cvt = one_filter_plan(ZEPT_RateSLOW, buf.data(), 16, step);
        cvt.src_format = ZEPT_SAMPLE_U8;
        ZEPT_ClearError();
        EXPECT_EQ(ZEPT_ConvertAudio(&cvt), -1);
        EXPECT_EQ(buf, Bytes(64, 0x33));
        EXPECT_EQ(cvt.len_converted, 0);
        // The refusal comes before handing on, so the recorder never runs.
        EXPECT_EQ(handed.calls, 0);
        // rfind at position 0 tests only that the message starts with this prefix.
        EXPECT_EQ(std::string(ZEPT_GetError()).rfind("ZEPT_RateSLOW(): rate_step", 0), 0u)
            << ZEPT_GetError();
    }
}

TEST(AudioConvert, WithoutBufferFailsAndLeavesThePlan)
{
    ZEPT_AudioCVT cvt{};
    cvt.len = 10;
    cvt.len_converted = 7;
    cvt.filter_index = 3;
    cvt.filters[0] = ZEPT_ConvertSign;
    ZEPT_ClearError();
    // With no buffer the conversion fails before touching the plan: len_converted and filter_index
    // keep 7 and 3.
    EXPECT_EQ(ZEPT_ConvertAudio(&cvt), -1);
    EXPECT_STREQ(ZEPT_GetError(), "No buffer allocated for conversion");
    EXPECT_EQ(cvt.len_converted, 7);
    EXPECT_EQ(cvt.filter_index, 3);
}

TEST(AudioConvert, PlanWithoutFiltersKeepsTheLength)
{
    uint8_t data[3] = {1, 2, 3};
    ZEPT_AudioCVT cvt{};
    cvt.buf = data;
    cvt.len = 3;
    EXPECT_EQ(ZEPT_ConvertAudio(&cvt), 0);
    // With no filters the output is the input, so len_converted takes len.
    EXPECT_EQ(cvt.len_converted, 3);
}

// A caller's plan that fills all ten slots stops after the tenth filter.
TEST(AudioConvert, FullPlanStopsAtTheLastSlot)
{
    Bytes buf(4, 0);
    ZEPT_AudioCVT cvt{};
    cvt.buf = buf.data();
    cvt.len = 4;
    cvt.src_format = ZEPT_SAMPLE_U8;
    for (ZEPT_AudioFilter &slot : cvt.filters) {
        slot = ZEPT_ConvertSign;
    }
    // Ten sign flips of a U8 zero give 0 again, an even count, and filter_index 10 shows every
    // slot ran.
    EXPECT_EQ(ZEPT_ConvertAudio(&cvt), 0);
    EXPECT_EQ(buf, Bytes(4, 0));
    EXPECT_EQ(cvt.filter_index, 10);
}

// One build request and the plan it must give: the filters in slot order, and the expected
// len_multiplier and len_ratio.
struct BuildCase {
    uint16_t src_format;
    uint8_t src_channels;
    int src_rate;
    uint16_t dst_format;
    uint8_t dst_channels;
    int dst_rate;
    std::vector<Filter> filters;
    int32_t len_multiplier;
    double len_ratio;
};

TEST(AudioBuild, FollowsTheRules)
{
    using enum Filter;
    // Rate changes that are not powers of two, such as 44100 to 44150 or 48000 to 44100, add no
    // filter. U8 mono at 22050 to S16LSB stereo at 44100 doubles three times, so multiplier and
    // ratio are 8; 1 to 6 channels gives two Stereo and 2 to 3 none. In the last case six Stereo
    // give 64 channels and To8 halves once: multiplier 64, ratio 32.
    const BuildCase cases[] = {
        {ZEPT_SAMPLE_S16LSB, 2, 44100, ZEPT_SAMPLE_S16LSB, 2, 44150, {}, 1, 1.0},
        {ZEPT_SAMPLE_U8,
         1,
         22050,
         ZEPT_SAMPLE_S16LSB,
         2,
         44100,
         {Sign, To16LSB, Stereo, Mul2},
         8,
         8.0},
        {ZEPT_SAMPLE_S16MSB,
         2,
         22050,
         ZEPT_SAMPLE_U8,
         1,
         22050,
         {Endian, Sign, To8, Mono},
         1,
         0.25},
        {ZEPT_SAMPLE_U8, 1, 8000, ZEPT_SAMPLE_U16MSB, 1, 8000, {To16MSB}, 2, 2.0},
        {ZEPT_SAMPLE_U8, 1, 11025, ZEPT_SAMPLE_U8, 1, 44100, {Mul2, Mul2}, 4, 4.0},
        {ZEPT_SAMPLE_U8, 1, 44100, ZEPT_SAMPLE_U8, 1, 22050, {Div2}, 1, 0.5},
        {ZEPT_SAMPLE_U8, 1, 8000, ZEPT_SAMPLE_U8, 1, 11025, {}, 1, 1.0},
        {ZEPT_SAMPLE_U8, 1, 48000, ZEPT_SAMPLE_U8, 1, 44100, {}, 1, 1.0},
        {ZEPT_SAMPLE_U8, 1, 8000, ZEPT_SAMPLE_U8, 6, 8000, {Stereo, Stereo}, 4, 4.0},
        {ZEPT_SAMPLE_U8, 6, 8000, ZEPT_SAMPLE_U8, 1, 8000, {Mono}, 1, 0.5},
        {ZEPT_SAMPLE_U8, 4, 8000, ZEPT_SAMPLE_U8, 1, 8000, {Mono, Mono}, 1, 0.25},
        {ZEPT_SAMPLE_U8, 2, 8000, ZEPT_SAMPLE_U8, 3, 8000, {}, 1, 1.0},
        {ZEPT_SAMPLE_S16MSB, 1, 8000, 0x8020, 1, 8000, {Endian}, 1, 1.0}, // no width filter to 32
                                                                          // bits
        // Nine filters fit, and the slot after them is null.
        {ZEPT_SAMPLE_S16MSB,
         1,
         8000,
         ZEPT_SAMPLE_U8,
         64,
         8000,
         {Endian, Sign, To8, Stereo, Stereo, Stereo, Stereo, Stereo, Stereo},
         64,
         32.0},
    };
    for (const BuildCase &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.src_format << "/" << int(c.src_channels) << "/" << c.src_rate << " to "
                     << c.dst_format << "/" << int(c.dst_channels) << "/" << c.dst_rate);
        ZEPT_AudioCVT cvt;
        // The 0xEE fill shows which fields the builder writes: src_format keeps 0xEEEE when
        // nothing is needed.
        std::memset(&cvt, 0xEE, sizeof cvt);
        // A plan is needed exactly when it has at least one filter.
        const int needed = c.filters.empty() ? 0 : 1;
        ASSERT_EQ(ZEPT_BuildAudioCVT(&cvt, c.src_format, c.src_channels, c.src_rate, c.dst_format,
                                     c.dst_channels, c.dst_rate),
                  needed);
        EXPECT_EQ(cvt.needed, needed);
        ASSERT_EQ(cvt.filter_index, static_cast<int32_t>(c.filters.size()));
        for (size_t i = 0; i < c.filters.size(); ++i) {
            EXPECT_EQ(cvt.filters[i], real(c.filters[i])) << "slot " << i;
        }
        // The slot after the last filter must be null, so the chain stops there.
        EXPECT_EQ(cvt.filters[c.filters.size()], nullptr);
        EXPECT_EQ(cvt.len_multiplier, c.len_multiplier);
        // Exact comparison holds because every ratio here is a power of two.
        EXPECT_EQ(cvt.len_ratio, c.len_ratio);
        // A built plan leaves rate_step at 0 in every case here.
        EXPECT_EQ(cvt.rate_step, 0.0);
        if (needed != 0) {
            EXPECT_EQ(cvt.src_format, c.src_format);
            EXPECT_EQ(cvt.dst_format, c.dst_format);
            // A needed plan comes back without a buffer or length; the caller sets both before
            // converting.
            EXPECT_EQ(cvt.buf, nullptr);
            EXPECT_EQ(cvt.len, 0);
        } else {
            EXPECT_EQ(cvt.src_format, 0xEEEE); // left as it was
        }
    }
}

// Requests that would need more than nine filters, or would never stop appending, are
// refused with an empty plan and a message that names the cause.
TEST(AudioBuild, RefusesPlansThatDoNotFit)
{
    // 100 to 102400 is 100 * 1024, ten rate doublings; 8000 mono to 128 channels at 32000 needs
    // seven Stereo, two Mul2 and the format filter, ten in all.
    constexpr const char *too_many =
        "ZEPT_BuildAudioCVT(): the conversion needs more than 9 filters";
    const struct {
        uint8_t src_channels;
        int src_rate;
        uint8_t dst_channels;
        int dst_rate;
        const char *message;
    } cases[] = {
        // doubling 0 channels never reaches 2
        {0, 8000, 2, 8000, "ZEPT_BuildAudioCVT(): a source of 0 channels can't become 2 channels"},
        // doubling a rate of 0 never reaches 44100
        {1, 0, 1, 44100, "ZEPT_BuildAudioCVT(): the rate 0 can't be doubled to 44100"},
        {1, 44100, 1, 0, "ZEPT_BuildAudioCVT(): the rate 0 can't be doubled to 44100"},
        {1, 100, 1, 102400, too_many}, // ten rate doublings
        // the doubling wraps to 0
        {1, -1, 1, std::numeric_limits<int>::min(),
         "ZEPT_BuildAudioCVT(): the rate -2147483648 can't be doubled to -1"},
        {1, 8000, 128, 32000, too_many}, // seven channel and two rate doublings, plus the format
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.src_channels) << "/" << c.src_rate << " to "
                                          << int(c.dst_channels) << "/" << c.dst_rate);
        ZEPT_AudioCVT cvt;
        std::memset(&cvt, 0xEE, sizeof cvt);
        ZEPT_ClearError();
        EXPECT_EQ(ZEPT_BuildAudioCVT(&cvt, ZEPT_SAMPLE_U8, c.src_channels, c.src_rate,
                                     ZEPT_SAMPLE_S8, c.dst_channels, c.dst_rate),
                  -1);
        EXPECT_STREQ(ZEPT_GetError(), c.message);
        // The refused plan is reset over the 0xEE fill: not needed, no filters, multiplier 1 and
        // ratio 1.
        EXPECT_EQ(cvt.needed, 0);
        EXPECT_EQ(cvt.filter_index, 0);
        EXPECT_EQ(cvt.filters[0], nullptr);
        EXPECT_EQ(cvt.len_multiplier, 1);
        EXPECT_EQ(cvt.len_ratio, 1.0);
    }
}

TEST(AudioBuild, RefusesANullPlan)
{
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_BuildAudioCVT(nullptr, ZEPT_SAMPLE_U8, 1, 8000, ZEPT_SAMPLE_S8, 1, 8000), -1);
    EXPECT_STREQ(ZEPT_GetError(), "ZEPT_BuildAudioCVT(): passed a NULL cvt");
}

TEST(AudioConvert, RefusesANullPlan)
{
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_ConvertAudio(nullptr), -1);
    EXPECT_STREQ(ZEPT_GetError(), "ZEPT_ConvertAudio(): passed a NULL cvt");
}

// An output of 2 GiB or more has no length: a built plan is refused before its first filter
// writes, and a doubling filter in a caller's plan that promises less room refuses its data.
// The buffer is far smaller than the length, so any write would leave it.
TEST(AudioConvert, RefusesOutputsOf2GiBOrMore)
{
    // 2^30 + 1 bytes doubled are 2^31 + 2, which a 32-bit length cannot hold.
    constexpr int32_t len = (1 << 30) + 1;
    Bytes buf(64, 0x33);
    ZEPT_AudioCVT built{};
    // 8000 to 16000 is one Mul2, a plan that promises twice the length, so the runner refuses it
    // before any filter.
    ASSERT_EQ(ZEPT_BuildAudioCVT(&built, ZEPT_SAMPLE_U8, 1, 8000, ZEPT_SAMPLE_U8, 1, 16000), 1);
    built.buf = buf.data();
    built.len = len;
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_ConvertAudio(&built), -1);
    EXPECT_STREQ(ZEPT_GetError(), "ZEPT_ConvertAudio(): 1073741825 bytes grow to 2 GiB or more");
    // The 64-byte buffer is unchanged, so no filter wrote.
    EXPECT_EQ(buf, Bytes(64, 0x33));

    const struct {
        ZEPT_AudioFilter filter;
        const char *name;
    } doubling[] = {{ZEPT_Convert16LSB, "ZEPT_Convert16LSB"},
                    {ZEPT_Convert16MSB, "ZEPT_Convert16MSB"},
                    {ZEPT_ConvertStereo, "ZEPT_ConvertStereo"},
                    {ZEPT_RateMUL2, "ZEPT_RateMUL2"}};
    for (const auto &d : doubling) {
        SCOPED_TRACE(d.name);
        // This plan's len_multiplier stays 0 from value-initialisation, so the refusal must come
        // from the doubling filter itself, before the recorder.
        ZEPT_AudioCVT cvt = one_filter_plan(d.filter, buf.data(), len);
        cvt.src_format = ZEPT_SAMPLE_U8;
        ZEPT_ClearError();
        EXPECT_EQ(ZEPT_ConvertAudio(&cvt), -1);
        EXPECT_EQ(std::string(ZEPT_GetError()),
                  std::string(d.name) + "(): twice 1073741825 bytes is 2 GiB or more");
        EXPECT_EQ(cvt.len_converted, 0);
        EXPECT_EQ(handed.calls, 0);
        EXPECT_EQ(buf, Bytes(64, 0x33));
    }
}

// A caller's filter may end the chain without handing on: the conversion still succeeded.
TEST(AudioConvert, ACallersFilterMayEndTheChain)
{
    Bytes buf = {1, 2, 3, 4};
    ZEPT_AudioCVT cvt{};
    cvt.buf = buf.data();
    cvt.len = 4;
    cvt.src_format = ZEPT_SAMPLE_U8;
    cvt.filters[0] = ZEPT_ConvertSign;
    // This filter leaves filter_index at 1, so the third slot never runs: the bytes show one sign
    // flip, 1 to 0x81, not two.
    cvt.filters[1] = [](ZEPT_AudioCVT *c, uint16_t) { c->len_converted = 3; };
    cvt.filters[2] = ZEPT_ConvertSign;
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_ConvertAudio(&cvt), 0);
    // An empty message shows that ending the chain early sets no error.
    EXPECT_STREQ(ZEPT_GetError(), "");
    EXPECT_EQ(cvt.filter_index, 1);
    EXPECT_EQ(cvt.len_converted, 3);
    EXPECT_EQ(buf, (Bytes{0x81, 0x82, 0x83, 0x84}));
}

// Whole plans between every pair of formats, the channel counts 1, 2, 4, 6 and rates from
// 8000 to 96000, built and run by the library and by the model, on random data with guard
// bytes after len * len_multiplier.
TEST(AudioPlans, MatchTheModelForEveryRequest)
{
    std::mt19937 random(77);
    constexpr uint8_t channel_counts[] = {1, 2, 4, 6};
    constexpr int rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000};
    constexpr size_t guard = 32;
    for (uint16_t src_format : formats) {
        for (uint16_t dst_format : formats) {
            for (uint8_t src_channels : channel_counts) {
                for (uint8_t dst_channels : channel_counts) {
                    for (int src_rate : rates) {
                        // One random target rate per source rate keeps the run count at 6 * 6 * 4
                        // * 4 * 9 = 5184.
                        const int dst_rate = rates[random() % std::size(rates)];
                        // The model builds its own plan, which the library's filters, multiplier
                        // and ratio must equal.
                        const reference::Plan plan = reference::build(
                            src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate);
                        ZEPT_AudioCVT cvt{};
                        ASSERT_EQ(ZEPT_BuildAudioCVT(&cvt, src_format, src_channels, src_rate,
                                                     dst_format, dst_channels, dst_rate),
                                  plan.filters.empty() ? 0 : 1);
                        ASSERT_EQ(cvt.filter_index, static_cast<int32_t>(plan.filters.size()));
                        for (size_t i = 0; i < plan.filters.size(); ++i) {
                            ASSERT_EQ(cvt.filters[i], real(plan.filters[i]));
                        }
                        ASSERT_EQ(cvt.len_multiplier, plan.len_multiplier);
                        ASSERT_EQ(cvt.len_ratio, plan.len_ratio);

                        const int32_t len = static_cast<int32_t>(random() % 300);
                        const size_t offset = random() % 16;
                        // len * len_multiplier is the room the plan promises; the guard starts
                        // right after it.
                        Bytes buf(offset + static_cast<size_t>(len) * cvt.len_multiplier + guard);
                        for (uint8_t &b : buf) {
                            b = static_cast<uint8_t>(random());
                        }
                        const Bytes guard_bytes(buf.end() - guard, buf.end());
                        Bytes model = buf;
                        reference::Data d{model.data() + offset, len, src_format};
                        for (Filter f : plan.filters) {
                            reference::run(f, d);
                        }
                        cvt.buf = buf.data() + offset;
                        cvt.len = len;
                        ASSERT_EQ(ZEPT_ConvertAudio(&cvt), 0);
                        ASSERT_EQ(buf, model)
                            << src_format << "/" << int(src_channels) << "/" << src_rate << " to "
                            << dst_format << "/" << int(dst_channels) << "/" << dst_rate << " len "
                            << len;
                        ASSERT_EQ(cvt.len_converted, d.len);
                        // The guard is checked against its saved bytes as well, apart from the
                        // model.
                        ASSERT_TRUE(std::equal(buf.end() - guard, buf.end(), guard_bytes.begin()));
                    }
                }
            }
        }
    }
}

} // namespace
