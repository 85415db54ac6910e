// Audio filters, whole plans and mixing on 1 MiB buffers, side by side with memcpy (the
// memory limit) and libswresample doing the same conversions; prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "ZEPT.h"
#include "audio/ZEPT_mixer_c.h"
#include "audio/ZEPT_sysaudio.h"
#include "best_time.h"

namespace {

constexpr int32_t mib = 1 << 20;

std::vector<uint8_t> random_bytes(size_t size)
{
    std::mt19937 random(99);
    std::vector<uint8_t> bytes(size);
    for (uint8_t &b : bytes) {
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

void BM_memcpy(benchmark::State &state)
{
    const std::vector<uint8_t> src = random_bytes(mib);
    std::vector<uint8_t> dst(mib);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), mib);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

// Runs a plan in place over 1 MiB of input, again and again in the same buffer.
void run_plan(benchmark::State &state, ZEPT_AudioCVT cvt)
{
    std::vector<uint8_t> buffer = random_bytes(static_cast<size_t>(mib) * cvt.len_multiplier);
    cvt.buf = buffer.data();
    cvt.len = mib;
    for (auto _ : state) {
        ZEPT_ConvertAudio(&cvt);
        benchmark::ClobberMemory();
    }
}

void BM_filter(benchmark::State &state, ZEPT_AudioFilter filter, uint16_t format, double step)
{
    ZEPT_AudioCVT cvt{};
    cvt.filters[0] = filter;
    cvt.src_format = format;
    cvt.rate_step = step;
    cvt.len_multiplier = step > 0 && step < 1 ? static_cast<int32_t>(1 / step) + 1 : 2;
    run_plan(state, cvt);
}

struct Request {
    uint16_t src_format;
    uint8_t src_channels;
    int src_rate;
    uint16_t dst_format;
    uint8_t dst_channels;
    int dst_rate;
};

void BM_plan(benchmark::State &state, Request r)
{
    ZEPT_AudioCVT cvt;
    ZEPT_BuildAudioCVT(&cvt, r.src_format, r.src_channels, r.src_rate, r.dst_format, r.dst_channels,
                       r.dst_rate);
    run_plan(state, cvt);
}

AVSampleFormat av_format(uint16_t format)
{
    return format == ZEPT_SAMPLE_U8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
}

// libswresample on the same request, 1 MiB of input into a separate output buffer.
void BM_swr(benchmark::State &state, Request r)
{
    AVChannelLayout in_layout, out_layout;
    av_channel_layout_default(&in_layout, r.src_channels);
    av_channel_layout_default(&out_layout, r.dst_channels);
    SwrContext *swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &out_layout, av_format(r.dst_format), r.dst_rate, &in_layout,
                            av_format(r.src_format), r.src_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        state.SkipWithError("libswresample refused the conversion");
        return;
    }
    const int in_frame = av_get_bytes_per_sample(av_format(r.src_format)) * r.src_channels;
    const int out_frame = av_get_bytes_per_sample(av_format(r.dst_format)) * r.dst_channels;
    const int in_samples = mib / in_frame;
    const int out_room = swr_get_out_samples(swr, in_samples) + 1024;
    const std::vector<uint8_t> in = random_bytes(mib);
    std::vector<uint8_t> out(static_cast<size_t>(out_room) * out_frame);
    for (auto _ : state) {
        const uint8_t *in_planes[] = {in.data()};
        uint8_t *out_planes[] = {out.data()};
        benchmark::DoNotOptimize(swr_convert(swr, out_planes, out_room, in_planes, in_samples));
        benchmark::ClobberMemory();
    }
    swr_free(&swr);
}

void BM_mix(benchmark::State &state, zept_audio::MixVectors form, uint16_t format, int volume)
{
    zept_audio::limit_mix_vectors(form);
    ZEPT_Init(ZEPT_INIT_AUDIO | ZEPT_INIT_NOPARACHUTE);
    ZEPT_OpenAudioDevice(format, format);
    const std::vector<uint8_t> src = random_bytes(mib);
    std::vector<uint8_t> dst = random_bytes(mib);
    for (auto _ : state) {
        ZEPT_MixAudio(dst.data(), src.data(), mib, volume);
        benchmark::ClobberMemory();
    }
    ZEPT_Quit();
    zept_audio::limit_mix_vectors(zept_audio::mix_vectors_available());
}

struct FilterCase {
    const char *name;
    ZEPT_AudioFilter filter;
    uint16_t format;
    double step;
};

const FilterCase filter_cases[] = {
    {"ConvertEndian/S16LSB", ZEPT_ConvertEndian, ZEPT_SAMPLE_S16LSB, 0},
    {"ConvertSign/S16LSB", ZEPT_ConvertSign, ZEPT_SAMPLE_S16LSB, 0},
    {"ConvertSign/U8", ZEPT_ConvertSign, ZEPT_SAMPLE_U8, 0},
    {"Convert8/S16LSB", ZEPT_Convert8, ZEPT_SAMPLE_S16LSB, 0},
    {"Convert16LSB/U8", ZEPT_Convert16LSB, ZEPT_SAMPLE_U8, 0},
    {"Convert16MSB/U8", ZEPT_Convert16MSB, ZEPT_SAMPLE_U8, 0},
    {"ConvertStereo/S16LSB", ZEPT_ConvertStereo, ZEPT_SAMPLE_S16LSB, 0},
    {"ConvertStereo/U8", ZEPT_ConvertStereo, ZEPT_SAMPLE_U8, 0},
    {"ConvertMono/S16LSB", ZEPT_ConvertMono, ZEPT_SAMPLE_S16LSB, 0},
    {"ConvertMono/U16MSB", ZEPT_ConvertMono, ZEPT_SAMPLE_U16MSB, 0},
    {"ConvertMono/U8", ZEPT_ConvertMono, ZEPT_SAMPLE_U8, 0},
    {"ConvertMono/S8", ZEPT_ConvertMono, ZEPT_SAMPLE_S8, 0},
    {"RateMUL2/S16LSB", ZEPT_RateMUL2, ZEPT_SAMPLE_S16LSB, 0},
    {"RateDIV2/S16LSB", ZEPT_RateDIV2, ZEPT_SAMPLE_S16LSB, 0},
    {"RateDIV2/U8", ZEPT_RateDIV2, ZEPT_SAMPLE_U8, 0},
    {"RateSLOW/S16LSB step 1.378", ZEPT_RateSLOW, ZEPT_SAMPLE_S16LSB, 44100.0 / 32000.0},
    {"RateSLOW/S16LSB step 0.919", ZEPT_RateSLOW, ZEPT_SAMPLE_S16LSB, 44100.0 / 48000.0},
};

struct PlanCase {
    const char *name;
    Request request;
    double goal;
};

const PlanCase plan_cases[] = {
    {"S16 stereo to U8 stereo", {ZEPT_SAMPLE_S16LSB, 2, 44100, ZEPT_SAMPLE_U8, 2, 44100}, 2.0},
    {"S16 stereo to S16 mono", {ZEPT_SAMPLE_S16LSB, 2, 44100, ZEPT_SAMPLE_S16LSB, 1, 44100}, 2.0},
    {"U8 mono to S16 stereo", {ZEPT_SAMPLE_U8, 1, 44100, ZEPT_SAMPLE_S16LSB, 2, 44100}, 1.5},
    {"S16 stereo 44100 to 22050 Hz",
     {ZEPT_SAMPLE_S16LSB, 2, 44100, ZEPT_SAMPLE_S16LSB, 2, 22050},
     2.0},
};

const std::pair<const char *, uint16_t> mix_cases[] = {{"S16LSB", ZEPT_SAMPLE_S16LSB},
                                                       {"S16MSB", ZEPT_SAMPLE_S16MSB},
                                                       {"U8", ZEPT_SAMPLE_U8},
                                                       {"S8", ZEPT_SAMPLE_S8}};

// Half volume, a power of two that the mixer scales by shifts, and one that it multiplies.
constexpr int mix_volumes[] = {64, 100};

std::string mix_row(const char *form, const char *format, int volume)
{
    return std::string(form) + " " + format + " volume " + std::to_string(volume);
}

// The vector forms of the mixer that this processor has, from the widest, which
// ZEPT_MixAudio takes, down to SSE2, which every x86-64 processor has.
std::vector<std::pair<const char *, zept_audio::MixVectors>> mix_forms()
{
    std::vector<std::pair<const char *, zept_audio::MixVectors>> forms;
    if (zept_audio::mix_vectors_available() >= zept_audio::MixVectors::avx2) {
        forms.emplace_back("AVX2", zept_audio::MixVectors::avx2);
    }
    if (zept_audio::mix_vectors_available() >= zept_audio::MixVectors::sse2) {
        forms.emplace_back("SSE2", zept_audio::MixVectors::sse2);
    }
    if (forms.empty()) {
        forms.emplace_back("plain", zept_audio::MixVectors::none);
    }
    return forms;
}

// Several short repetitions, of which the table takes the best, for ZEPT and its peers alike.
void repeat(benchmark::internal::Benchmark *b)
{
    b->Repetitions(10)->MinTime(0.05);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("memcpy", BM_memcpy)->Apply(repeat);
    for (const FilterCase &c : filter_cases) {
        benchmark::RegisterBenchmark((std::string("filter/") + c.name).c_str(), BM_filter, c.filter,
                                     c.format, c.step)
            ->Apply(repeat);
    }
    for (const PlanCase &c : plan_cases) {
        benchmark::RegisterBenchmark((std::string("plan/ZEPT/") + c.name).c_str(), BM_plan,
                                     c.request)
            ->Apply(repeat);
        benchmark::RegisterBenchmark((std::string("plan/swr/") + c.name).c_str(), BM_swr, c.request)
            ->Apply(repeat);
    }
    for (const auto &[form_name, form] : mix_forms()) {
        for (const auto &[name, format] : mix_cases) {
            for (int volume : mix_volumes) {
                benchmark::RegisterBenchmark(("mix/" + mix_row(form_name, name, volume)).c_str(),
                                             BM_mix, form, format, volume)
                    ->Apply(repeat);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    BestTimes best;
    benchmark::RunSpecifiedBenchmarks(&best);

    auto &t = best.seconds;
    const double copy = t["memcpy"];
    if (copy == 0.0) {
        return 0;
    }
    std::printf("\nFilters in place on 1 MiB of input: throughput relative to memcpy of the same "
                "bytes (goal >= 0.30)\n");
    for (const FilterCase &c : filter_cases) {
        const double time = t[std::string("filter/") + c.name];
        std::printf("  %-30s %6.3f ns/input byte  %5.2fx %s\n", c.name, time * 1e9 / mib,
                    copy / time, copy / time >= 0.3 ? "" : "(below goal)");
    }
    std::printf("\nWhole plans on 1 MiB of input: throughput relative to libswresample (goal in "
                "brackets)\n");
    for (const PlanCase &c : plan_cases) {
        const double zept = t[std::string("plan/ZEPT/") + c.name];
        const double swr = t[std::string("plan/swr/") + c.name];
        std::printf("  %-30s ZEPT %6.3f ms  swr %6.3f ms  %5.2fx [>= %.1f] %s\n", c.name,
                    zept * 1e3, swr * 1e3, swr / zept, c.goal,
                    swr / zept >= c.goal ? "" : "(below goal)");
    }
    std::printf("\nZEPT_MixAudio on 1 MiB: time relative to memcpy of the same bytes (goal <= "
                "3.0), for each\n"
                "vector form this processor has; ZEPT_MixAudio takes the first\n");
    for (const auto &form : mix_forms()) {
        for (const auto &[name, format] : mix_cases) {
            for (int volume : mix_volumes) {
                const std::string row = mix_row(form.first, name, volume);
                const double time = t["mix/" + row];
                std::printf("  %-30s %6.3f ns/byte  %5.2fx %s\n", row.c_str(), time * 1e9 / mib,
                            time / copy, time / copy <= 3.0 ? "" : "(above goal)");
            }
        }
    }
    return 0;
}
