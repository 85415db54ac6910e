// The blit loops of both source depths against the reference model, with guard bytes
// around every destination row and around the rectangle, and their exact arithmetic, in
// every form that the processor can run.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ZEPT_blitdriver.h"
#include "blit_reference.h"
#include "video/ZEPT_blitform_c.h"

namespace {

// Pairs a format with the label that the scoped traces and failure messages print for it.
struct NamedFormat {
    const char *name;
    ZEPT_PixelFormat format;
};

// Builds the format from the depth and the masks; the alpha mask defaults to zero, and the last
// argument is always passed as nullptr.
NamedFormat rgb(const char *name, uint8_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0)
{
    return {name, ZEPT_FormatFromMasks(bits, r, g, b, a, nullptr)};
}

// One destination of each byte width, for the copy loops.
const std::vector<NamedFormat> &copy_formats()
{
    // A function-local static is built once on the first call and returned by reference, so every
    // caller shares one vector; the four entries are one, two, three and four bytes wide.
    static const std::vector<NamedFormat> formats = {
        rgb("8-bit 3-3-2", 8, 0xE0, 0x1C, 0x03),
        rgb("16-bit 5-6-5", 16, 0xF800, 0x07E0, 0x001F),
        rgb("24-bit RGB", 24, 0xFF0000, 0x00FF00, 0x0000FF),
        rgb("32-bit ARGB", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000),
    };
    return formats;
}

// Destinations that take every path of the blend: byte channels and narrower fields,
// alpha fields, every channel order.
const std::vector<NamedFormat> &alpha_formats()
{
    // None of these is one byte wide, so every entry can take both blend kinds; the first entry is
    // also reused by the boundary-key test.
    static const std::vector<NamedFormat> formats = {
        rgb("16-bit 5-6-5", 16, 0xF800, 0x07E0, 0x001F),
        rgb("16-bit B-G-R 5-6-5", 16, 0x001F, 0x07E0, 0xF800),
        rgb("15-bit 5-5-5", 15, 0x7C00, 0x03E0, 0x001F),
        rgb("16-bit 4-4-4-4", 16, 0x0F00, 0x00F0, 0x000F, 0xF000),
        rgb("24-bit RGB", 24, 0xFF0000, 0x00FF00, 0x0000FF),
        rgb("24-bit BGR", 24, 0x0000FF, 0x00FF00, 0xFF0000),
        rgb("32-bit ARGB", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000),
        rgb("32-bit RGBA", 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF),
        rgb("32-bit xBGR", 32, 0x000000FF, 0x0000FF00, 0x00FF0000),
        rgb("32-bit 5-5-5", 32, 0x7C00, 0x03E0, 0x001F, 0xFFFF0000),
        rgb("32-bit 10-10-10", 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000),
    };
    return formats;
}

// The loop that a selection answers for a destination format.
ZEPT_BlitLoop select(int bits, int32_t kind, const ZEPT_PixelFormat &dst_format)
{
    // A minimal surface chain: a destination with only its format set, a map whose first field is
    // that destination, and a source that points at the map. The const_cast only fits the pointer
    // type of ZEPT_Surface::format.
    ZEPT_Surface dst{};
    dst.format = const_cast<ZEPT_PixelFormat *>(&dst_format);
    ZEPT_SurfaceMap map{&dst, nullptr, nullptr};
    ZEPT_Surface src{};
    src.blit_map = &map;
    // A depth of 8 goes to ZEPT_CalculateBlit1; any other depth, here always 1, goes to
    // ZEPT_CalculateBlit0.
    return bits == 8 ? ZEPT_CalculateBlit1(&src, kind) : ZEPT_CalculateBlit0(&src, kind);
}

using zept_blit::BlitForm;

// Each test runs once in every form; a form that the processor lacks is skipped, so that the
// list of tests is the same on every processor.
class BlitLoops : public testing::TestWithParam<BlitForm> {
  protected:
    // Forms compare in enum order, so any form above the one the processor offers is skipped.
    // Otherwise the limit is set to the parameter, and the active form must then equal it, or the
    // test would silently run another form.
    void SetUp() override
    {
        if (GetParam() > zept_blit::blit_form_available()) {
            GTEST_SKIP() << "the processor has no vector form";
        }
        zept_blit::limit_blit_form(GetParam());
        ASSERT_EQ(zept_blit::blit_form(), GetParam());
    }
    // Lifts the limit back to the highest available form, so a test that comes after this suite is
    // not held to the last parameter.
    void TearDown() override
    {
        zept_blit::limit_blit_form(zept_blit::blit_form_available());
    }
};

// Indexes the names by the enum's value, so the array must keep the order plain, words, vectors of
// the enum.
std::string form_name(const testing::TestParamInfo<BlitForm> &param)
{
    const char *names[] = {"plain", "words", "vectors"};
    return names[static_cast<int>(param.param)];
}

} // namespace

namespace zept_blit {

// Forms in failure messages by name.
void PrintTo(BlitForm form, std::ostream *out)
{
    *out << form_name(testing::TestParamInfo<BlitForm>(form, 0));
}

} // namespace zept_blit

namespace {

// Three instances of every test, named by form_name, so each test name ends in plain, words or
// vectors.
INSTANTIATE_TEST_SUITE_P(Forms, BlitLoops,
                         testing::Values(BlitForm::plain, BlitForm::words, BlitForm::vectors),
                         form_name);

// Each byte is the low 8 bits of one draw. The order of the draws fixes the data for a seed, so
// moving a call changes every later value.
std::vector<uint8_t> random_bytes(std::mt19937 &rng, std::size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (uint8_t &byte : bytes) {
        byte = static_cast<uint8_t>(rng());
    }
    return bytes;
}

// Keys at the edges of the source values and of narrower compares: a key that is one past the
// largest index, or equal to an index in its low 8 or 16 bits only, must skip nothing.
constexpr uint32_t boundary_keys[] = {
    0, 1, 2, 254, 255, 256, 257, 300, 0xFFFF, 0x10000, 0x10001, 0x80000000, 0xFFFFFF00, 0xFFFFFFFF};

// The copy kinds pass the destination's byte width to the model. Every other kind is treated as a
// blend, and it is keyed only for ZEPT_BLIT_ALPHA_COLORKEY.
void run_reference(const ZEPT_BlitParams &info, int bits, int32_t kind)
{
    if (kind == ZEPT_BLIT_COPY || kind == ZEPT_BLIT_COLORKEY) {
        reference::copy(info, bits, info.dst_format->bytes_per_pixel, kind == ZEPT_BLIT_COLORKEY);
    } else {
        reference::alpha(info, bits, kind == ZEPT_BLIT_ALPHA_COLORKEY);
    }
}

// Random blits of every width from 0 to 40 (every entry point of an unrolled body), with
// random heights, skips, sources, palettes, tables, keys and alphas. Sources, tables and
// palettes are allocated to their exact size; the destination is random bytes with guards.
void compare_with_reference(int bits, int32_t kind, const NamedFormat &dst, uint32_t seed)
{
    SCOPED_TRACE(std::string(dst.name) + ", " + std::to_string(bits) + "-bit source, kind " +
                 std::to_string(kind) + ", seed " + std::to_string(seed));
    // Every combination tested here must have a loop; a null answer ends this comparison at once.
    const ZEPT_BlitLoop loop = select(bits, kind, dst.format);
    ASSERT_NE(loop, nullptr);
    std::mt19937 rng(seed);
    const int bpp = dst.format.bytes_per_pixel;
    // The palette and the table are sized to exactly this many entries, 256 for 8-bit and 2 for
    // 1-bit sources, so any read past the last entry leaves its allocation.
    const int indices = bits == 8 ? 256 : 2;
    const bool keyed = kind == ZEPT_BLIT_COLORKEY || kind == ZEPT_BLIT_ALPHA_COLORKEY;
    // Sixteen guard bytes lie before the rectangle, inside the offset, and sixteen more after the
    // last row.
    constexpr int guard = 16;
    for (int32_t width = 0; width <= 40; ++width) {
        for (int round = 0; round < 8; ++round) {
            // The height runs from 0 to 3, so blits with no rows are also compared.
            const int32_t height = static_cast<int32_t>(rng() % 4);
            // An 8-bit row uses width bytes plus 0 to 3 spare bytes. A 1-bit row uses (width + 7)
            // / 8 bytes plus 0 to 2 spare bytes; for width 9 that is 2 bytes and a pitch of 2 to
            // 4.
            const int32_t src_pitch = bits == 8 ? width + static_cast<int32_t>(rng() % 4)
                                                : (width + 7) / 8 + static_cast<int32_t>(rng() % 3);
            // The destination pitch is a whole number of pixels, width plus 0 to 2 spare ones, so
            // dst_skip is always a multiple of bpp.
            const int32_t dst_pitch = bpp * (width + static_cast<int32_t>(rng() % 3));

            ZEPT_PixelFormat src_format{};
            src_format.bits_per_pixel = static_cast<uint8_t>(bits);
            src_format.bytes_per_pixel = 1;
            // A third of the time the key is drawn from the boundary keys; otherwise it is a valid
            // source value.
            src_format.color_key =
                rng() % 3 == 0 ? boundary_keys[rng() % std::size(boundary_keys)] : rng() % indices;
            const uint8_t special_alphas[] = {0, 128, 255};
            // Half the time the alpha is one of the exact values 0, 128 or 255; otherwise it is
            // any byte.
            src_format.surface_alpha =
                rng() % 2 == 0 ? special_alphas[rng() % 3] : static_cast<uint8_t>(rng());
            // Each colour takes 4 random bytes, its spare byte included, so a loop that read the
            // spare byte would show up as a mismatch.
            std::vector<uint8_t> colour_bytes = random_bytes(rng, 4 * indices);
            std::vector<ZEPT_Color> colors(indices);
            std::memcpy(colors.data(), colour_bytes.data(), colour_bytes.size());
            ZEPT_Palette palette{indices, colors.data()};
            src_format.palette = &palette;

            std::vector<uint8_t> src =
                random_bytes(rng, static_cast<std::size_t>(height) * src_pitch);
            // Keys from none to every pixel, so that wide steps meet every mix of them.
            const unsigned keyed_percent[] = {0, 10, 50, 90, 100};
            const unsigned percent = keyed_percent[rng() % 5];
            // Only 8-bit keyed sources are seeded with the key; 1-bit sources meet keys 0 and 1 by
            // chance in their random bits.
            if (bits == 8 && keyed) {
                for (uint8_t &v : src) {
                    if (rng() % 100 < percent) {
                        // The key's low byte: what a compare that wraps would take for it.
                        v = static_cast<uint8_t>(src_format.color_key);
                    }
                }
            }
            // Entries for 3-byte destinations take 4 bytes, matching the stride 4 * v that the
            // model reads.
            const std::vector<uint8_t> table =
                random_bytes(rng, static_cast<std::size_t>(indices) * (bpp == 3 ? 4 : bpp));
            // The rectangle starts at any byte alignment; every other round on a 16-byte
            // boundary (the vector's data is at least that aligned), where the vector forms
            // that need one take whole rows.
            const int offset = guard + (round % 2 == 0 ? 0 : static_cast<int>(rng() % 16));
            // The size is the offset, the rows at full pitch and the trailing guard, so the spare
            // pixels at the end of the last row also have to stay as they were.
            std::vector<uint8_t> actual =
                random_bytes(rng, offset + guard + static_cast<std::size_t>(height) * dst_pitch);
            // Both buffers start as the same random bytes, so any byte the model leaves alone must
            // also be left alone by the loop.
            std::vector<uint8_t> expected = actual;

            // Each skip is the pitch minus the bytes a row uses, counted one byte per pixel even
            // for 1-bit sources. For width 10 and a pitch of 3, src_skip is -7, and the model adds
            // back 10 - 2 to move 1 byte past the 2 bytes it read.
            ZEPT_BlitParams info{src.data(), width,       height,       src_pitch - width,
                                 nullptr,    width,       height,       dst_pitch - bpp * width,
                                 nullptr,    &src_format, table.data(), &dst.format};
            // The model writes into the expected copy first. The same params, pointed at the
            // actual copy, then go to the loop under test.
            info.dst_pixels = expected.data() + offset;
            run_reference(info, bits, kind);
            info.dst_pixels = actual.data() + offset;
            loop(&info);
            // The whole buffers are compared, guards and skipped bytes included.
            ASSERT_EQ(expected, actual)
                << "width " << width << ", height " << height << ", key " << src_format.color_key
                << ", alpha " << int{src_format.surface_alpha};
        }
    }
}

TEST_P(BlitLoops, CopiesMatchTheReference)
{
    // Each combination gets its own seed: 2 depths, 2 kinds and 4 formats use seeds 1 to 16.
    uint32_t seed = 1;
    for (int bits : {8, 1}) {
        for (int32_t kind : {ZEPT_BLIT_COPY, ZEPT_BLIT_COLORKEY}) {
            for (const NamedFormat &dst : copy_formats()) {
                compare_with_reference(bits, kind, dst, seed++);
            }
        }
    }
}

TEST_P(BlitLoops, BlendsMatchTheReference)
{
    // Starting at 100 keeps these 44 seeds (2 × 2 × 11) apart from the copy test's seeds.
    uint32_t seed = 100;
    for (int bits : {8, 1}) {
        for (int32_t kind : {ZEPT_BLIT_ALPHA, ZEPT_BLIT_ALPHA_COLORKEY}) {
            for (const NamedFormat &dst : alpha_formats()) {
                compare_with_reference(bits, kind, dst, seed++);
            }
        }
    }
}

// Every keyed loop with every boundary key over rows that hold each source value many times,
// at every alignment of the wide steps: exactly the pixels equal to the key stay.
TEST_P(BlitLoops, BoundaryKeysSkipExactlyTheirPixels)
{
    // The copy formats plus the first blend format, so the keyed blend is also run on a 2-byte
    // destination.
    std::vector<NamedFormat> formats = copy_formats();
    formats.push_back(alpha_formats().front());
    for (int bits : {8, 1}) {
        for (const NamedFormat &dst : formats) {
            const int bpp = dst.format.bytes_per_pixel;
            for (int32_t kind : {ZEPT_BLIT_COLORKEY, ZEPT_BLIT_ALPHA_COLORKEY}) {
                // One-byte destinations have no keyed blend, as every_loop also shows.
                if (kind == ZEPT_BLIT_ALPHA_COLORKEY && bpp < 2) {
                    continue;
                }
                const ZEPT_BlitLoop loop = select(bits, kind, dst.format);
                for (uint32_t key : boundary_keys) {
                    SCOPED_TRACE(std::string(dst.name) + ", " + std::to_string(bits) +
                                 "-bit source, kind " + std::to_string(kind) + ", key " +
                                 std::to_string(key));
                    // Seeding with the key makes each key's palette, table and destination
                    // reproducible on their own.
                    std::mt19937 rng(key);
                    // All 256 entries are filled, so every 8-bit value has a colour.
                    std::vector<ZEPT_Color> colors(256);
                    for (ZEPT_Color &c : colors) {
                        c = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                             static_cast<uint8_t>(rng()), 0};
                    }
                    ZEPT_Palette palette{256, colors.data()};
                    ZEPT_PixelFormat src_format{};
                    src_format.palette = &palette;
                    src_format.color_key = key;
                    src_format.surface_alpha = 200;
                    const std::vector<uint8_t> table =
                        random_bytes(rng, 256 * (bpp == 3 ? 4 : bpp));
                    // Rows of 2 x 256 + 13 values: 0 to 255 in order and then at random, shifted
                    // by one value per row so that each falls at every place of a wide step.
                    constexpr int32_t width = 525, height = 8;
                    std::vector<uint8_t> src(static_cast<std::size_t>(width) * height);
                    for (int32_t y = 0; y < height; ++y) {
                        for (int32_t i = 0; i < width; ++i) {
                            // Row y starts with i - y, wrapped to a byte. For y = 2 it reads 254,
                            // 255, 0, …, 255, then falls from 253 down to 0, then 13 random
                            // values. Each row thus shifts every value one place further.
                            src[y * width + i] = static_cast<uint8_t>(i < 256 + y ? i - y
                                                                      : i < 512   ? 511 - i
                                                                                  : rng());
                        }
                    }
                    // The rows are packed with no skips, so the buffer is exactly width × height
                    // pixels.
                    std::vector<uint8_t> actual =
                        random_bytes(rng, static_cast<std::size_t>(width) * height * bpp);
                    std::vector<uint8_t> expected = actual;
                    // 1-bit rows take the first bytes of the same pitch.
                    ZEPT_BlitParams info{src.data(), width,       height,       0,
                                         nullptr,    width,       height,       0,
                                         nullptr,    &src_format, table.data(), &dst.format};
                    info.dst_pixels = expected.data();
                    run_reference(info, bits, kind);
                    info.dst_pixels = actual.data();
                    loop(&info);
                    ASSERT_EQ(expected, actual);
                }
            }
        }
    }
}

// One pixel of a format blended from source value 0 (8-bit) or bit 0 (1-bit) with colour c.
std::vector<uint8_t> blend_one(int bits, int32_t kind, const ZEPT_PixelFormat &dst, uint8_t alpha,
                               ZEPT_Color c, uint32_t key, std::vector<uint8_t> pixel)
{
    // Both entries hold c, so the 8-bit value 0 and the 1-bit pixel, whose bit is clear in the
    // zero source byte, both blend c.
    ZEPT_Color colors[2] = {c, c};
    ZEPT_Palette palette{2, colors};
    ZEPT_PixelFormat src_format{};
    src_format.palette = &palette;
    src_format.color_key = key;
    src_format.surface_alpha = alpha;
    const uint8_t src[1] = {0};
    // The table is null because blends take their colours from the palette. The loop writes into
    // the local copy of pixel, which is then returned.
    ZEPT_BlitParams info{src, 1, 1, 0, pixel.data(), 1, 1, 0, nullptr, &src_format, nullptr, &dst};
    select(bits, kind, dst)(&info);
    return pixel;
}

// Lays out value as a pixel of bpp bytes through the same store_pixel that the loops' byte order
// is checked against; any width other than 2 or 3 is stored as 4 bytes.
std::vector<uint8_t> bytes_of(uint32_t value, int bpp)
{
    std::vector<uint8_t> bytes(bpp);
    if (bpp == 2) {
        zept_blit::store_pixel<2>(bytes.data(), value);
    } else if (bpp == 3) {
        zept_blit::store_pixel<3>(bytes.data(), value);
    } else {
        zept_blit::store_pixel<4>(bytes.data(), value);
    }
    return bytes;
}

TEST_P(BlitLoops, BlendArithmetic)
{
    const ZEPT_PixelFormat argb =
        ZEPT_FormatFromMasks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, nullptr);
    const ZEPT_PixelFormat xrgb = ZEPT_FormatFromMasks(32, 0xFF0000, 0xFF00, 0xFF, 0, nullptr);
    const ZEPT_PixelFormat rgb565 = ZEPT_FormatFromMasks(16, 0xF800, 0x07E0, 0x001F, 0, nullptr);
    const ZEPT_PixelFormat rgb24 = ZEPT_FormatFromMasks(24, 0xFF0000, 0xFF00, 0xFF, 0, nullptr);
    const ZEPT_PixelFormat bgr24 = ZEPT_FormatFromMasks(24, 0xFF, 0xFF00, 0xFF0000, 0, nullptr);
    // Each case holds its format by reference to the locals above, which outlive the loop that
    // runs the cases.
    struct Case {
        const char *what;
        const ZEPT_PixelFormat &format;
        int32_t kind;
        uint8_t alpha;
        ZEPT_Color source;
        uint32_t key;
        uint32_t before;
        uint32_t after;
    };
    // The expected values follow the model's step d + ((c - d) * a >> 8), with an arithmetic
    // shift. At A 255: 0 + 65025 >> 8 = 254, and 255 + (-65025 >> 8) = 0. At A 128: 255 + (-32640
    // >> 8) = 127. For 5-6-5 white under black at 128, red 248 becomes 124, stored as 15, which
    // gives 0x7BEF. The output packs only the colour fields, so an alpha field ends up zero.
    const Case cases[] = {
        {"A 0 keeps the colour, clears the alpha field",
         argb,
         2,
         0,
         {255, 255, 255, 0},
         9,
         0xFF102030,
         0x00102030},
        {"A 255: 255 over 0 is 254, 0 over 255 is 0",
         argb,
         2,
         255,
         {255, 0, 255, 0},
         9,
         0xFF00FF00,
         0x00FE00FE},
        {"A 128: 0 over 255 is 127", xrgb, 2, 128, {0, 0, 0, 0}, 9, 0x00FFFFFF, 0x007F7F7F},
        {"A 128: 255 over 0 is 127", xrgb, 2, 128, {255, 255, 255, 0}, 9, 0, 0x007F7F7F},
        {"5-bit red 31 under red 0 at A 255 is 0", rgb565, 2, 255, {0, 0, 0, 0}, 9, 0xF800, 0x0000},
        {"5-bit fields come back with zero low bits",
         rgb565,
         2,
         128,
         {0, 0, 0, 0},
         9,
         0xFFFF,
         0x7BEF},
        {"3 bytes: red is the first byte", rgb24, 2, 255, {255, 0, 0, 0}, 9, 0, 0xFE0000},
        {"3 bytes: blue first in B-G-R", bgr24, 2, 255, {255, 0, 0, 0}, 9, 0, 0x0000FE},
        {"A 128 onto 3 bytes", rgb24, 2, 128, {0, 0, 0, 0}, 9, 0xFFFFFF, 0x7F7F7F},
        {"a keyed pixel keeps its alpha field",
         argb,
         3,
         255,
         {0, 0, 0, 0},
         0,
         0xFF102030,
         0xFF102030},
        {"an unkeyed pixel blends", argb, 3, 255, {0, 0, 0, 0}, 1, 0xFF102030, 0x00000000},
    };
    // Every case runs from both an 8-bit and a 1-bit source, which must agree.
    for (const Case &c : cases) {
        for (int bits : {8, 1}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(bits) + "-bit source");
            const int bpp = c.format.bytes_per_pixel;
            EXPECT_EQ(blend_one(bits, c.kind, c.format, c.alpha, c.source, c.key,
                                bytes_of(c.before, bpp)),
                      bytes_of(c.after, bpp));
        }
    }
}

TEST_P(BlitLoops, ThreeByteEntriesNeverUseTheirFourthByte)
{
    // The two tables agree in the first three bytes of each entry and differ only in the fourth
    // byte, so any use of the fourth byte would make the two results differ.
    const ZEPT_PixelFormat rgb24 = ZEPT_FormatFromMasks(24, 0xFF0000, 0xFF00, 0xFF, 0, nullptr);
    ZEPT_PixelFormat src_format{};
    // Key 300 is beyond any 8-bit value, so the keyed loops write every pixel, just as the plain
    // copies do.
    src_format.color_key = 300;
    std::vector<uint8_t> zero_fourth(1024), full_fourth(1024);
    for (int v = 0; v < 256; ++v) {
        for (int j = 0; j < 3; ++j) {
            zero_fourth[4 * v + j] = full_fourth[4 * v + j] = static_cast<uint8_t>(v * 3 + j);
        }
        full_fourth[4 * v + 3] = 0xEE;
    }
    const uint8_t src[5] = {0x00, 0xFF, 0x80, 0x01, 0x7F};
    for (int bits : {8, 1}) {
        for (int32_t kind : {ZEPT_BLIT_COPY, ZEPT_BLIT_COLORKEY}) {
            // Five 3-byte pixels plus one byte past them, which must keep its 0x55.
            std::vector<uint8_t> a(3 * 5 + 1, 0x55), b = a;
            ZEPT_BlitParams info{src, 5, 1,       0,           a.data(),           5,
                                 1,   0, nullptr, &src_format, zero_fourth.data(), &rgb24};
            select(bits, kind, rgb24)(&info);
            info.dst_pixels = b.data();
            info.translation = full_fourth.data();
            select(bits, kind, rgb24)(&info);
            EXPECT_EQ(a, b);
            EXPECT_EQ(a.back(), 0x55);
        }
    }
}

// The kinds and depths of every loop, for the checks below that run them all.
struct AnyLoop {
    // The source depth, 8 or 1.
    int bits;
    // The kind as a plain number from 0 to 3.
    int32_t kind;
    // A copy of the destination format, so each entry owns the format it passes to select.
    ZEPT_PixelFormat format;
};

// Kinds 0 to 3 from both depths over the copy formats. Kinds 2 and 3 are added only for
// destinations of two bytes or more, giving 2 + 4 + 4 + 4 = 14 loops per depth, 28 in all.
std::vector<AnyLoop> every_loop()
{
    std::vector<AnyLoop> loops;
    for (int bits : {8, 1}) {
        for (const NamedFormat &dst : copy_formats()) {
            for (int32_t kind = 0; kind <= 3; ++kind) {
                if (kind < 2 || dst.format.bytes_per_pixel >= 2) {
                    loops.push_back({bits, kind, dst.format});
                }
            }
        }
    }
    return loops;
}

// With height 0 and nonzero skips, a loop passes only if it touches neither surface.
TEST_P(BlitLoops, NoRowsTouchNothing)
{
    ZEPT_Color colors[256] = {};
    ZEPT_Palette palette{256, colors};
    ZEPT_PixelFormat src_format{};
    src_format.palette = &palette;
    const std::vector<uint8_t> table(1024);
    for (AnyLoop &any : every_loop()) {
        // Null pixels: reading or writing either surface would fault.
        ZEPT_BlitParams info{nullptr, 7, 0,       3,           nullptr,      7,
                             0,       5, nullptr, &src_format, table.data(), &any.format};
        select(any.bits, any.kind, any.format)(&info);
    }
}

// With a null table, 1-byte loops store the source value itself and wider loops write nothing. Key
// 2 is an 8-bit index here, but a 1-bit value can never equal it.
TEST_P(BlitLoops, NullTranslationTable)
{
    ZEPT_PixelFormat src_format{};
    src_format.color_key = 2;
    const uint8_t indices[4] = {7, 2, 0, 255};
    // Read from the top bit down, the four pixels are 1, 0, 1, 0.
    const uint8_t bits[1] = {0xA0}; // 1 0 1 0
    for (const NamedFormat &dst : copy_formats()) {
        const int bpp = dst.format.bytes_per_pixel;
        for (int32_t kind : {ZEPT_BLIT_COPY, ZEPT_BLIT_COLORKEY}) {
            for (int source_bits : {8, 1}) {
                SCOPED_TRACE(std::string(dst.name) + ", kind " + std::to_string(kind) + ", " +
                             std::to_string(source_bits) + "-bit source");
                std::vector<uint8_t> pixels(4 * bpp, 0x55);
                ZEPT_BlitParams info{source_bits == 8 ? indices : bits,
                                     4,
                                     1,
                                     0,
                                     pixels.data(),
                                     4,
                                     1,
                                     0,
                                     nullptr,
                                     &src_format,
                                     nullptr,
                                     &dst.format};
                select(source_bits, kind, dst.format)(&info);
                std::vector<uint8_t> expected(4 * bpp, 0x55);
                if (bpp == 1 && source_bits == 8) {
                    // 1-byte loops copy the index itself; the keyed one skips the key 2.
                    expected = {7, kind == ZEPT_BLIT_COLORKEY ? uint8_t{0x55} : uint8_t{2}, 0, 255};
                } else if (bpp == 1) {
                    expected = {1, 0, 1, 0};
                }
                EXPECT_EQ(pixels, expected) << "wider loops need a table and write nothing";
            }
        }
    }
}

// The one-byte table entries are 0xAA for a clear bit and 0xBBBBBB for a set bit.
TEST_P(BlitLoops, BitmapRowsAndKeys)
{
    const ZEPT_PixelFormat xrgb = ZEPT_FormatFromMasks(32, 0xFF0000, 0xFF00, 0xFF, 0, nullptr);
    const uint32_t table[2] = {0x000000AA, 0x00BBBBBB};
    struct Case {
        const char *what;
        int32_t kind;
        uint32_t key;
        uint8_t first;
        std::vector<uint32_t> row;
    };
    // o marks pixels the loop must leave untouched; a and b are the two table entries.
    const uint32_t o = 0xDDDDDDDD, a = 0xAA, b = 0xBBBBBB;
    // First bytes 0x81 set pixels 0 and 7. Pixels 8 and 9 come from the top two bits of 0x3F,
    // which are clear.
    const Case cases[] = {
        {"0x80: the first pixel gets entry 1",
         ZEPT_BLIT_COPY,
         0,
         0x80,
         {b, a, a, a, a, a, a, a, a, a}},
        {"key 1: set bits stay", ZEPT_BLIT_COLORKEY, 1, 0x81, {o, a, a, a, a, a, a, o, a, a}},
        {"key 0: clear bits stay", ZEPT_BLIT_COLORKEY, 0, 0x81, {b, o, o, o, o, o, o, b, o, o}},
        {"key 2: every pixel written", ZEPT_BLIT_COLORKEY, 2, 0x81, {b, a, a, a, a, a, a, b, a, a}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZEPT_PixelFormat src_format{};
        src_format.color_key = c.key;
        // Two rows of 10 pixels in a pitch of 4 bytes; the low six bits of each second byte
        // are set but lie beyond the width.
        const uint8_t src[8] = {c.first, 0x3F, 0xFF, 0xFF, c.first, 0x3F, 0xFF, 0xFF};
        std::vector<uint32_t> dst(21, o);
        // src_skip is 4 - 10 = -6; counted the 1-bit way, -6 + 10 - 2 moves 2 bytes on, to the
        // pitch of 4. dst_skip is 4 bytes, one 32-bit pixel, so 21 pixels hold two rows and the
        // gap between them.
        ZEPT_BlitParams info{
            src, 10, 2,       4 - 10,      reinterpret_cast<uint8_t *>(dst.data()),  10,
            2,   4,  nullptr, &src_format, reinterpret_cast<const uint8_t *>(table), &xrgb};
        select(1, c.kind, xrgb)(&info);
        std::vector<uint32_t> expected = c.row;
        expected.push_back(o); // dst_skip of one pixel
        expected.insert(expected.end(), c.row.begin(), c.row.end());
        EXPECT_EQ(dst, expected);
    }
}

TEST_P(BlitLoops, BlendsNeverFollowMissingRecordsNorWriteOutside)
{
    ZEPT_Color colors[1] = {{255, 255, 255, 0}};
    ZEPT_Palette short_palette{1, colors};
    ZEPT_PixelFormat src_format{};
    src_format.palette = &short_palette;
    src_format.surface_alpha = 255;
    // Key 300 never equals either value, so the key skips nothing here.
    src_format.color_key = 300;
    // Value 1 is past the palette's single entry. The 1-bit source byte 0x40 gives the same two
    // values, 0 and 1.
    const uint8_t src[2] = {0, 1};
    ZEPT_PixelFormat xrgb = ZEPT_FormatFromMasks(32, 0xFF0000, 0xFF00, 0xFF, 0, nullptr);
    for (int bits : {8, 1}) {
        const uint8_t *source = bits == 8 ? src : reinterpret_cast<const uint8_t *>("\x40");
        SCOPED_TRACE(std::to_string(bits) + "-bit source");
        // Values past color_count blend as black.
        std::vector<uint32_t> pixels = {0, 0xFFFFFF};
        ZEPT_BlitParams info{source,  2,    1, 0,       reinterpret_cast<uint8_t *>(pixels.data()),
                             2,       1,    0, nullptr, &src_format,
                             nullptr, &xrgb};
        const ZEPT_BlitLoop loop = select(bits, ZEPT_BLIT_ALPHA, xrgb);
        loop(&info);
        // White over 0 at A 255 gives 254 in each channel; black over 0xFFFFFF gives 0.
        EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFEFEFE, 0x000000}));

        // Depths the blend does not know, a 3-byte channel beyond the pixel, missing formats.
        ZEPT_PixelFormat one_byte = ZEPT_FormatFromMasks(8, 0xE0, 0x1C, 0x03, 0, nullptr);
        ZEPT_PixelFormat five_bytes = xrgb;
        five_bytes.bytes_per_pixel = 5;
        // The red mask lies above the 24 bits. Depth and width are set back to 24 and 3, so red
        // falls outside the pixel's bytes.
        ZEPT_PixelFormat red_beyond =
            ZEPT_FormatFromMasks(24, 0xFF000000, 0xFF00, 0xFF, 0, nullptr);
        red_beyond.bits_per_pixel = 24;
        red_beyond.bytes_per_pixel = 3;
        // Destinations one byte wide or five bytes wide must leave all 12 bytes as they were.
        for (const ZEPT_PixelFormat *format : {&one_byte, &five_bytes}) {
            std::vector<uint8_t> bytes(12, 0x55);
            info.dst_pixels = bytes.data();
            info.dst_format = format;
            loop(&info);
            EXPECT_EQ(bytes, std::vector<uint8_t>(12, 0x55));
        }
        // The pixels start one byte in, so bytes 0 and 7 act as guards. Only the first pixel's
        // green and blue become 254; red writes no byte.
        std::vector<uint8_t> bytes(8, 0x00);
        info.dst_pixels = bytes.data() + 1;
        info.dst_format = &red_beyond;
        loop(&info);
        EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0xFE, 0xFE, 0, 0, 0, 0}));
        // A missing destination format, and after it a missing source format, carry no expectation
        // beyond the calls returning.
        info.dst_format = nullptr;
        loop(&info);
        info.dst_format = &xrgb;
        info.src_format = nullptr;
        loop(&info);
    }
}

} // namespace
