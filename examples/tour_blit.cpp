// Blitting: an 8-bit indexed picture and a 1-bit bitmap, built here, copied plain, with a
// colour key and blended with their surface alpha onto 16-, 24- and 32-bit surfaces.
#include <cstdio>
#include <memory>
#include <string>

#include "ZEPT.h"
#include "ZEPT_blitdriver.h" // the blit driver of the video core: surfaces and blits
#include "png_writer.h"
#include "tour.h"

namespace {

constexpr int32_t tile_w = 96;
constexpr int32_t tile_h = 64;
constexpr int32_t gap = 8;

using SurfacePtr = std::unique_ptr<ZEPT_Surface, decltype(&ZEPT_FreeSurface)>;

// The surface is freed through ZEPT_FreeSurface when the pointer goes; the pointer is empty if
// creation failed, which every caller checks.
SurfacePtr make_surface(int32_t w, int32_t h, ZEPT_PixelFormat *format)
{
    return SurfacePtr(ZEPT_CreateSurface(w, h, format), ZEPT_FreeSurface);
}

// Rows are pitch bytes apart, not width apart, so row y starts y*pitch bytes in; for the 1-bit
// bitmap one such row holds eight pixels to a byte.
uint8_t *pixel_row(ZEPT_Surface &surface, int32_t y)
{
    return static_cast<uint8_t *>(surface.pixels) + y * surface.pitch;
}

// A sunset: index 0 (the colour key) is the sky, 1 to 15 rings of a sun, 16 to 31 hills.
void draw_picture(ZEPT_Surface &s, ZEPT_Color *colors)
{
    colors[0] = {40, 200, 255, 0};
    for (int i = 1; i < 16; ++i) {
        // Sun rings run from yellow to red: i = 1 gives {255, 243, 56} and i = 15 gives {255, 75,
        // 0}; the hills take indices 16 up, darker green first.
        colors[i] = {255, static_cast<uint8_t>(255 - 12 * i), static_cast<uint8_t>(60 - 4 * i), 0};
        colors[15 + i] = {static_cast<uint8_t>(10 * i), static_cast<uint8_t>(90 + 8 * i), 30, 0};
    }
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            // The +6 puts dy = 0 six rows above the middle, so the sun sits a little high.
            const int32_t dx = x - s.width / 2, dy = y - s.height / 2 + 6;
            // ring is the squared distance over 40, so ring < 15 means a squared distance under
            // 600, a radius of about 24 pixels; dx = 10, dy = 10 gives 200/40 = 5, index 6.
            const int32_t ring = (dx * dx + dy * dy) / 40;
            uint8_t v = ring < 15 ? static_cast<uint8_t>(1 + ring) : 0;
            const int32_t hill = s.height - 14 + (x % 32 < 16 ? x % 16 : 16 - x % 16) / 2;
            if (y > hill) {
                // Below the hill line the 16 hill shades repeat every 16 rows of depth.
                v = static_cast<uint8_t>(16 + (y - hill) % 16);
            }
            pixel_row(s, y)[x] = v;
        }
    }
}

// A ring and a cross, eight pixels to a byte.
void draw_bitmap(ZEPT_Surface &s)
{
    // Bits are only ever set here, never cleared, so a pixel outside the shape keeps whatever bit
    // it had.
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            const int32_t dx = x - s.width / 2, dy = y - s.height / 2;
            const int32_t r2 = dx * dx + dy * dy;
            // A ring of squared radius 500 to 800 (about 22 to 28 pixels) plus both diagonals
            // through the centre.
            const bool set = (r2 > 500 && r2 < 800) || dx == dy || dx == -dy;
            if (set) {
                // The leftmost pixel is the top bit: x = 0 sets 0x80, x = 7 sets 0x01, and x = 9
                // sets 0x40 in byte 1.
                pixel_row(s, y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
}

struct Kind {
    int32_t kind;
    const char *name;
};
// The order matters: tour_blits picks an entry by column (0 plain, 1 keyed, 2 blended) and uses
// entry 0 for the background.
constexpr Kind kinds[] = {
    {ZEPT_BLIT_COPY, "plain"}, {ZEPT_BLIT_COLORKEY, "keyed"}, {ZEPT_BLIT_ALPHA, "blended"}};

// Maps the source onto the destination for this kind, then blits the whole source with its
// top-left corner at (x, y). The || skips the blit when the mapping fails, and either failure
// returns what fail gives back.
bool blit(ZEPT_Surface &src, ZEPT_Surface &dst, const Kind &kind, int32_t x, int32_t y)
{
    if (ZEPT_MapSurface(&src, &dst, kind.kind) != 0 ||
        ZEPT_BlitRect(&src, 0, 0, src.width, src.height, x, y) != 0) {
        return fail(std::string("the ") + kind.name + " blit: " + ZEPT_GetError());
    }
    return true;
}

} // namespace

bool tour_blits()
{
    // Zero-filled, so every entry that draw_picture does not set is black.
    ZEPT_Color picture_colors[256] = {};
    ZEPT_Palette picture_palette{256, picture_colors};
    ZEPT_PixelFormat indexed = ZEPT_FormatFromMasks(8, 0, 0, 0, 0, &picture_palette);
    // Key 0 is the sky index; a surface alpha of 128 mixes source and destination about half and
    // half.
    indexed.color_key = 0;
    indexed.surface_alpha = 128;
    // Index 0, the dark blue background, is keyed out; index 1 is the yellow shape.
    ZEPT_Color bitmap_colors[2] = {{20, 20, 60, 0}, {255, 230, 40, 0}};
    ZEPT_Palette bitmap_palette{2, bitmap_colors};
    ZEPT_PixelFormat bits = ZEPT_FormatFromMasks(1, 0, 0, 0, 0, &bitmap_palette);
    bits.color_key = 0;
    bits.surface_alpha = 160;
    // A grey ramp behind everything, so that keys and blends show.
    ZEPT_Color ramp_colors[256];
    // Red and green rise with v while blue falls, so the ramp runs from blue at 0 to yellow at
    // 255.
    for (int v = 0; v < 256; ++v) {
        ramp_colors[v] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v),
                          static_cast<uint8_t>(255 - v), 0};
    }
    ZEPT_Palette ramp_palette{256, ramp_colors};
    ZEPT_PixelFormat ramp_format = ZEPT_FormatFromMasks(8, 0, 0, 0, 0, &ramp_palette);

    const int32_t width = 3 * tile_w + 4 * gap, height = 2 * tile_h + 3 * gap;
    SurfacePtr picture = make_surface(tile_w, tile_h, &indexed);
    SurfacePtr bitmap = make_surface(tile_w, tile_h, &bits);
    SurfacePtr ramp = make_surface(width, height, &ramp_format);
    if (!picture || !bitmap || !ramp) {
        return fail(std::string("creating the source surfaces: ") + ZEPT_GetError());
    }
    draw_picture(*picture, picture_colors);
    draw_bitmap(*bitmap);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The largest x+y is 319+151 = 470, and 470*255/472 = 253, so every index stays inside
            // the 256-entry palette.
            pixel_row(*ramp, y)[x] = static_cast<uint8_t>((x + y) * 255 / (width + height));
        }
    }

    struct Depth {
        const char *file;
        uint8_t bits;
        uint32_t red, green, blue, alpha;
    };
    // The destination layouts are 5-6-5, packed 8-8-8, and 8-8-8 with alpha in the top byte.
    const Depth depths[] = {{"blit-16.png", 16, 0xF800, 0x07E0, 0x001F, 0},
                            {"blit-24.png", 24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
                            {"blit-32.png", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
    std::printf(
        "Blits of an indexed picture (top) and a 1-bit bitmap (bottom): plain, keyed, blended:\n");
    for (const Depth &depth : depths) {
        ZEPT_PixelFormat format = ZEPT_FormatFromMasks(depth.bits, depth.red, depth.green,
                                                       depth.blue, depth.alpha, nullptr);
        // A new screen for each depth, freed by its SurfacePtr at the end of each pass.
        SurfacePtr screen = make_surface(width, height, &format);
        if (!screen) {
            return fail(std::string("creating the screen surface: ") + ZEPT_GetError());
        }
        // The ramp is copied plain first so that the keyed and blended tiles have a background to
        // show through.
        if (!blit(*ramp, *screen, kinds[0], 0, 0)) {
            return false;
        }
        for (int column = 0; column < 3; ++column) {
            // Column left edges are 8, 112 and 216; the bitmap row starts at y = 2*8+64 = 80.
            const int32_t x = gap + column * (tile_w + gap);
            if (!blit(*picture, *screen, kinds[column], x, gap) ||
                !blit(*bitmap, *screen, kinds[column], x, 2 * gap + tile_h)) {
                return false;
            }
        }
        const std::string path = output_path(depth.file);
        if (!write_png_surface(path, *screen)) {
            return false;
        }
        print_written(path, std::to_string(depth.bits) + " bits per pixel");
    }
    return true;
}
