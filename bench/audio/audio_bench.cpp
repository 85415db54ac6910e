// Audio filters, whole plans and mixing on 1 MiB of audio (in the caches) and on 64 MiB (out
// of them), side by side with memcpy of the same bytes (the memory floor) and libswresample
// doing the same conversions; prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "ZEPT.h"
#include "audio/ZEPT_audio_c.h"
#include "audio/ZEPT_sysaudio.h"
#include "best_time.h"

namespace {

// Sizes are whole multiples of this; `at` divides by it to name a benchmark, so `64 * mib` is
// named "64MiB".
constexpr int32_t mib = 1 << 20;

// Bytes of input per call, and how often to repeat at that size; the tables take the fastest
// repetition, the one least disturbed on a shared machine.
struct Size {
    int32_t bytes;
    int repetitions;
    const char *label;
};
// make_noise sizes the noise from `sizes[1]`, so the largest size has to stay second and last.
const Size sizes[] = {{mib, 10, "1 MiB (in the caches)"},
                      {64 * mib, 3, "64 MiB (out of the caches)"}};

// Random bytes, made once for the largest size: inputs take the first bytes, the mixer's
// destination the bytes after them.
std::vector<uint8_t> noise;

// Fills twice the largest size. At 64 MiB, BM_mix reads its source from the first 64 MiB and its
// destination from the next 64. The size is a multiple of 4, so each 32-bit draw fills a whole
// word. The fixed seed gives every run the same input.
void make_noise()
{
    std::mt19937 random(99);
    noise.resize(2 * static_cast<size_t>(sizes[1].bytes));
    for (size_t i = 0; i < noise.size(); i += 4) {
        const uint32_t word = random();
        std::memcpy(&noise[i], &word, 4);
    }
}

// The floor for the filter and mix tables: print_size divides their times by this one's.
// DoNotOptimize and ClobberMemory keep the copy from being dropped as unused.
void BM_memcpy(benchmark::State &state, int32_t bytes)
{
    std::vector<uint8_t> dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), noise.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

// Runs a plan in place over `bytes` of input, again and again in the same buffer.
void run_plan(benchmark::State &state, ZEPT_AudioCVT cvt, int32_t bytes)
{
    // Room for `bytes * len_multiplier`, because filters that widen samples, double channels or
    // raise the rate write past the input's length. Only the first `bytes` hold noise.
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes) * cvt.len_multiplier);
    std::memcpy(buffer.data(), noise.data(), bytes);
    cvt.buf = buffer.data();
    cvt.len = bytes;
    // Every iteration converts the same buffer again, so from the second call on the filters read
    // the previous call's output rather than the noise.
    for (auto _ : state) {
        ZEPT_ConvertAudio(&cvt);
        benchmark::ClobberMemory();
    }
}

void BM_filter(benchmark::State &state, ZEPT_AudioFilter filter, uint16_t format, double step,
               int32_t bytes)
{
    ZEPT_AudioCVT cvt{};
    cvt.filters[0] = filter;
    cvt.src_format = format;
    cvt.rate_step = step;
    // A rate step in (0, 1) grows the data by 1 / step. For 44100 / 48000 = 0.919, 1 / step =
    // 1.088 truncates to 1, plus 1 gives 2. Step 0 (filters that ignore it) and 1.378 also get 2.
    cvt.len_multiplier = step > 0 && step < 1 ? static_cast<int32_t>(1 / step) + 1 : 2;
    run_plan(state, cvt, bytes);
}

struct Request {
    uint16_t src_format;
    uint8_t src_channels;
    int src_rate;
    uint16_t dst_format;
    uint8_t dst_channels;
    int dst_rate;
};

void BM_plan(benchmark::State &state, Request r, int32_t bytes)
{
    // The plan's filters, rate step and len_multiplier come from ZEPT_BuildAudioCVT; run_plan then
    // sizes its buffer from that multiplier.
    ZEPT_AudioCVT cvt;
    ZEPT_BuildAudioCVT(&cvt, r.src_format, r.src_channels, r.src_rate, r.dst_format, r.dst_channels,
                       r.dst_rate);
    run_plan(state, cvt, bytes);
}

AVSampleFormat av_format(uint16_t format)
{
    // Any format other than U8 goes to libswresample as packed native-order signed 16-bit, which
    // is what the plan cases' S16LSB means on a little-endian machine.
    return format == ZEPT_SAMPLE_U8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
}

// libswresample on the same request, the input into a separate output buffer. With
// `nearest`, its resampler uses no filter: one tap at phase 0, so that halving the rate
// keeps every second frame, the work ZEPT's rate filter does.
void BM_swr(benchmark::State &state, Request r, bool nearest, int32_t bytes)
{
    // Default layouts from the channel counts: 1 gives mono, 2 stereo.
    AVChannelLayout in_layout, out_layout;
    av_channel_layout_default(&in_layout, r.src_channels);
    av_channel_layout_default(&out_layout, r.dst_channels);
    SwrContext *swr = nullptr;
    // The chain stops at the first failing step; the filter options are set only for `nearest`.
    // Any failure skips the benchmark with an error and frees what was allocated.
    if (swr_alloc_set_opts2(&swr, &out_layout, av_format(r.dst_format), r.dst_rate, &in_layout,
                            av_format(r.src_format), r.src_rate, 0, nullptr) < 0 ||
        (nearest && (av_opt_set_int(swr, "filter_size", 0, 0) < 0 ||
                     av_opt_set_int(swr, "phase_shift", 0, 0) < 0)) ||
        swr_init(swr) < 0) {
        state.SkipWithError("libswresample refused the conversion");
        swr_free(&swr);
        return;
    }
    // Bytes per frame. For S16 stereo this is 2 × 2 = 4, so 1 MiB of input is 262144 frames.
    const int in_frame = av_get_bytes_per_sample(av_format(r.src_format)) * r.src_channels;
    const int out_frame = av_get_bytes_per_sample(av_format(r.dst_format)) * r.dst_channels;
    const int in_samples = bytes / in_frame;
    // swr's own estimate of output frames plus 1024 frames of slack, as frames; the buffer below
    // multiplies by the output frame size. Halving the rate from 262144 frames gives roughly
    // 131072.
    const int out_room = swr_get_out_samples(swr, in_samples) + 1024;
    std::vector<uint8_t> out(static_cast<size_t>(out_room) * out_frame);
    for (auto _ : state) {
        // One plane each, as packed formats need. Every call reads the same noise from the start.
        const uint8_t *in_planes[] = {noise.data()};
        uint8_t *out_planes[] = {out.data()};
        benchmark::DoNotOptimize(swr_convert(swr, out_planes, out_room, in_planes, in_samples));
        benchmark::ClobberMemory();
    }
    swr_free(&swr);
}

void BM_mix(benchmark::State &state, zept_audio::AudioForm form, uint16_t format, int volume,
            int32_t bytes)
{
    // The current form is saved here and restored at the end, so later benchmarks and the real
    // ZEPT_MixAudio are not left on the form tested here.
    const zept_audio::AudioForm chosen = zept_audio::audio_form();
    zept_audio::use_audio_form(form);
    // Each run sets up its own audio state, opening the device in the format being mixed;
    // ZEPT_Quit below pairs with this ZEPT_Init.
    ZEPT_Init(ZEPT_INIT_AUDIO | ZEPT_INIT_NOPARACHUTE);
    ZEPT_OpenAudioDevice(format, format);
    // The destination is the noise after the source bytes, so source and destination differ. The
    // mix accumulates into it, so its values change from iteration to iteration.
    std::vector<uint8_t> dst(noise.begin() + bytes, noise.begin() + 2 * bytes);
    for (auto _ : state) {
        ZEPT_MixAudio(dst.data(), noise.data(), bytes, volume);
        benchmark::ClobberMemory();
    }
    ZEPT_Quit();
    zept_audio::use_audio_form(chosen);
}

struct FilterCase {
    const char *name;
    ZEPT_AudioFilter filter;
    uint16_t format;
    double step;
};

// Step 0 marks filters that do not read rate_step. The two RateSLOW steps are 44100/32000 = 1.378,
// which shrinks the data, and 44100/48000 = 0.919, which grows it.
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
    // The least swr / ZEPT time ratio that print_size counts as met.
    double goal;
    // libswresample resamples without a filter, as ZEPT does.
    bool nearest;
};

const PlanCase plan_cases[] = {
    {"S16 stereo to U8 stereo",
     {ZEPT_SAMPLE_S16LSB, 2, 44100, ZEPT_SAMPLE_U8, 2, 44100},
     2.0,
     false},
    {"S16 stereo to S16 mono",
     {ZEPT_SAMPLE_S16LSB, 2, 44100, ZEPT_SAMPLE_S16LSB, 1, 44100},
     2.0,
     false},
    {"U8 mono to S16 stereo", {ZEPT_SAMPLE_U8, 1, 44100, ZEPT_SAMPLE_S16LSB, 2, 44100}, 1.5, false},
    {"S16 stereo 44100 to 22050 Hz",
     {ZEPT_SAMPLE_S16LSB, 2, 44100, ZEPT_SAMPLE_S16LSB, 2, 22050},
     2.0,
     true},
};

// The label is the middle part of each mix benchmark's name, built by mix_row.
const std::pair<const char *, uint16_t> mix_cases[] = {{"S16LSB", ZEPT_SAMPLE_S16LSB},
                                                       {"S16MSB", ZEPT_SAMPLE_S16MSB},
                                                       {"U8", ZEPT_SAMPLE_U8},
                                                       {"S8", ZEPT_SAMPLE_S8}};

// Half volume, a power of two that the mixer scales by shifts, and one that it multiplies.
constexpr int mix_volumes[] = {64, 100};

// Both registration and print_size build mix names through this, so a lookup matches its
// benchmark. For example, "SSE2 U8 volume 64".
std::string mix_row(const char *form, const char *format, int volume)
{
    return std::string(form) + " " + format + " volume " + std::to_string(volume);
}

// The forms of the mixer that this processor has, from the widest, which ZEPT_MixAudio
// takes, down to the word form that every processor runs.
std::vector<std::pair<const char *, zept_audio::AudioForm>> mix_forms()
{
    using zept_audio::AudioForm;
    // Only the forms audio_form_available reports are kept, in this order.
    constexpr std::pair<const char *, AudioForm> all[] = {{"AVX2", AudioForm::avx2},
                                                          {"SSE2", AudioForm::sse2},
                                                          {"AltiVec", AudioForm::altivec},
                                                          {"words", AudioForm::words}};
    std::vector<std::pair<const char *, AudioForm>> forms;
    for (const auto &form : all) {
        if (zept_audio::audio_form_available(form.second)) {
            forms.push_back(form);
        }
    }
    return forms;
}

// The benchmark's name at a size.
std::string at(const std::string &name, const Size &size)
{
    // "filter/ConvertSign/U8" at 1 MiB becomes "filter/ConvertSign/U8/1MiB". print_size looks up
    // times by exactly these strings.
    return name + "/" + std::to_string(size.bytes / mib) + "MiB";
}

void register_size(const Size &size)
{
    // Each repetition runs for at least 0.05 s; BestTimes keeps the fastest repetition.
    auto repeat = [&](benchmark::internal::Benchmark *b) {
        b->Repetitions(size.repetitions)->MinTime(0.05);
    };
    repeat(benchmark::RegisterBenchmark(at("memcpy", size).c_str(), BM_memcpy, size.bytes));
    for (const FilterCase &c : filter_cases) {
        repeat(benchmark::RegisterBenchmark(at(std::string("filter/") + c.name, size).c_str(),
                                            BM_filter, c.filter, c.format, c.step, size.bytes));
    }
    for (const PlanCase &c : plan_cases) {
        repeat(benchmark::RegisterBenchmark(at(std::string("plan/ZEPT/") + c.name, size).c_str(),
                                            BM_plan, c.request, size.bytes));
        repeat(benchmark::RegisterBenchmark(at(std::string("plan/swr/") + c.name, size).c_str(),
                                            BM_swr, c.request, c.nearest, size.bytes));
    }
    // One benchmark per available form, format and volume: with three forms, 3 × 4 × 2 = 24 per
    // size.
    for (const auto &[form_name, form] : mix_forms()) {
        for (const auto &[name, format] : mix_cases) {
            for (int volume : mix_volumes) {
                repeat(benchmark::RegisterBenchmark(
                    at("mix/" + mix_row(form_name, name, volume), size).c_str(), BM_mix, form,
                    format, volume, size.bytes));
            }
        }
    }
}

void print_size(BestTimes &best, const Size &size)
{
    // The map's operator[] adds 0 for a name that never ran, such as one excluded by a filter flag
    // or skipped with an error.
    auto t = [&](const std::string &name) { return best.seconds[at(name, size)]; };
    const double copy = t("memcpy");
    // Without a memcpy time at this size, none of the ratios below can be formed, so the size's
    // tables are left out.
    if (copy == 0.0) {
        return;
    }
    // Seconds times this gives nanoseconds per byte: 1 MiB in 0.1 ms gives 1e-4 × 1e9 / 1048576 ≈
    // 0.095 ns/byte.
    const double per_byte = 1e9 / size.bytes;
    std::printf("\nFilters in place on %s of input: how many times the time of memcpy of the\n"
                "same bytes (the floor) each takes (goal <= 3.3x)\n",
                size.label);
    for (const FilterCase &c : filter_cases) {
        const double time = t(std::string("filter/") + c.name);
        std::printf("  %-30s %6.3f ns/input byte  takes %5.2fx the time of memcpy %s\n", c.name,
                    time * per_byte, time / copy, time / copy <= 1 / 0.3 ? "" : "(above goal)");
    }
    std::printf("\nWhole plans on %s of input: how many times faster ZEPT is than libswresample\n"
                "(swr) on the same request (goal in brackets)\n",
                size.label);
    for (const PlanCase &c : plan_cases) {
        const double zept = t(std::string("plan/ZEPT/") + c.name);
        const double swr = t(std::string("plan/swr/") + c.name);
        // swr / ZEPT is how many times faster ZEPT is; it must reach c.goal.
        std::printf("  %-30s ZEPT %8.3f ms  swr %8.3f ms  %6.2fx faster [>= %.1f] %s%s\n", c.name,
                    zept * 1e3, swr * 1e3, swr / zept, c.goal,
                    swr / zept >= c.goal ? "" : "(below goal) ",
                    c.nearest ? "(swr without filter: filter_size 0, phase_shift 0)" : "");
    }
    std::printf("\nZEPT_MixAudio on %s: how many times the time of memcpy of the same bytes\n"
                "(the floor) it takes (goal <= 3.0x), for each vector form this processor has;\n"
                "ZEPT_MixAudio takes the first\n",
                size.label);
    // mix_forms is asked again and returns the same forms in the same order as at registration, so
    // every row finds its time.
    for (const auto &form : mix_forms()) {
        for (const auto &[name, format] : mix_cases) {
            for (int volume : mix_volumes) {
                const std::string row = mix_row(form.first, name, volume);
                const double time = t("mix/" + row);
                std::printf("  %-30s %6.3f ns/byte  takes %5.2fx the time of memcpy %s\n",
                            row.c_str(), time * per_byte, time / copy,
                            time / copy <= 3.0 ? "" : "(above goal)");
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The noise has to exist before any benchmark runs. Registering before Initialize lets
    // command-line filters apply to these benchmarks.
    make_noise();
    for (const Size &size : sizes) {
        register_size(size);
    }
    benchmark::Initialize(&argc, argv);
    BestTimes best;
    // BestTimes gets every run, keeps the fastest repetition per registered name, and prints only
    // the aggregates.
    benchmark::RunSpecifiedBenchmarks(&best);
    // The ratio tables come after all benchmarks have run, one block per size.
    for (const Size &size : sizes) {
        print_size(best, size);
    }
    return 0;
}
