// ZEPT's blit loops and pixman side by side on the same sources, at a size that fits the
// caches and one that spills out of them, with a widening copy of the same shape (one byte
// read, the destination's bytes written per pixel) as the memory floor of each copy.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ZEPT_blitdriver.h"
#include "ZEPT_error.h"
#include "best_time.h"

namespace {

// Surface alpha for the blending loops. run_pixman also turns it into pixman's mask alpha.
constexpr uint8_t alpha = 160;
// The palette index treated as transparent. Sources writes it into about one pixel in ten and into
// no other pixel.
constexpr uint8_t key = 3;

// A surface size and how often to repeat at it; the table takes the fastest repetition,
// the one least disturbed on a shared machine.
struct Size {
    int width;
    int height;
    int repetitions;
    // The fixed number of blits in each repetition. repetitions is how many timed runs
    // register_size asks for.
    int iterations;
    // Only a label for the printed table.
    const char *where;

    // Computed in double so the division in print_size is floating point; 1024x768 gives 786,432.
    double pixels() const
    {
        return double{1.0} * width * height;
    }
    std::string label() const
    {
        return std::to_string(width) + "x" + std::to_string(height);
    }
};
const Size sizes[] = {{1024, 768, 30, 4, "in the caches"},
                      {4096, 4096, 10, 2, "out of the caches"}};

// A destination pixel layout given twice: as bits and channel masks for ZEPT_FormatFromMasks, and
// as the matching pixman format code.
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
    Size size;
    // palette points into this vector once the constructor runs, so colors must not be resized
    // afterwards.
    std::vector<ZEPT_Color> colors = std::vector<ZEPT_Color>(256);
    ZEPT_Palette palette{256, nullptr};
    ZEPT_PixelFormat indexed{};
    ZEPT_PixelFormat bitmap{};
    ZEPT_Surface *index_surface = nullptr;
    ZEPT_Surface *bit_surface = nullptr;
    pixman_indexed_t pixman_palette{};

    explicit Sources(const Size &s) : size(s)
    {
        // Seed 1 gives the same palette and pixels on every run, so every benchmark of a size
        // reads identical data.
        std::mt19937 rng(1);
        for (ZEPT_Color &c : colors) {
            c = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                 static_cast<uint8_t>(rng()), 0};
        }
        palette.colors = colors.data();
        indexed = ZEPT_FormatFromMasks(8, 0, 0, 0, 0, &palette);
        bitmap = ZEPT_FormatFromMasks(1, 0, 0, 0, 0, &palette);
        // The key and the surface alpha are set on the formats before the surfaces are created
        // from them.
        indexed.color_key = bitmap.color_key = key;
        indexed.surface_alpha = bitmap.surface_alpha = alpha;
        index_surface = ZEPT_CreateSurface(size.width, size.height, &indexed);
        bit_surface = ZEPT_CreateSurface(size.width, size.height, &bitmap);
        auto *index_pixels = static_cast<uint8_t *>(index_surface->pixels);
        // Fills pitch*height bytes, padding included. A keyed byte is 3. Otherwise key+1+rng()%255
        // spans 4 to 258, and the uint8_t cast wraps 256..258 to 0..2, so any index but 3 can
        // appear.
        for (int i = 0; i < index_surface->pitch * size.height; ++i) {
            index_pixels[i] = rng() % 10 == 0 ? key : static_cast<uint8_t>(key + 1 + rng() % 255);
        }
        auto *bit_pixels = static_cast<uint8_t *>(bit_surface->pixels);
        for (int i = 0; i < bit_surface->pitch * size.height; ++i) {
            // Each byte holds eight random 1-bit pixels.
            bit_pixels[i] = static_cast<uint8_t>(rng());
        }
        pixman_palette.color = 1;
        for (int v = 0; v < 256; ++v) {
            // pixman palette entries are a8r8g8b8, and the top byte marks each entry opaque.
            pixman_palette.rgba[v] = 0xFF000000u | uint32_t{colors[v].r} << 16 |
                                     uint32_t{colors[v].g} << 8 | colors[v].b;
        }
    }
    ~Sources()
    {
        ZEPT_FreeSurface(index_surface);
        ZEPT_FreeSurface(bit_surface);
    }
    // A copy would free the same surfaces twice, and the registered benchmarks keep a pointer to
    // this object.
    Sources(const Sources &) = delete;
    Sources &operator=(const Sources &) = delete;
};

void run_zept(benchmark::State &state, const Sources *s, bool bitmap, const Destination &d,
              int32_t kind)
{
    ZEPT_Surface *src = bitmap ? s->bit_surface : s->index_surface;
    ZEPT_PixelFormat format = ZEPT_FormatFromMasks(d.bits, d.red, d.green, d.blue, 0, nullptr);
    // The destination is created for each benchmark, outside the timed loop.
    ZEPT_Surface *dst = ZEPT_CreateSurface(s->size.width, s->size.height, &format);
    ZEPT_BlitParams info;
    // A failure in creating, mapping or filling the parameters skips the benchmark with ZEPT's
    // error text instead of timing nothing.
    if (dst == nullptr || ZEPT_MapSurface(src, dst, kind) != 0 ||
        !ZEPT_FillBlitParams(src, 0, 0, s->size.width, s->size.height, 0, 0, &info)) {
        state.SkipWithError(ZEPT_GetError());
        ZEPT_FreeSurface(dst);
        return;
    }
    // The loop is read once after ZEPT_MapSurface, so the timed body is only the call over the
    // whole surface.
    const ZEPT_BlitLoop loop = src->blit_map->loop;
    for (auto _ : state) {
        loop(&info);
        // Makes the written pixels count as used, so the blit cannot be dropped as dead work.
        benchmark::ClobberMemory();
    }
    ZEPT_FreeSurface(dst);
}

void run_pixman(benchmark::State &state, const Sources *s, bool bitmap, const Destination &d,
                bool blend)
{
    const ZEPT_Surface *src = bitmap ? s->bit_surface : s->index_surface;
    // The source image wraps the ZEPT surface's pixels and pitch, so pixman reads the same bytes
    // as ZEPT: g1 for the bitmap and c8 for the indices.
    pixman_image_t *source =
        pixman_image_create_bits(bitmap ? PIXMAN_g1 : PIXMAN_c8, s->size.width, s->size.height,
                                 static_cast<uint32_t *>(src->pixels), src->pitch);
    pixman_image_set_indexed(source, &s->pixman_palette);
    pixman_image_t *dest =
        pixman_image_create_bits(d.pixman, s->size.width, s->size.height, nullptr, 0);
    // alpha*257 widens 8-bit alpha to pixman's 16-bit channel. 160*257 = 41120, the same fraction
    // of 65535 as 160 is of 255.
    const pixman_color_t mask_color{0, 0, 0, static_cast<uint16_t>(alpha * 257)};
    pixman_image_t *mask = blend ? pixman_image_create_solid_fill(&mask_color) : nullptr;
    for (auto _ : state) {
        // Blending draws the source OVER the destination through the solid mask, which scales it
        // by alpha. Otherwise SRC copies it.
        pixman_image_composite32(blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, source, mask, dest, 0, 0,
                                 0, 0, 0, 0, s->size.width, s->size.height);
        benchmark::ClobberMemory();
    }
    if (mask != nullptr) {
        pixman_image_unref(mask);
    }
    pixman_image_unref(dest);
    pixman_image_unref(source);
}

// The floor of a copy onto Bpp bytes per pixel: memory traffic of the same shape, each
// source byte read once and widened into Bpp destination bytes, without a table.
template <int Bpp>
void widening_copy(benchmark::State &state, const Sources *s)
{
    const auto *from = static_cast<const uint8_t *>(s->index_surface->pixels);
    // One byte per pixel, padding included, which is the same span the ZEPT loops' source covers.
    const std::size_t pixels = static_cast<std::size_t>(s->index_surface->pitch) * s->size.height;
    // Allocated outside the timed loop, so only the copy is measured.
    std::vector<uint8_t> to(pixels * Bpp);
    for (auto _ : state) {
        uint8_t *out = to.data();
        std::size_t i = 0;
        // With four source bytes b0..b3 read little-endian, the words hold b0 b0 b0 b1, then b1 b1
        // b2 b2, then b2 b3 b3 b3. That is twelve bytes, with each pixel's byte written three
        // times. memcpy lays the words out in native order, hence the endian check.
        if constexpr (Bpp == 3 && std::endian::native == std::endian::little) {
            // Four pixels into three words, which the compiler does not find by itself.
            for (; i + 4 <= pixels; i += 4) {
                uint32_t b;
                std::memcpy(&b, from + i, 4);
                const uint32_t low = b & 0xFF, high = b >> 24;
                const uint32_t words[3] = {low * 0x010101 | b << 16 >> 24 << 24,
                                           (b >> 8 & 0xFF) * 0x0101 | (b >> 16 & 0xFF) * 0x01010000,
                                           (b >> 16 & 0xFF) | high * 0x01010100};
                for (int w = 0; w < 3; ++w) {
                    std::memcpy(out + 3 * i + 4 * w, &words[w], 4);
                }
            }
        }
        // Handles every pixel for 2 and 4 bytes, and only the last pixels%4 for 3.
        for (; i < pixels; ++i) {
            for (int b = 0; b < Bpp; ++b) {
                out[Bpp * i + b] = from[i];
            }
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

// One ZEPT loop under test: the name its results are filed and printed under, whether it reads the
// bitmap, its destination, and the blit kind given to ZEPT_MapSurface.
struct Case {
    const char *loop;
    bool bitmap;
    // Refers to one of the Destination constants, which outlive every Case.
    const Destination &dst;
    int32_t kind;
};
const Case cases[] = {
    {"Blit1to2", false, rgb565, ZEPT_BLIT_COPY},
    {"Blit1to3", false, rgb24, ZEPT_BLIT_COPY},
    {"Blit1to4", false, xrgb, ZEPT_BLIT_COPY},
    {"Blit1to2Key", false, rgb565, ZEPT_BLIT_COLORKEY},
    {"Blit1to3Key", false, rgb24, ZEPT_BLIT_COLORKEY},
    {"Blit1to4Key", false, xrgb, ZEPT_BLIT_COLORKEY},
    {"Blit1toNAlpha 16", false, rgb565, ZEPT_BLIT_ALPHA},
    {"Blit1toNAlpha 32", false, xrgb, ZEPT_BLIT_ALPHA},
    {"Blit1toNAlphaKey 32", false, xrgb, ZEPT_BLIT_ALPHA_COLORKEY},
    {"BlitBto4", true, xrgb, ZEPT_BLIT_COPY},
};

// Keyed cases get no pixman benchmark, and print_size compares them with their plain loop instead.
bool keyed(const Case &c)
{
    return c.kind == ZEPT_BLIT_COLORKEY || c.kind == ZEPT_BLIT_ALPHA_COLORKEY;
}

// Plain 8-bit copies have a floor: the widening copy onto their destination's bytes.
bool has_floor(const Case &c)
{
    // BlitBto4 reads bits rather than bytes, and the alpha kinds are not ZEPT_BLIT_COPY, so only
    // the three 8-bit copies have a floor.
    return !c.bitmap && c.kind == ZEPT_BLIT_COPY;
}

// Gives names such as zept/Blit1to2/1024x768. print_size rebuilds the same names to look up the
// times, so the two must agree.
std::string name(const char *who, const std::string &what, const Size &size)
{
    return std::string(who) + "/" + what + "/" + size.label();
}

std::string floor_name(int bytes_per_pixel)
{
    return "widening copy 1 to " + std::to_string(bytes_per_pixel) + " bytes";
}

void register_size(const Sources &s)
{
    auto repeat = [&](benchmark::internal::Benchmark *b) {
        // Fixed iteration and repetition counts from the Size, rather than a count chosen by the
        // library.
        b->Iterations(s.size.iterations)->Repetitions(s.size.repetitions);
    };
    for (const Case &c : cases) {
        repeat(benchmark::RegisterBenchmark(name("zept", c.loop, s.size).c_str(), run_zept, &s,
                                            c.bitmap, c.dst, c.kind));
        if (!keyed(c)) {
            // pixman blends only for ZEPT_BLIT_ALPHA, where OVER with a solid alpha mask matches
            // it.
            repeat(benchmark::RegisterBenchmark(name("pixman", c.loop, s.size).c_str(), run_pixman,
                                                &s, c.bitmap, c.dst, c.kind == ZEPT_BLIT_ALPHA));
        }
    }
    // One floor for each destination width in bytes, registered once per size.
    const std::pair<int, void (*)(benchmark::State &, const Sources *)> floors[] = {
        {2, widening_copy<2>}, {3, widening_copy<3>}, {4, widening_copy<4>}};
    for (const auto &[bytes, floor] : floors) {
        repeat(benchmark::RegisterBenchmark(name("floor", floor_name(bytes), s.size).c_str(), floor,
                                            &s));
    }
}

void print_size(BestTimes &best, const Size &size)
{
    auto ns = [&](const char *who, const std::string &what) {
        // The lookup uses the same name() string as registration, and the division by the pixel
        // count makes the result per pixel.
        return best.seconds[name(who, what, size)] * 1e9 / size.pixels();
    };
    std::printf("\nBlits of %s pixels (%s): ns per pixel; ZEPT against pixman as how many times\n"
                "faster ZEPT is, against the floor (a widening copy: each source byte read once\n"
                "and written as the destination pixel's bytes, no table) as how many times the\n"
                "floor's time ZEPT takes; keyed loops (10 %% of the pixels keyed) against their\n"
                "plain loop as how many times its time they take\n",
                size.label().c_str(), size.where);
    std::printf("%-20s %9s %9s %18s %9s %19s\n", "loop", "ZEPT", "pixman", "ZEPT vs pixman",
                "floor", "ZEPT time / floor");
    for (const Case &c : cases) {
        const double zept = ns("zept", c.loop);
        std::printf("%-20s %9.3f", c.loop, zept);
        if (keyed(c)) {
            std::string plain = c.loop;
            // Stripping Key gives the plain loop: Blit1toNAlphaKey 32 becomes Blit1toNAlpha 32,
            // and Blit1to3Key becomes Blit1to3.
            plain.replace(plain.find("Key"), 3, "");
            std::printf("   takes %.2fx the time of %s\n", zept / ns("zept", plain), plain.c_str());
            continue;
        }
        const double pixman = ns("pixman", c.loop);
        // Above 1 means ZEPT is faster: pixman at 2.0 ns against ZEPT at 0.5 ns prints 4.00x.
        std::printf(" %9.3f %11.2fx faster", pixman, pixman / zept);
        if (has_floor(c)) {
            // (bits+7)/8 turns 16, 24 and 32 into the 2, 3 and 4 of the registered floor names.
            const double floor = ns("floor", floor_name((c.dst.bits + 7) / 8));
            // 1.00x would mean the blit runs as fast as the plain widening copy.
            std::printf(" %9.3f %11.2fx the time", floor, zept / floor);
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Each Sources sits behind a unique_ptr, so its address stays fixed as the vector grows. The
    // registered benchmarks hold that address until they run.
    std::vector<std::unique_ptr<Sources>> sources;
    for (const Size &size : sizes) {
        sources.push_back(std::make_unique<Sources>(size));
        register_size(*sources.back());
    }
    // Registration comes first, so the flags parsed here can filter which of the registered names
    // run.
    benchmark::Initialize(&argc, argv);
    BestTimes best;
    // best collects the times that print_size then reads by name.
    benchmark::RunSpecifiedBenchmarks(&best);
    for (const Size &size : sizes) {
        print_size(best, size);
    }
    return 0;
}
