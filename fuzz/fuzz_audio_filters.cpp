// Each audio filter alone on a hand-built plan, with any format word, any data length and,
// for ZEPT_RateSLOW, any step, on a buffer of exactly the size its output needs; compared
// with the plain model of the filter.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZEPT_audio.h"
#include "audio/audio_reference.h"
#include "fuzz_support.h"

namespace {

struct NamedFilter {
    ZEPT_AudioFilter filter;
    reference::Filter model;
    int32_t multiplier; // how much the filter may grow the data
};

constexpr NamedFilter filters[] = {
    {ZEPT_ConvertEndian, reference::Filter::Endian, 1},
    {ZEPT_ConvertSign, reference::Filter::Sign, 1},
    {ZEPT_Convert8, reference::Filter::To8, 1},
    {ZEPT_Convert16LSB, reference::Filter::To16LSB, 2},
    {ZEPT_Convert16MSB, reference::Filter::To16MSB, 2},
    {ZEPT_ConvertStereo, reference::Filter::Stereo, 2},
    {ZEPT_ConvertMono, reference::Filter::Mono, 1},
    {ZEPT_RateMUL2, reference::Filter::Mul2, 2},
    {ZEPT_RateDIV2, reference::Filter::Div2, 1},
    {ZEPT_RateSLOW, reference::Filter::Slow, 1},
};

// The largest buffer a run may ask for; larger outputs of ZEPT_RateSLOW are skipped.
constexpr double largest = 1 << 22;

double step_from(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: // any bits at all: NaN, infinities, denormals, negatives
        return input.ConsumeFloatingPoint<double>();
    case 1: // the steps a rate conversion would use
        return input.ConsumeFloatingPointInRange(0.01, 100.0);
    case 2: // a ratio of two rates
        return static_cast<double>(input.ConsumeIntegralInRange(1, 200000)) /
               static_cast<double>(input.ConsumeIntegralInRange(1, 200000));
    default: // near 1, where the walk direction turns
        return 1.0 + input.ConsumeFloatingPointInRange(-1e-6, 1e-6);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const NamedFilter &f = filters[input.ConsumeIntegralInRange<std::size_t>(0, 9)];
    const auto format = input.ConsumeIntegral<uint16_t>();
    const int32_t len = input.ConsumeIntegralInRange<int32_t>(0, 8192);
    const double step = f.model == reference::Filter::Slow ? step_from(input) : 0.0;

    std::size_t room = static_cast<std::size_t>(len) * f.multiplier;
    bool refused = false;
    if (f.model == reference::Filter::Slow) {
        const double n = len / step;
        refused = !(step > 0.0) || !(n > -2147483648.0 && n < 2147483648.0);
        if (!refused) {
            if (n >= largest) {
                return 0;
            }
            room = std::max(room, static_cast<std::size_t>(n));
        }
    }
    // Exactly the room the output needs, so that a write past it is caught.
    auto *buf = static_cast<uint8_t *>(std::malloc(room == 0 ? 1 : room));
    // The data, then the same filler in both: a filter may hand on bytes it never wrote.
    const std::vector<uint8_t> bytes = fuzz::bytes(input, len);
    std::vector<uint8_t> model = bytes;
    model.resize(room + 8, 0xBE);
    fuzz::copy(buf, model.data(), room);

    ZEPT_AudioCVT cvt;
    std::memset(&cvt, 0, sizeof cvt);
    cvt.needed = 1;
    cvt.src_format = format;
    cvt.dst_format = format;
    cvt.rate_step = step;
    cvt.buf = buf;
    cvt.len = len;
    cvt.len_multiplier = f.multiplier;
    cvt.filters[0] = f.filter;
    if (fuzz::verbose()) {
        std::fprintf(stderr, "filter %d, format 0x%04x, len %d, step %.17g\n",
                     static_cast<int>(f.model), format, len, step);
    }
    const int result = ZEPT_ConvertAudio(&cvt);
    if (refused) {
        FUZZ_CHECK(result == -1 && cvt.len_converted == 0);
        FUZZ_CHECK(fuzz::same(buf, bytes.data(), len));
    } else {
        FUZZ_CHECK(result == 0);
        reference::Data d{model.data(), len, format, step};
        reference::run(f.model, d);
        FUZZ_CHECK(cvt.len_converted == d.len);
        FUZZ_CHECK(d.len >= 0 && static_cast<std::size_t>(d.len) <= room);
        FUZZ_CHECK(fuzz::same(buf, model.data(), d.len));
    }
    std::free(buf);
    return 0;
}
