// Audio: a tone synthesised in one format, converted by a plan to another, a second voice
// mixed in, and the result written as a WAV file.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ZEPT.h"
#include "tour.h"

namespace {

constexpr int src_rate = 11025;
constexpr int dst_rate = 44100;
constexpr int dst_channels = 2;
constexpr double seconds = 1.5;
constexpr double pi = 3.14159265358979323846;

const char *filter_name(ZEPT_AudioFilter filter)
{
    struct Named {
        ZEPT_AudioFilter filter;
        const char *name;
    };
    constexpr Named names[] = {
        {ZEPT_ConvertEndian, "ZEPT_ConvertEndian"}, {ZEPT_ConvertSign, "ZEPT_ConvertSign"},
        {ZEPT_Convert8, "ZEPT_Convert8"},           {ZEPT_Convert16LSB, "ZEPT_Convert16LSB"},
        {ZEPT_Convert16MSB, "ZEPT_Convert16MSB"},   {ZEPT_ConvertStereo, "ZEPT_ConvertStereo"},
        {ZEPT_ConvertMono, "ZEPT_ConvertMono"},     {ZEPT_RateMUL2, "ZEPT_RateMUL2"},
        {ZEPT_RateDIV2, "ZEPT_RateDIV2"},           {ZEPT_RateSLOW, "ZEPT_RateSLOW"}};
    for (const Named &named : names) {
        if (named.filter == filter) {
            return named.name;
        }
    }
    return "(a filter of the application)";
}

// A fade in and out over the first and last tenth of the sound keeps it from clicking.
double envelope(double t)
{
    return std::fmin(1.0, std::fmin(t, seconds - t) / (seconds / 10));
}

void put_le(std::FILE *file, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
    }
}

// A canonical 44-byte header followed by the signed 16-bit LSB-first samples.
bool write_wav(const char *path, const uint8_t *data, uint32_t bytes, int rate, int channels)
{
    std::FILE *file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    std::fputs("RIFF", file);
    put_le(file, 36 + bytes, 4);
    std::fputs("WAVEfmt ", file);
    put_le(file, 16, 4);
    put_le(file, 1, 2); // PCM
    put_le(file, static_cast<uint32_t>(channels), 2);
    put_le(file, static_cast<uint32_t>(rate), 4);
    put_le(file, static_cast<uint32_t>(rate * channels * 2), 4);
    put_le(file, static_cast<uint32_t>(channels * 2), 2);
    put_le(file, 16, 2);
    std::fputs("data", file);
    put_le(file, bytes, 4);
    const bool written = std::fwrite(data, 1, bytes, file) == bytes;
    return std::fclose(file) == 0 && written;
}

} // namespace

bool tour_audio()
{
    // The first voice: A4, unsigned 8-bit mono at 11025 Hz.
    const auto frames = static_cast<int32_t>(src_rate * seconds);
    ZEPT_AudioCVT cvt;
    if (ZEPT_BuildAudioCVT(&cvt, ZEPT_SAMPLE_U8, 1, src_rate, ZEPT_SAMPLE_S16LSB, dst_channels,
                           dst_rate) != 1) {
        return fail(std::string("ZEPT_BuildAudioCVT built no plan: ") + ZEPT_GetError());
    }
    std::printf(
        "Audio: a plan from unsigned 8-bit mono at %d Hz to signed 16-bit stereo at %d Hz:\n",
        src_rate, dst_rate);
    for (int i = 0; i < cvt.filter_index; ++i) {
        std::printf("  %d. %s\n", i + 1, filter_name(cvt.filters[i]));
    }
    std::printf("  len_multiplier %d, len_ratio %.2f\n", static_cast<int>(cvt.len_multiplier),
                cvt.len_ratio);

    std::vector<uint8_t> buffer(static_cast<size_t>(frames) *
                                static_cast<size_t>(cvt.len_multiplier));
    for (int32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / src_rate;
        buffer[i] =
            static_cast<uint8_t>(std::lround(128 + 90 * envelope(t) * std::sin(2 * pi * 440 * t)));
    }
    cvt.buf = buffer.data();
    cvt.len = frames;
    if (ZEPT_ConvertAudio(&cvt) != 0) {
        return fail(std::string("ZEPT_ConvertAudio: ") + ZEPT_GetError());
    }
    std::printf("  converted %d bytes into %d bytes\n", static_cast<int>(cvt.len),
                static_cast<int>(cvt.len_converted));

    // The second voice: E5 in the converted format, mixed in at half volume. With no audio
    // device open the mixer takes signed 16-bit samples, least significant byte first.
    const auto out_bytes = static_cast<uint32_t>(cvt.len_converted);
    std::vector<uint8_t> voice(out_bytes);
    for (uint32_t i = 0; i + 1 < out_bytes; i += 2) {
        const double t = static_cast<double>(i / (2 * dst_channels)) / dst_rate;
        const auto sample =
            static_cast<int16_t>(std::lround(20000 * envelope(t) * std::sin(2 * pi * 659.25 * t)));
        voice[i] = static_cast<uint8_t>(sample & 0xFF);
        voice[i + 1] = static_cast<uint8_t>((sample >> 8) & 0xFF);
    }
    ZEPT_MixAudio(buffer.data(), voice.data(), out_bytes, ZEPT_MIX_MAXVOLUME / 2);
    std::printf("  mixed a second voice in at volume %d\n", ZEPT_MIX_MAXVOLUME / 2);

    const std::string path = output_path("tour_audio.wav");
    errno = 0;
    if (!write_wav(path.c_str(), buffer.data(), out_bytes, dst_rate, dst_channels)) {
        return fail(errno != 0 ? std::strerror(errno) : "the WAV file could not be written", path);
    }
    char what[80];
    std::snprintf(what, sizeof what, "%.1f s, %d Hz, %d channels, 16 bits", seconds, dst_rate,
                  dst_channels);
    print_written(path, what);
    return true;
}
