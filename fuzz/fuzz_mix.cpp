// The mixer with any application format, volume, length and alignment of both buffers, in
// each vector form the processor has, compared with the plain model; the buffers are
// exactly as long as the mix, so that a read or write past them is caught.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZEPT_audio.h"
#include "audio/ZEPT_audio_c.h"
#include "audio/ZEPT_sysaudio.h"
#include "audio/audio_reference.h"
#include "fuzz_support.h"

namespace {

bool mixable(uint16_t format)
{
    return format == ZEPT_SAMPLE_U8 || format == ZEPT_SAMPLE_S8 || format == ZEPT_SAMPLE_S16LSB ||
           format == ZEPT_SAMPLE_S16MSB;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    constexpr uint16_t formats[] = {ZEPT_SAMPLE_U8, ZEPT_SAMPLE_S8, ZEPT_SAMPLE_S16LSB,
                                    ZEPT_SAMPLE_S16MSB};
    const uint16_t format =
        input.ConsumeBool() ? input.ConsumeIntegral<uint16_t>() : input.PickValueInArray(formats);
    int volume;
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        volume = input.ConsumeIntegralInRange(0, 2 * ZEPT_MIX_MAXVOLUME);
        break;
    case 1:
        volume = input.ConsumeIntegral<int>();
        break;
    default:
        volume = input.PickValueInArray({0, 1, 127, 128, 129, 255, 256, -1, -128});
        break;
    }
    const auto len = input.ConsumeIntegralInRange<uint32_t>(0, 4096);
    const std::size_t dst_offset = input.ConsumeIntegralInRange(0, 63);
    const std::size_t src_offset = input.ConsumeIntegralInRange(0, 63);
    // Any form the processor has; the one the library chose otherwise.
    const zept_audio::AudioForm chosen = zept_audio::audio_form();
    const auto form = static_cast<zept_audio::AudioForm>(input.ConsumeIntegralInRange(0, 4));

    // The application format that the mixer reads from the open device.
    ZEPT_AudioDevice device;
    std::memset(&device, 0, sizeof device);
    device.name = "fuzz";
    device.device_format = format;
    ZEPT_AudioDevice *was = current_audio;
    current_audio = &device;
    zept_audio::use_audio_form(zept_audio::audio_form_available(form) ? form : chosen);

    const std::vector<uint8_t> src_bytes = fuzz::bytes(input, len);
    std::vector<uint8_t> dst_bytes = fuzz::bytes(input, len);
    auto *dst_block = static_cast<uint8_t *>(std::malloc(dst_offset + len));
    auto *src_block = static_cast<uint8_t *>(std::malloc(src_offset + len));
    uint8_t *dst = dst_block + dst_offset;
    uint8_t *src = src_block + src_offset;
    fuzz::copy(dst, dst_bytes.data(), len);
    fuzz::copy(src, src_bytes.data(), len);

    ZEPT_MixAudio(dst, src, len, volume);
    if (mixable(format)) {
        reference::mix(dst_bytes.data(), src_bytes.data(), len, volume, format);
    }
    FUZZ_CHECK(fuzz::same(dst, dst_bytes.data(), len));
    FUZZ_CHECK(fuzz::same(src, src_bytes.data(), len));

    std::free(dst_block);
    std::free(src_block);
    zept_audio::use_audio_form(chosen);
    current_audio = was;
    return 0;
}
