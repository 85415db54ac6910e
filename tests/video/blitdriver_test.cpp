// The minimal blit driver: formats, translation tables, mapping and rectangles.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "ZEPT_blitdriver.h"
#include "ZEPT_error.h"
#include "blit_reference.h"
#include "core/ZEPT_memory_c.h"

namespace {

// Each shift is the position of the lowest set bit of its mask, and each loss is 8 minus the
// mask's bit count, so an alpha mask of 0 gives a loss of 8.
TEST(BlitDriver, FormatsFromMasks)
{
    // The 565 masks give red 0xF800 with 5 bits from bit 11 (loss 3), green 0x07E0 with 6 bits
    // from bit 5 (loss 2) and blue 0x001F with 5 bits from bit 0 (loss 3), and 16 bits round to 2
    // bytes.
    const ZEPT_PixelFormat f = ZEPT_FormatFromMasks(16, 0xF800, 0x07E0, 0x001F, 0, nullptr);
    EXPECT_EQ(f.bytes_per_pixel, 2);
    EXPECT_EQ((std::vector<int>{f.red_shift, f.green_shift, f.blue_shift}),
              (std::vector<int>{11, 5, 0}));
    EXPECT_EQ((std::vector<int>{f.red_loss, f.green_loss, f.blue_loss, f.alpha_loss}),
              (std::vector<int>{3, 2, 3, 8}));
    // 24 bits become 3 bytes, and a full 8-bit red mask at bit 16 gives shift 16 and loss 0.
    const ZEPT_PixelFormat g = ZEPT_FormatFromMasks(24, 0xFF0000, 0xFF00, 0xFF, 0, nullptr);
    EXPECT_EQ(g.bytes_per_pixel, 3);
    EXPECT_EQ(g.red_shift, 16);
    EXPECT_EQ(g.red_loss, 0);
}

TEST(BlitDriver, ThreeByteEntriesAreMostSignificantByteFirst)
{
    ZEPT_Color colors[2] = {{0x12, 0x34, 0x56, 0}, {1, 2, 3, 0}};
    ZEPT_Palette palette{2, colors};
    const ZEPT_PixelFormat rgb24 = ZEPT_FormatFromMasks(24, 0xFF0000, 0xFF00, 0xFF, 0, nullptr);
    // The test reads 12 bytes: two four-byte slots, each holding red, green and blue in that order
    // and then a zero, followed by four zero bytes.
    uint8_t *table = ZEPT_MapPalette(&palette, 3, &rgb24);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(table, table + 12),
              (std::vector<uint8_t>{0x12, 0x34, 0x56, 0, 1, 2, 3, 0, 0, 0, 0, 0}));
    // The caller owns the table and releases it with std::free.
    std::free(table);
}

TEST(BlitDriver, BitmapRowsStepByTheirPitch)
{
    ZEPT_PixelFormat bitmap = ZEPT_FormatFromMasks(1, 0, 0, 0, 0, nullptr);
    ZEPT_PixelFormat xrgb = ZEPT_FormatFromMasks(32, 0xFF0000, 0xFF00, 0xFF, 0, nullptr);
    // Ten 1-bit pixels fill only 2 bytes, but the test expects a pitch of 4, so rows are padded to
    // 4 bytes.
    ZEPT_Surface *src = ZEPT_CreateSurface(10, 2, &bitmap);
    ZEPT_Surface *dst = ZEPT_CreateSurface(10, 2, &xrgb);
    ASSERT_NE(src, nullptr);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(src->pitch, 4);
    // The mapping fails while the 1-bit format has no palette, and it succeeds once one is set on
    // that same format record.
    ASSERT_EQ(ZEPT_MapSurface(src, dst, ZEPT_BLIT_COPY), -1) << "wider loops need a palette";
    ZEPT_Color colors[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    ZEPT_Palette palette{2, colors};
    bitmap.palette = &palette;
    ASSERT_EQ(ZEPT_MapSurface(src, dst, ZEPT_BLIT_COPY), 0);
    ZEPT_BlitParams info;
    ASSERT_TRUE(ZEPT_FillBlitParams(src, 0, 0, 10, 2, 0, 0, &info));
    // The value is the pitch of 4 minus the width of 10 pixels.
    EXPECT_EQ(info.src_skip, -6);
    // Byte 4 is the first byte of the second row, and 0x40 is bit 6, so with the most significant
    // bit first it lands on pixel 1.
    static_cast<uint8_t *>(src->pixels)[4] = 0x40; // second row, second pixel
    ASSERT_EQ(ZEPT_BlitRect(src, 0, 0, 10, 2, 0, 0), 0);
    const auto *row =
        reinterpret_cast<const uint32_t *>(static_cast<uint8_t *>(dst->pixels) + dst->pitch);
    EXPECT_EQ(row[0], 0u);
    // Palette entry 1 (white) arrives as 0xFFFFFF, and the top byte stays 0 because this format
    // has no alpha mask.
    EXPECT_EQ(row[1], 0xFFFFFFu);
    // A 1-bit source at x 4 starts in the middle of a byte, so the blit is refused.
    EXPECT_EQ(ZEPT_BlitRect(src, 4, 0, 4, 1, 0, 0), -1) << "1-bit rows start on a byte";
    ZEPT_FreeSurface(src);
    ZEPT_FreeSurface(dst);
}

// A mapped blit through the driver matches the reference model on the same parameters.
TEST(BlitDriver, MappedRectanglesMatchTheReference)
{
    // A fixed seed keeps the palette, the source and the destination bytes the same on every run.
    std::mt19937 rng(7);
    std::vector<ZEPT_Color> colors(256);
    for (ZEPT_Color &c : colors) {
        c = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
             0};
    }
    ZEPT_Palette palette{256, colors.data()};
    ZEPT_PixelFormat indexed = ZEPT_FormatFromMasks(8, 0, 0, 0, 0, &palette);
    // The key and the surface alpha only matter to kinds 1 and 3 and to kinds 2 and 3; source
    // values 0 to 7 include 3, so keyed pixels do occur.
    indexed.color_key = 3;
    indexed.surface_alpha = 200;
    // The 24-bit format puts red in the low byte, the reverse of the earlier tests.
    ZEPT_PixelFormat formats[] = {
        ZEPT_FormatFromMasks(16, 0xF800, 0x07E0, 0x1F, 0, nullptr),
        ZEPT_FormatFromMasks(24, 0xFF, 0xFF00, 0xFF0000, 0, nullptr),
        ZEPT_FormatFromMasks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, nullptr)};
    ZEPT_Surface *src = ZEPT_CreateSurface(13, 9, &indexed);
    ASSERT_NE(src, nullptr);
    for (int i = 0; i < src->pitch * src->height; ++i) {
        static_cast<uint8_t *>(src->pixels)[i] = static_cast<uint8_t>(rng() % 8);
    }
    for (ZEPT_PixelFormat &format : formats) {
        for (int32_t kind = 0; kind <= 3; ++kind) {
            ZEPT_Surface *dst = ZEPT_CreateSurface(17, 11, &format);
            ASSERT_NE(dst, nullptr);
            const std::size_t size = static_cast<std::size_t>(dst->pitch) * dst->height;
            // Random destination bytes make any write outside the rectangle show up in the
            // comparison.
            for (std::size_t i = 0; i < size; ++i) {
                static_cast<uint8_t *>(dst->pixels)[i] = static_cast<uint8_t>(rng());
            }
            std::vector<uint8_t> expected(static_cast<uint8_t *>(dst->pixels),
                                          static_cast<uint8_t *>(dst->pixels) + size);
            ASSERT_EQ(ZEPT_MapSurface(src, dst, kind), 0);
            ZEPT_BlitParams info;
            ASSERT_TRUE(ZEPT_FillBlitParams(src, 2, 1, 11, 8, 5, 3, &info));
            // The destination pointer moves into the expected buffer by the same offset, so the
            // reference model writes where the driver will.
            info.dst_pixels =
                expected.data() + (info.dst_pixels - static_cast<uint8_t *>(dst->pixels));
            // Kinds 0 and 1 are copies and kinds 2 and 3 are alpha blends, and the odd kind of
            // each pair uses the colour key.
            if (kind <= 1) {
                reference::copy(info, 8, format.bytes_per_pixel, kind == 1);
            } else {
                reference::alpha(info, 8, kind == 3);
            }
            ASSERT_EQ(ZEPT_BlitRect(src, 2, 1, 11, 8, 5, 3), 0);
            EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t *>(dst->pixels),
                                           static_cast<uint8_t *>(dst->pixels) + size),
                      expected)
                << int{format.bits_per_pixel} << " bits, kind " << kind;
            // Twelve columns from x 6 reach column 18 of a 17-wide destination, and column 14 of
            // the 13-wide source.
            EXPECT_EQ(ZEPT_BlitRect(src, 2, 1, 12, 8, 6, 3), -1) << "past the destination";
            ZEPT_FreeSurface(dst);
        }
    }
    ZEPT_FreeSurface(src);
}

TEST(BlitDriver, FailuresLeaveMessages)
{
    ZEPT_Color colors[1] = {};
    ZEPT_Palette palette{1, colors};
    ZEPT_PixelFormat indexed = ZEPT_FormatFromMasks(8, 0, 0, 0, 0, &palette);
    ZEPT_PixelFormat rgb565 = ZEPT_FormatFromMasks(16, 0xF800, 0x07E0, 0x1F, 0, nullptr);
    ZEPT_PixelFormat four_bits = ZEPT_FormatFromMasks(4, 0, 0, 0, 0, nullptr);
    for (int allowed = 0; allowed < 3; ++allowed) {
        // Creation fails even with two allocations allowed, so a 4x4 indexed surface takes at
        // least three.
        ZEPT_FailAllocationAfter(allowed);
        EXPECT_EQ(ZEPT_CreateSurface(4, 4, &indexed), nullptr);
        EXPECT_STREQ(ZEPT_GetError(), "Out of memory");
    }
    // The later creations succeed after -1, so -1 lifts the limit.
    ZEPT_FailAllocationAfter(-1);
    EXPECT_EQ(ZEPT_CreateSurface(-1, 4, &indexed), nullptr);
    ZEPT_Surface *src = ZEPT_CreateSurface(4, 4, &indexed);
    ZEPT_Surface *dst = ZEPT_CreateSurface(4, 4, &rgb565);
    ZEPT_Surface *low = ZEPT_CreateSurface(4, 4, &four_bits);
    EXPECT_EQ(ZEPT_MapSurface(src, low, ZEPT_BLIT_COPY), -1);
    // The failed mapping above leaves the source without a loop, and blitting from it fails.
    EXPECT_EQ(ZEPT_BlitRect(src, 0, 0, 1, 1, 0, 0), -1) << "an unmapped source";
    EXPECT_EQ(ZEPT_MapSurface(src, dst, 7), -1);
    indexed.palette = nullptr;
    EXPECT_EQ(ZEPT_MapSurface(src, dst, ZEPT_BLIT_COPY), -1);
    EXPECT_STREQ(ZEPT_GetError(), "Blit source has no palette");
    indexed.palette = &palette;
    ZEPT_FailAllocationAfter(0);
    EXPECT_EQ(ZEPT_MapSurface(src, dst, ZEPT_BLIT_COPY), -1);
    EXPECT_STREQ(ZEPT_GetError(), "Out of memory");
    EXPECT_EQ(ZEPT_MapSurface(src, dst, ZEPT_BLIT_COPY), 0);
    // Swapping the surfaces makes the 16-bit surface the source, and the mapping fails.
    EXPECT_EQ(ZEPT_MapSurface(dst, src, ZEPT_BLIT_COPY), -1) << "16-bit sources have no loops";
    ZEPT_FreeSurface(low);
    ZEPT_FreeSurface(dst);
    ZEPT_FreeSurface(src);
    // Freeing null is accepted.
    ZEPT_FreeSurface(nullptr);
}

} // namespace
