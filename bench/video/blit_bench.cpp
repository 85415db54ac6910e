// ZEPT's blit loops and pixman side by side on the same 1024x768 sources, with memcpy of
// the destination as the memory limit; prints a table of ratios at the end.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ZEPT_blitdriver.h"
#include "ZEPT_error.h"
#include "best_time.h"

namespace {

constexpr int width = 1024;
constexpr int height = 768;
constexpr double pixels = double{width} * height;
constexpr uint8_t alpha = 160;
constexpr uint8_t key = 3;
// Many short repetitions, of which the table takes the fastest: on a shared machine the
// fastest is the one least disturbed.
constexpr int repetitions = 30;
constexpr int iterations = 4;

struct Destination {
    const char *name;
    uint8_t bits;
    uint32_t red, green, blue;
    pixman_format_code_t pixman;
};
const Destination rgb565{"16", 16, 0xF800, 0x07E0, 0x001F, PIXMAN_r5g6b5};
const Destination rgb24{"24", 24, 0xFF0000, 0x00FF00, 0x0000FF, PIXMAN_r8g8b8};
const Destination xrgb{"32", 32, 0xFF0000, 0x00FF00, 0x0000FF, PIXMAN_x8r8g8b8};

// The sources both libraries read: random indices (10 % of them the key) and random bits.
struct Sources {
    std::vector<ZEPT_Color> colors = std::vector<ZEPT_Color>(256);
    ZEPT_Palette palette{256, nullptr};
    ZEPT_PixelFormat indexed{};
    ZEPT_PixelFormat bitmap{};
    ZEPT_Surface *index_surface = nullptr;
    ZEPT_Surface *bit_surface = nullptr;
    pixman_indexed_t pixman_palette{};

    Sources()
    {
        std::mt19937 rng(1);
        for (ZEPT_Color &c : colors) {
            c = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                 static_cast<uint8_t>(rng()), 0};
        }
        palette.colors = colors.data();
        indexed = ZEPT_FormatFromMasks(8, 0, 0, 0, 0, &palette);
        bitmap = ZEPT_FormatFromMasks(1, 0, 0, 0, 0, &palette);
        indexed.color_key = bitmap.color_key = key;
        indexed.surface_alpha = bitmap.surface_alpha = alpha;
        index_surface = ZEPT_CreateSurface(width, height, &indexed);
        bit_surface = ZEPT_CreateSurface(width, height, &bitmap);
        auto *index_pixels = static_cast<uint8_t *>(index_surface->pixels);
        for (int i = 0; i < index_surface->pitch * height; ++i) {
            index_pixels[i] = rng() % 10 == 0 ? key : static_cast<uint8_t>(key + 1 + rng() % 255);
        }
        auto *bit_pixels = static_cast<uint8_t *>(bit_surface->pixels);
        for (int i = 0; i < bit_surface->pitch * height; ++i) {
            bit_pixels[i] = static_cast<uint8_t>(rng());
        }
        pixman_palette.color = 1;
        for (int v = 0; v < 256; ++v) {
            pixman_palette.rgba[v] = 0xFF000000u | uint32_t{colors[v].r} << 16 |
                                     uint32_t{colors[v].g} << 8 | colors[v].b;
        }
    }
};

Sources *sources = nullptr;

void run_zept(benchmark::State &state, bool bitmap, const Destination &d, int32_t kind)
{
    ZEPT_Surface *src = bitmap ? sources->bit_surface : sources->index_surface;
    ZEPT_PixelFormat format = ZEPT_FormatFromMasks(d.bits, d.red, d.green, d.blue, 0, nullptr);
    ZEPT_Surface *dst = ZEPT_CreateSurface(width, height, &format);
    ZEPT_BlitParams info;
    if (dst == nullptr || ZEPT_MapSurface(src, dst, kind) != 0 ||
        !ZEPT_FillBlitParams(src, 0, 0, width, height, 0, 0, &info)) {
        state.SkipWithError(ZEPT_GetError());
        return;
    }
    const ZEPT_BlitLoop loop = src->blit_map->loop;
    for (auto _ : state) {
        loop(&info);
        benchmark::ClobberMemory();
    }
    ZEPT_FreeSurface(dst);
}

void run_pixman(benchmark::State &state, bool bitmap, const Destination &d, bool blend)
{
    ZEPT_Surface *src = bitmap ? sources->bit_surface : sources->index_surface;
    pixman_image_t *source =
        pixman_image_create_bits(bitmap ? PIXMAN_g1 : PIXMAN_c8, width, height,
                                 static_cast<uint32_t *>(src->pixels), src->pitch);
    pixman_image_set_indexed(source, &sources->pixman_palette);
    pixman_image_t *dest = pixman_image_create_bits(d.pixman, width, height, nullptr, 0);
    const pixman_color_t mask_color{0, 0, 0, static_cast<uint16_t>(alpha * 257)};
    pixman_image_t *mask = blend ? pixman_image_create_solid_fill(&mask_color) : nullptr;
    for (auto _ : state) {
        pixman_image_composite32(blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, source, mask, dest, 0, 0,
                                 0, 0, 0, 0, width, height);
        benchmark::ClobberMemory();
    }
    if (mask != nullptr) {
        pixman_image_unref(mask);
    }
    pixman_image_unref(dest);
    pixman_image_unref(source);
}

void memcpy_destination(benchmark::State &state)
{
    std::vector<uint8_t> from(static_cast<std::size_t>(pixels) * 4, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
}

// Repetitions that the table takes the best of.
void repeat(benchmark::internal::Benchmark *b)
{
    b->Iterations(iterations)
        ->Repetitions(repetitions)
        ->ComputeStatistics("min", [](const std::vector<double> &v) {
            return *std::min_element(v.begin(), v.end());
        });
}

} // namespace

int main(int argc, char **argv)
{
    Sources data;
    sources = &data;
    struct Case {
        const char *loop;
        bool bitmap;
        const Destination &dst;
        int32_t kind;
    };
    const Case cases[] = {
        {"Blit1to4", false, xrgb, ZEPT_BLIT_COPY},
        {"Blit1to2", false, rgb565, ZEPT_BLIT_COPY},
        {"Blit1to3", false, rgb24, ZEPT_BLIT_COPY},
        {"Blit1to4Key", false, xrgb, ZEPT_BLIT_COLORKEY},
        {"Blit1to2Key", false, rgb565, ZEPT_BLIT_COLORKEY},
        {"Blit1to3Key", false, rgb24, ZEPT_BLIT_COLORKEY},
        {"Blit1toNAlpha 32", false, xrgb, ZEPT_BLIT_ALPHA},
        {"Blit1toNAlpha 16", false, rgb565, ZEPT_BLIT_ALPHA},
        {"Blit1toNAlphaKey 32", false, xrgb, ZEPT_BLIT_ALPHA_COLORKEY},
        {"BlitBto4", true, xrgb, ZEPT_BLIT_COPY},
    };
    for (const Case &c : cases) {
        benchmark::RegisterBenchmark((std::string("zept/") + c.loop).c_str(), run_zept, c.bitmap,
                                     c.dst, c.kind)
            ->Apply(repeat);
        if (c.kind != ZEPT_BLIT_COLORKEY && c.kind != ZEPT_BLIT_ALPHA_COLORKEY) {
            benchmark::RegisterBenchmark((std::string("pixman/") + c.loop).c_str(), run_pixman,
                                         c.bitmap, c.dst, c.kind == ZEPT_BLIT_ALPHA)
                ->Apply(repeat);
        }
    }
    benchmark::RegisterBenchmark("memcpy/destination", memcpy_destination)->Apply(repeat);
    benchmark::Initialize(&argc, argv);
    BestTimes best;
    benchmark::RunSpecifiedBenchmarks(&best);

    auto ns = [&](const std::string &name) { return best.seconds[name] * 1e9 / pixels; };
    std::printf("\n%-22s %10s %10s %14s\n", "loop (1024x768)", "ZEPT ns/px", "pixman",
                "pixman / ZEPT");
    for (const Case &c : cases) {
        const double zept = ns(std::string("zept/") + c.loop);
        if (c.kind == ZEPT_BLIT_COLORKEY || c.kind == ZEPT_BLIT_ALPHA_COLORKEY) {
            std::string plain = c.loop;
            plain.replace(plain.find("Key"), 3, "");
            std::printf("%-22s %10.3f %10s %14s  %.2fx the time of %s\n", c.loop, zept, "", "",
                        zept / ns("zept/" + plain), plain.c_str());
        } else {
            const double peer = ns(std::string("pixman/") + c.loop);
            std::printf("%-22s %10.3f %10.3f %13.2fx\n", c.loop, zept, peer, peer / zept);
        }
    }
    const double floor = ns("memcpy/destination");
    std::printf("%-22s %10.3f   Blit1to4 takes %.2fx the time of memcpy\n", "memcpy of 32-bit dst",
                floor, ns("zept/Blit1to4") / floor);
    ZEPT_FreeSurface(data.index_surface);
    ZEPT_FreeSurface(data.bit_surface);
    return 0;
}
