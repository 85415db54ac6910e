// The plan builder with any formats, channel counts and rates, then the conversion of any
// data on a buffer of exactly the size the plan promises (len × len_multiplier), compared
// with the plain model of the plan and of each filter.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZEPT_audio.h"
#include "audio/audio_reference.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto src_format = input.ConsumeIntegral<uint16_t>();
    const auto src_channels = input.ConsumeIntegral<uint8_t>();
    const auto src_rate = input.ConsumeIntegral<int>();
    const auto dst_format = input.ConsumeIntegral<uint16_t>();
    const auto dst_channels = input.ConsumeIntegral<uint8_t>();
    const auto dst_rate = input.ConsumeIntegral<int>();
    const int32_t len = input.ConsumeIntegralInRange<int32_t>(0, 4096);

    ZEPT_AudioCVT cvt;
    std::memset(&cvt, 0xA5, sizeof cvt);
    const int needed = ZEPT_BuildAudioCVT(&cvt, src_format, src_channels, src_rate, dst_format,
                                          dst_channels, dst_rate);
    FUZZ_CHECK(needed >= -1 && needed <= 1);
    if (needed < 0) {
        return 0;
    }
    const reference::Plan plan =
        reference::build(src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate);
    FUZZ_CHECK(plan.filters.size() <= 9);
    FUZZ_CHECK(cvt.needed == needed && needed == (plan.filters.empty() ? 0 : 1));
    FUZZ_CHECK(cvt.len_multiplier == plan.len_multiplier);
    FUZZ_CHECK(cvt.len_ratio == plan.len_ratio);
    if (needed == 0) {
        return 0;
    }
    // Exactly the promised size, so that a write past it is caught.
    const std::size_t promised = static_cast<std::size_t>(len) * cvt.len_multiplier;
    auto *buf = static_cast<uint8_t *>(std::malloc(promised));
    // The data, then the same filler in both: a filter may hand on bytes it never wrote.
    std::vector<uint8_t> model = fuzz::bytes(input, len);
    model.resize(promised + 1, 0xBE);
    fuzz::copy(buf, model.data(), promised);
    cvt.buf = buf;
    cvt.len = len;
    if (fuzz::verbose()) {
        std::fprintf(stderr,
                     "0x%04x %d ch %d Hz -> 0x%04x %d ch %d Hz, len %d, filters:", src_format,
                     src_channels, src_rate, dst_format, dst_channels, dst_rate, len);
        for (reference::Filter f : plan.filters) {
            std::fprintf(stderr, " %d", static_cast<int>(f));
        }
        std::fprintf(stderr, "\n");
    }
    FUZZ_CHECK(ZEPT_ConvertAudio(&cvt) == 0);

    reference::Data d{model.data(), len, src_format};
    for (reference::Filter f : plan.filters) {
        reference::run(f, d);
    }
    FUZZ_CHECK(cvt.len_converted == d.len);
    FUZZ_CHECK(d.len >= 0 && static_cast<std::size_t>(d.len) <= promised);
    FUZZ_CHECK(fuzz::same(buf, model.data(), d.len));
    std::free(buf);
    return 0;
}
