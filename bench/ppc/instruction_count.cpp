// PowerPC instructions per pixel or sample of ZEPT's blit loops, audio filters, plans and
// mixer, beside the plain reference forms, counted from qemu-ppc's instruction trace.
//
//   instruction_count run
//     runs every case: each form of it once uncounted, then at a small and a large size,
//     each counted call between calls of the two region markers; prints one line per case
//     saying whether ZEPT and the reference left the same bytes.
//   instruction_count table COUNTS CHECKS COUNTS_ALTIVEC CHECKS_ALTIVEC
//     prints the table from the instructions counted in each region (one number a line, in
//     region order) and the lines `run` printed, without and with AltiVec.
//
// bench/ppc/run does both and counts the trace between the markers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ZEPT.h"
#include "ZEPT_audio.h"
#include "ZEPT_blitdriver.h"
#include "audio/ZEPT_sysaudio.h"
#include "reference_loops.h"

// The trace counter counts the instructions executed between a call of the first marker and
// the next call of the second. Their bodies differ, so that the linker cannot fold them.
extern "C" {
volatile int zept_bench_region;
__attribute__((noinline)) void zept_bench_region_begin()
{
    zept_bench_region = 1;
}
__attribute__((noinline)) void zept_bench_region_end()
{
    zept_bench_region = 2;
}
}

namespace {

// Blits: rows of the small and the large width, so that the difference is whole rows' worth
// of pixels and per-call and per-row costs drop out. Both widths are multiples of 32 pixels,
// so that wide steps leave the same tail.
constexpr int32_t blit_rows = 2;
constexpr int32_t small_width = 128;
constexpr int32_t large_width = 256;
// Audio: bytes of input, multiples of 256.
constexpr int32_t small_bytes = 1024;
constexpr int32_t large_bytes = 2048;
// The small call's pixels or samples are as many as the difference between the two, so
// that the small call's count less the difference is the cost of a call beyond its units.
static_assert(large_width == 2 * small_width && large_bytes == 2 * small_bytes);

// Deterministic data: the same on every run and processor.
struct Random {
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

std::vector<uint8_t> random_bytes(std::size_t size, uint32_t seed)
{
    Random random{seed};
    std::vector<uint8_t> bytes(size);
    for (uint8_t &b : bytes) {
        b = static_cast<uint8_t>(random.next());
    }
    return bytes;
}

// Buffers aligned as an allocator for vectors would align them.
struct Buffer {
    uint8_t *bytes;
    explicit Buffer(std::size_t size)
        : bytes(static_cast<uint8_t *>(std::aligned_alloc(16, (size + 15) & ~std::size_t{15})))
    {
    }
    ~Buffer()
    {
        std::free(bytes);
    }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
};

// One form of a case: once uncounted (first-call choices, lazy set-up), then counted at
// both sizes, each after prepare has restored its input outside the count.
template <class Prepare, class Call>
void measure(int32_t small, int32_t large, Prepare prepare, Call call)
{
    prepare(small);
    call(small);
    for (const int32_t size : {small, large}) {
        prepare(size);
        zept_bench_region_begin();
        call(size);
        zept_bench_region_end();
    }
}

// What a case's figures must meet; every loop must also stay at or below its reference.
struct Goal {
    double most = 0;          // instructions per unit at most, when not 0
    double fewer = 1;         // reference / ZEPT at least, without AltiVec
    double fewer_altivec = 1; // the same with AltiVec
    const char *plain_loop{}; // keyed copies: at most keyed_share x this plain loop
    double keyed_share = 1.3;
};

struct Case {
    const char *section;
    std::string name;
    double units; // units between the small and the large size
    double floor; // loads and stores per unit of the plain algorithm
    Goal goal;
    std::function<bool()> run; // measures both forms; whether their results agree
};

// ---- Blits ----

struct Destination {
    const char *name;
    uint8_t bits;
    uint32_t red, green, blue;
};
// An 8-bit destination takes the source's palette.
const Destination indexed8{"8", 8, 0, 0, 0};
const Destination rgb565{"16", 16, 0xF800, 0x07E0, 0x001F};
const Destination rgb24{"24", 24, 0xFF0000, 0x00FF00, 0x0000FF};
const Destination xrgb{"32", 32, 0xFF0000, 0x00FF00, 0x0000FF};

constexpr uint8_t index_key = 3;
constexpr uint8_t blend_alpha = 160;
// Keyed pixels per half row (of 128): 10 %.
constexpr int keyed_per_half = 13;

// An 8-bit and a 1-bit source of large_width x blit_rows. In each half row 10 % of the
// pixels, at random places, hold the key (index 3 or bit 1); the other indices are random.
struct Sources {
    std::vector<ZEPT_Color> colors = std::vector<ZEPT_Color>(256);
    ZEPT_Palette palette{256, nullptr};
    ZEPT_PixelFormat indexed{};
    ZEPT_PixelFormat bitmap{};
    ZEPT_Surface *index_surface = nullptr;
    ZEPT_Surface *bit_surface = nullptr;

    Sources()
    {
        Random random{7};
        for (ZEPT_Color &c : colors) {
            c = {static_cast<uint8_t>(random.next()), static_cast<uint8_t>(random.next()),
                 static_cast<uint8_t>(random.next()), 0};
        }
        palette.colors = colors.data();
        indexed = ZEPT_FormatFromMasks(8, 0, 0, 0, 0, &palette);
        bitmap = ZEPT_FormatFromMasks(1, 0, 0, 0, 0, &palette);
        indexed.color_key = index_key;
        bitmap.color_key = 1;
        indexed.surface_alpha = bitmap.surface_alpha = blend_alpha;
        index_surface = ZEPT_CreateSurface(large_width, blit_rows, &indexed);
        bit_surface = ZEPT_CreateSurface(large_width, blit_rows, &bitmap);
        for (int32_t y = 0; y < blit_rows; ++y) {
            auto *indices =
                static_cast<uint8_t *>(index_surface->pixels) + y * index_surface->pitch;
            auto *bits = static_cast<uint8_t *>(bit_surface->pixels) + y * bit_surface->pitch;
            for (int32_t half = 0; half < large_width; half += small_width) {
                bool keyed[small_width] = {};
                std::fill_n(keyed, keyed_per_half, true);
                for (int i = small_width - 1; i > 0; --i) {
                    std::swap(keyed[i], keyed[random.next() % (i + 1)]);
                }
                for (int i = 0; i < small_width; ++i) {
                    const int32_t x = half + i;
                    indices[x] = keyed[i]
                                     ? index_key
                                     : static_cast<uint8_t>(index_key + 1 + random.next() % 255);
                    if (keyed[i]) {
                        bits[x / 8] |= static_cast<uint8_t>(0x80 >> x % 8);
                    }
                }
            }
        }
    }
    ~Sources()
    {
        ZEPT_FreeSurface(index_surface);
        ZEPT_FreeSurface(bit_surface);
    }
};

Sources *sources = nullptr;

ZEPT_BlitLoop reference_blit(bool bitmap, int bytes_per_pixel, int32_t kind)
{
    const bool keyed = kind == ZEPT_BLIT_COLORKEY || kind == ZEPT_BLIT_ALPHA_COLORKEY;
    if (kind == ZEPT_BLIT_ALPHA || kind == ZEPT_BLIT_ALPHA_COLORKEY) {
        return bitmap ? reference::alpha_1bit(keyed) : reference::alpha_8bit(keyed);
    }
    return bitmap ? reference::copy_1bit(bytes_per_pixel, keyed)
                  : reference::copy_8bit(bytes_per_pixel, keyed);
}

bool run_blit(bool bitmap, const Destination &d, int32_t kind)
{
    ZEPT_Surface *src = bitmap ? sources->bit_surface : sources->index_surface;
    ZEPT_PixelFormat format =
        d.bits == 8 ? sources->indexed
                    : ZEPT_FormatFromMasks(d.bits, d.red, d.green, d.blue, 0, nullptr);
    ZEPT_Surface *dst[2] = {ZEPT_CreateSurface(large_width, blit_rows, &format),
                            ZEPT_CreateSurface(large_width, blit_rows, &format)};
    if (dst[0] == nullptr || dst[1] == nullptr || ZEPT_MapSurface(src, dst[0], kind) != 0) {
        std::fprintf(stderr, "blit set-up: %s\n", ZEPT_GetError());
        std::exit(1);
    }
    const std::size_t bytes = static_cast<std::size_t>(dst[0]->pitch) * blit_rows;
    const std::vector<uint8_t> start = random_bytes(bytes, 11);
    const ZEPT_BlitLoop loops[2] = {src->blit_map->loop,
                                    reference_blit(bitmap, format.bytes_per_pixel, kind)};
    for (int form = 0; form < 2; ++form) {
        ZEPT_BlitParams info{};
        std::memcpy(dst[form]->pixels, start.data(), bytes);
        measure(
            small_width, large_width,
            [&](int32_t width) {
                ZEPT_FillBlitParams(src, 0, 0, width, blit_rows, 0, 0, &info);
                info.dst_pixels = static_cast<uint8_t *>(dst[form]->pixels);
            },
            [&](int32_t) { loops[form](&info); });
    }
    const bool same = std::memcmp(dst[0]->pixels, dst[1]->pixels, bytes) == 0;
    ZEPT_FreeSurface(dst[0]);
    ZEPT_FreeSurface(dst[1]);
    return same;
}

// Loads and stores per pixel of the plain algorithm, with 10 % of the pixels keyed: the
// source read (a byte per pixel, or per eight for 1-bit sources), the table or palette read,
// and the destination's stores (and reads for blends): one per pixel, or three for 3 bytes.
double blit_floor(bool bitmap, int bytes_per_pixel, int32_t kind)
{
    const double source = bitmap ? 1.0 / 8 : 1;
    const double share = kind == ZEPT_BLIT_COLORKEY || kind == ZEPT_BLIT_ALPHA_COLORKEY ? 0.9 : 1;
    const double pixel = bytes_per_pixel == 3 ? 3 : 1;
    const bool blend = kind == ZEPT_BLIT_ALPHA || kind == ZEPT_BLIT_ALPHA_COLORKEY;
    return source + share * (1 + pixel * (blend ? 2 : 1));
}

const char *blit_kind_suffix(int32_t kind)
{
    switch (kind) {
    case ZEPT_BLIT_COLORKEY:
        return "Key";
    case ZEPT_BLIT_ALPHA:
        return "Alpha";
    case ZEPT_BLIT_ALPHA_COLORKEY:
        return "AlphaKey";
    default:
        return "";
    }
}

void add_blit_cases(std::vector<Case> &cases)
{
    const Destination *copy_destinations[] = {&indexed8, &rgb565, &rgb24, &xrgb};
    const Destination *blend_destinations[] = {&rgb565, &rgb24, &xrgb};
    // The plain copies that the keyed 8-bit copies are held to, by bytes per pixel.
    static const char *plain_copies[5] = {"", "Blit1to1", "Blit1to2", "Blit1to3", "Blit1to4"};
    for (const bool bitmap : {false, true}) {
        const char *section =
            bitmap ? "Blits from 1-bit bitmaps, per pixel" : "Blits from 8-bit indices, per pixel";
        const std::string prefix = bitmap ? "BlitBto" : "Blit1to";
        for (const int32_t kind : {ZEPT_BLIT_COPY, ZEPT_BLIT_COLORKEY}) {
            for (const Destination *d : copy_destinations) {
                const int bpp = (d->bits + 7) / 8;
                Goal goal;
                if (!bitmap && bpp >= 2) {
                    if (kind == ZEPT_BLIT_COPY) {
                        goal.most = bpp == 3 ? 5 : 3.5;
                    } else {
                        goal.plain_loop = plain_copies[bpp];
                    }
                }
                cases.push_back({section, prefix + std::to_string(bpp) + blit_kind_suffix(kind),
                                 double{large_width - small_width} * blit_rows,
                                 blit_floor(bitmap, bpp, kind), goal,
                                 [=] { return run_blit(bitmap, *d, kind); }});
            }
        }
        for (const int32_t kind : {ZEPT_BLIT_ALPHA, ZEPT_BLIT_ALPHA_COLORKEY}) {
            for (const Destination *d : blend_destinations) {
                const int bpp = (d->bits + 7) / 8;
                Goal goal;
                goal.fewer = 2;
                goal.fewer_altivec = bpp == 4 ? 4 : 2;
                cases.push_back(
                    {section, prefix + "N" + blit_kind_suffix(kind) + " onto " + d->name,
                     double{large_width - small_width} * blit_rows, blit_floor(bitmap, bpp, kind),
                     goal, [=] { return run_blit(bitmap, *d, kind); }});
            }
        }
    }
}

// ---- Audio ----

int bytes_per_sample(uint16_t format)
{
    return (format & 0xFF) == 16 ? 2 : 1;
}

// Runs a plan and its reference twin (every filter in its plain form) over the same input;
// buffers hold input_bytes * len_multiplier.
bool run_plan(const ZEPT_AudioCVT &plan)
{
    ZEPT_AudioCVT cvt[2] = {plan, plan};
    for (int i = 0; plan.filters[i] != nullptr; ++i) {
        cvt[1].filters[i] = reference::filter(plan.filters[i]);
    }
    const std::size_t room = static_cast<std::size_t>(large_bytes) * plan.len_multiplier;
    const std::vector<uint8_t> input = random_bytes(large_bytes, 23);
    Buffer buffers[2] = {Buffer(room), Buffer(room)};
    for (int form = 0; form < 2; ++form) {
        measure(
            small_bytes, large_bytes,
            [&](int32_t len) {
                std::memcpy(buffers[form].bytes, input.data(), static_cast<std::size_t>(len));
                cvt[form].buf = buffers[form].bytes;
                cvt[form].len = len;
            },
            [&](int32_t) { ZEPT_ConvertAudio(&cvt[form]); });
    }
    return cvt[0].len_converted == cvt[1].len_converted &&
           std::memcmp(buffers[0].bytes, buffers[1].bytes,
                       static_cast<std::size_t>(cvt[0].len_converted)) == 0;
}

// Loads and stores per input sample of each filter's plain algorithm, each sample read and
// written whole, and the samples it hands on per input sample.
struct FilterCost {
    ZEPT_AudioFilter filter;
    double memory;
    double out;
};
const FilterCost filter_costs[] = {
    {ZEPT_ConvertEndian, 2, 1},   {ZEPT_ConvertSign, 2, 1},  {ZEPT_Convert8, 2, 1},
    {ZEPT_Convert16LSB, 2, 1},    {ZEPT_Convert16MSB, 2, 1}, {ZEPT_ConvertStereo, 3, 2},
    {ZEPT_ConvertMono, 1.5, 0.5}, {ZEPT_RateMUL2, 3, 2},     {ZEPT_RateDIV2, 1, 0.5},
};

// The floor of a plan per input sample: its filters' floors, each by the samples reaching it.
// RateSLOW reads and writes each of its 1 / step output samples per input sample.
double plan_floor(const ZEPT_AudioCVT &plan)
{
    double floor = 0;
    double samples = 1;
    for (int i = 0; plan.filters[i] != nullptr; ++i) {
        if (plan.filters[i] == ZEPT_RateSLOW) {
            floor += samples * 2 / plan.rate_step;
            samples /= plan.rate_step;
            continue;
        }
        for (const FilterCost &cost : filter_costs) {
            if (cost.filter == plan.filters[i]) {
                floor += samples * cost.memory;
                samples *= cost.out;
            }
        }
    }
    return floor;
}

struct FilterCase {
    const char *name;
    ZEPT_AudioFilter filter;
    uint16_t format;
    double step;
};

// Every filter on every kind of data it treats differently.
const FilterCase filter_cases[] = {
    {"ConvertEndian S16", ZEPT_ConvertEndian, ZEPT_SAMPLE_S16LSB, 0},
    {"ConvertSign S16LSB", ZEPT_ConvertSign, ZEPT_SAMPLE_S16LSB, 0},
    {"ConvertSign S16MSB", ZEPT_ConvertSign, ZEPT_SAMPLE_S16MSB, 0},
    {"ConvertSign U8", ZEPT_ConvertSign, ZEPT_SAMPLE_U8, 0},
    {"Convert8 S16LSB", ZEPT_Convert8, ZEPT_SAMPLE_S16LSB, 0},
    {"Convert8 S16MSB", ZEPT_Convert8, ZEPT_SAMPLE_S16MSB, 0},
    {"Convert16LSB U8", ZEPT_Convert16LSB, ZEPT_SAMPLE_U8, 0},
    {"Convert16MSB U8", ZEPT_Convert16MSB, ZEPT_SAMPLE_U8, 0},
    {"ConvertStereo 16-bit", ZEPT_ConvertStereo, ZEPT_SAMPLE_S16LSB, 0},
    {"ConvertStereo 8-bit", ZEPT_ConvertStereo, ZEPT_SAMPLE_U8, 0},
    {"ConvertMono S16LSB", ZEPT_ConvertMono, ZEPT_SAMPLE_S16LSB, 0},
    {"ConvertMono S16MSB", ZEPT_ConvertMono, ZEPT_SAMPLE_S16MSB, 0},
    {"ConvertMono U16LSB", ZEPT_ConvertMono, ZEPT_SAMPLE_U16LSB, 0},
    {"ConvertMono U16MSB", ZEPT_ConvertMono, ZEPT_SAMPLE_U16MSB, 0},
    {"ConvertMono U8", ZEPT_ConvertMono, ZEPT_SAMPLE_U8, 0},
    {"ConvertMono S8", ZEPT_ConvertMono, ZEPT_SAMPLE_S8, 0},
    {"RateMUL2 16-bit", ZEPT_RateMUL2, ZEPT_SAMPLE_S16LSB, 0},
    {"RateMUL2 8-bit", ZEPT_RateMUL2, ZEPT_SAMPLE_U8, 0},
    {"RateDIV2 16-bit", ZEPT_RateDIV2, ZEPT_SAMPLE_S16LSB, 0},
    {"RateDIV2 8-bit", ZEPT_RateDIV2, ZEPT_SAMPLE_U8, 0},
    {"RateSLOW 16-bit step 1.378", ZEPT_RateSLOW, ZEPT_SAMPLE_S16LSB, 44100.0 / 32000.0},
    {"RateSLOW 16-bit step 0.919", ZEPT_RateSLOW, ZEPT_SAMPLE_S16LSB, 44100.0 / 48000.0},
    {"RateSLOW 8-bit step 1.378", ZEPT_RateSLOW, ZEPT_SAMPLE_U8, 44100.0 / 32000.0},
    {"RateSLOW 8-bit step 0.919", ZEPT_RateSLOW, ZEPT_SAMPLE_U8, 44100.0 / 48000.0},
};

struct Request {
    uint16_t src_format;
    uint8_t src_channels;
    int src_rate;
    uint16_t dst_format;
    uint8_t dst_channels;
    int dst_rate;
};

struct PlanCase {
    const char *name;
    Request request;
};

const PlanCase plan_cases[] = {
    {"S16LSB stereo to U8 stereo", {ZEPT_SAMPLE_S16LSB, 2, 44100, ZEPT_SAMPLE_U8, 2, 44100}},
    {"S16LSB stereo to S16LSB mono", {ZEPT_SAMPLE_S16LSB, 2, 44100, ZEPT_SAMPLE_S16LSB, 1, 44100}},
    {"S16MSB stereo to S16LSB stereo",
     {ZEPT_SAMPLE_S16MSB, 2, 44100, ZEPT_SAMPLE_S16LSB, 2, 44100}},
    {"U8 mono to S16LSB stereo", {ZEPT_SAMPLE_U8, 1, 44100, ZEPT_SAMPLE_S16LSB, 2, 44100}},
    {"U8 mono 22050 to S16MSB stereo 44100",
     {ZEPT_SAMPLE_U8, 1, 22050, ZEPT_SAMPLE_S16MSB, 2, 44100}},
    {"S16LSB stereo 44100 to 22050 Hz",
     {ZEPT_SAMPLE_S16LSB, 2, 44100, ZEPT_SAMPLE_S16LSB, 2, 22050}},
    {"S16MSB stereo 44100 to U8 mono 22050",
     {ZEPT_SAMPLE_S16MSB, 2, 44100, ZEPT_SAMPLE_U8, 1, 22050}},
};

ZEPT_AudioCVT single_filter(const FilterCase &c)
{
    ZEPT_AudioCVT cvt{};
    cvt.filters[0] = c.filter;
    cvt.src_format = c.format;
    cvt.rate_step = c.step;
    cvt.len_multiplier = c.step > 0 && c.step < 1 ? static_cast<int32_t>(1 / c.step) + 1 : 2;
    return cvt;
}

ZEPT_AudioCVT built_plan(const Request &r)
{
    ZEPT_AudioCVT cvt{};
    ZEPT_BuildAudioCVT(&cvt, r.src_format, r.src_channels, r.src_rate, r.dst_format, r.dst_channels,
                       r.dst_rate);
    return cvt;
}

bool run_mix(uint16_t format, int volume)
{
    if (ZEPT_OpenAudioDevice(format, format) != 0) {
        std::fprintf(stderr, "mix set-up: %s\n", ZEPT_GetError());
        std::exit(1);
    }
    const std::vector<uint8_t> src = random_bytes(large_bytes, 31);
    const std::vector<uint8_t> start = random_bytes(large_bytes, 37);
    Buffer dst[2] = {Buffer(large_bytes), Buffer(large_bytes)};
    for (int form = 0; form < 2; ++form) {
        measure(
            small_bytes, large_bytes,
            [&](int32_t) { std::memcpy(dst[form].bytes, start.data(), large_bytes); },
            [&](int32_t len) {
                if (form == 0) {
                    ZEPT_MixAudio(dst[form].bytes, src.data(), static_cast<uint32_t>(len), volume);
                } else {
                    reference::mix(format, dst[form].bytes, src.data(), static_cast<uint32_t>(len),
                                   volume);
                }
            });
    }
    ZEPT_CloseAudioDevice();
    return std::memcmp(dst[0].bytes, dst[1].bytes, large_bytes) == 0;
}

void add_audio_cases(std::vector<Case> &cases)
{
    Goal filter_goal;
    filter_goal.fewer = 1.5;
    filter_goal.fewer_altivec = 6;
    for (const FilterCase &c : filter_cases) {
        const ZEPT_AudioCVT plan = single_filter(c);
        cases.push_back({"Audio filters, per input sample", c.name,
                         double{large_bytes - small_bytes} / bytes_per_sample(c.format),
                         plan_floor(plan), filter_goal, [plan] { return run_plan(plan); }});
    }
    for (const PlanCase &c : plan_cases) {
        const ZEPT_AudioCVT plan = built_plan(c.request);
        cases.push_back({"Whole plans (ZEPT_BuildAudioCVT), per input sample", c.name,
                         double{large_bytes - small_bytes} / bytes_per_sample(c.request.src_format),
                         plan_floor(plan), Goal{}, [plan] { return run_plan(plan); }});
    }
    const std::pair<const char *, uint16_t> mix_formats[] = {{"S16LSB", ZEPT_SAMPLE_S16LSB},
                                                             {"S16MSB", ZEPT_SAMPLE_S16MSB},
                                                             {"U8", ZEPT_SAMPLE_U8},
                                                             {"S8", ZEPT_SAMPLE_S8}};
    // Unity gain, which applications mostly pass, and a volume that is no power of two.
    for (const int volume : {128, 100}) {
        for (const auto &[name, format] : mix_formats) {
            const bool s16 = bytes_per_sample(format) == 2;
            // Two loads and a store per sample, and the U8 form's table read.
            const double floor = format == ZEPT_SAMPLE_U8 ? 4 : 3;
            cases.push_back({"ZEPT_MixAudio, per sample",
                             std::string(name) + " volume " + std::to_string(volume),
                             double{large_bytes - small_bytes} / bytes_per_sample(format), floor,
                             s16 ? filter_goal : Goal{},
                             [format = format, volume] { return run_mix(format, volume); }});
        }
    }
}

std::vector<Case> all_cases()
{
    std::vector<Case> cases;
    add_blit_cases(cases);
    add_audio_cases(cases);
    return cases;
}

// ---- The table ----

// Counted regions per case: ZEPT small, ZEPT large, reference small, reference large.
constexpr std::size_t regions_per_case = 4;

struct Figures {
    double zept = 0;
    double reference = 0;
    bool same = false;
    // ZEPT's instructions per call beyond those per unit, at blit_rows rows for blits.
    double zept_setup = 0;
};

// Per-unit figures of every case for one processor, or an empty list when the files do not
// fit the cases.
std::vector<Figures> read_figures(const std::vector<Case> &cases, const char *counts_file,
                                  const char *checks_file)
{
    std::vector<double> counts;
    std::ifstream counts_in(counts_file);
    for (double c; counts_in >> c;) {
        counts.push_back(c);
    }
    std::vector<std::string> checks;
    std::ifstream checks_in(checks_file);
    for (std::string line; std::getline(checks_in, line);) {
        checks.push_back(line);
    }
    if (counts.size() != cases.size() * regions_per_case || checks.size() != cases.size()) {
        std::fprintf(stderr, "%s: %zu counts and %s: %zu checks for %zu cases\n", counts_file,
                     counts.size(), checks_file, checks.size(), cases.size());
        return {};
    }
    std::vector<Figures> figures;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const double *c = &counts[i * regions_per_case];
        figures.push_back({(c[1] - c[0]) / cases[i].units, (c[3] - c[2]) / cases[i].units,
                           checks[i] == "same", c[0] - (c[1] - c[0])});
    }
    return figures;
}

std::string format_ratio(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", ratio);
    return text;
}

// The goals of a case in words, and the ones a processor's figures miss.
std::string goal_text(const Goal &goal)
{
    std::string text;
    auto add = [&](const std::string &part) { text += (text.empty() ? "" : ", ") + part; };
    char part[96];
    if (goal.most > 0) {
        std::snprintf(part, sizeof part, "<= %.1f/px", goal.most);
        add(part);
    }
    if (goal.plain_loop != nullptr) {
        std::snprintf(part, sizeof part, "<= %.1fx %s", goal.keyed_share, goal.plain_loop);
        add(part);
    }
    if (goal.fewer > 1 || goal.fewer_altivec > 1) {
        std::snprintf(part, sizeof part, ">= %gx fewer (%gx AltiVec)", goal.fewer,
                      goal.fewer_altivec);
        add(part);
    }
    add("<= ref");
    return text;
}

std::string missed(const std::vector<Case> &cases, const std::vector<Figures> &figures,
                   std::size_t i, bool altivec)
{
    const Case &c = cases[i];
    const Figures &f = figures[i];
    std::string text;
    auto add = [&](const std::string &part) { text += (text.empty() ? "" : ",") + part; };
    if (!f.same) {
        add("RESULTS DIFFER");
    }
    if (f.zept > f.reference) {
        add("above ref");
    }
    if (c.goal.most > 0 && f.zept > c.goal.most) {
        char part[32];
        std::snprintf(part, sizeof part, "above %.1f", c.goal.most);
        add(part);
    }
    const double fewer = altivec ? c.goal.fewer_altivec : c.goal.fewer;
    if (fewer > 1 && f.reference < fewer * f.zept) {
        add("fewer " + format_ratio(f.reference / f.zept) + " < " + format_ratio(fewer));
    }
    if (c.goal.plain_loop != nullptr) {
        for (std::size_t p = 0; p < cases.size(); ++p) {
            if (cases[p].name == c.goal.plain_loop &&
                f.zept > c.goal.keyed_share * figures[p].zept) {
                add("keyed " + format_ratio(f.zept / figures[p].zept) + " > " +
                    format_ratio(c.goal.keyed_share));
            }
        }
    }
    return text.empty() ? "met" : text;
}

int print_table(const std::vector<Case> &cases, char **files)
{
    const std::vector<Figures> scalar = read_figures(cases, files[0], files[1]);
    const std::vector<Figures> altivec = read_figures(cases, files[2], files[3]);
    if (scalar.empty() || altivec.empty()) {
        return 1;
    }
    std::printf(
        "\nPowerPC instructions per pixel or sample, counted under qemu-ppc (32-bit big-endian)\n"
        "from its trace of every executed instruction: the difference between a call at the\n"
        "large and the small size (blits %dx%d and %dx%d pixels, audio %d and %d bytes of\n"
        "input), so that set-up costs drop out. ZEPT runs whatever forms it chooses on the\n"
        "processor; ref is the plain per-pixel or per-sample algorithm compiled with the same\n"
        "compiler and flags; fewer = ref / ZEPT, how many times fewer instructions ZEPT\n"
        "executes. floor = loads and stores per unit of the plain algorithm (each sample, table\n"
        "entry and pixel accessed whole, a byte each for 3-byte pixels; 10 %% of the pixels\n"
        "keyed); word-wide and vector accesses can go below it. G3 = qemu's default processor\n"
        "(750, no vector unit), G4 = -cpu 7450 with AltiVec. set-up = ZEPT's instructions per "
        "call\n"
        "beyond those per unit (for blits of %d rows, with the rows' own costs).\n",
        small_width, blit_rows, large_width, blit_rows, small_bytes, large_bytes, blit_rows);
    const char *section = "";
    std::size_t met[2] = {0, 0};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        if (std::strcmp(section, c.section) != 0) {
            section = c.section;
            std::printf("\n%s\n%-37s %5s | %7s %7s %6s %6s | %7s %7s %6s %6s | %s\n", section, "",
                        "floor", "G3 ZEPT", "ref", "fewer", "set-up", "G4 ZEPT", "ref", "fewer",
                        "set-up", "goal: G3 / G4");
        }
        const Figures &g3 = scalar[i];
        const Figures &g4 = altivec[i];
        const std::string verdicts[2] = {missed(cases, scalar, i, false),
                                         missed(cases, altivec, i, true)};
        for (int cpu = 0; cpu < 2; ++cpu) {
            met[cpu] += verdicts[cpu] == "met";
        }
        std::printf("%-37s %5.2f | %7.2f %7.2f %6s %6.0f | %7.2f %7.2f %6s %6.0f | %s: %s / %s\n",
                    c.name.c_str(), c.floor, g3.zept, g3.reference,
                    format_ratio(g3.reference / g3.zept).c_str(), g3.zept_setup, g4.zept,
                    g4.reference, format_ratio(g4.reference / g4.zept).c_str(), g4.zept_setup,
                    goal_text(c.goal).c_str(), verdicts[0].c_str(), verdicts[1].c_str());
    }
    std::printf("\nRows meeting every goal: G3 %zu of %zu, G4 %zu of %zu\n", met[0], cases.size(),
                met[1], cases.size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<Case> cases = all_cases();
    if (argc == 6 && std::strcmp(argv[1], "table") == 0) {
        return print_table(cases, argv + 2);
    }
    if (argc != 2 || std::strcmp(argv[1], "run") != 0) {
        std::fprintf(stderr, "usage: %s run | table COUNTS CHECKS COUNTS_ALTIVEC CHECKS_ALTIVEC\n",
                     argv[0]);
        return 2;
    }
    if (ZEPT_Init(ZEPT_INIT_AUDIO | ZEPT_INIT_NOPARACHUTE) != 0) {
        std::fprintf(stderr, "ZEPT_Init: %s\n", ZEPT_GetError());
        return 1;
    }
    Sources data;
    sources = &data;
    for (const Case &c : cases) {
        std::printf("%s\n", c.run() ? "same" : "differs");
    }
    ZEPT_Quit();
    return 0;
}
