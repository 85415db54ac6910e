// The blit records keep their field order and widths.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "video/ZEPT_blit.h"

namespace {

// Shorthand for std::is_same_v in the checks below.
template <class T, class F>
constexpr bool is = std::is_same_v<T, F>;

// Four bytes in the order r, g, b, spare; the loops test copies 4 raw bytes per colour on the
// strength of this.
static_assert(sizeof(ZEPT_Color) == 4 && offsetof(ZEPT_Color, r) == 0 &&
              offsetof(ZEPT_Color, g) == 1 && offsetof(ZEPT_Color, b) == 2 &&
              offsetof(ZEPT_Color, spare) == 3);
// A signed 32-bit count that comes before the colour pointer.
static_assert(is<decltype(ZEPT_Palette::color_count), int32_t> &&
              offsetof(ZEPT_Palette, color_count) < offsetof(ZEPT_Palette, colors));
// The offsets are given from the end of the leading palette pointer, so they hold on 32-bit and
// 64-bit builds alike.
static_assert(offsetof(ZEPT_PixelFormat, palette) == 0 &&
              offsetof(ZEPT_PixelFormat, bits_per_pixel) == sizeof(void *) &&
              offsetof(ZEPT_PixelFormat, alpha_shift) == sizeof(void *) + 9 &&
              offsetof(ZEPT_PixelFormat, red_mask) == sizeof(void *) + 12 &&
              offsetof(ZEPT_PixelFormat, color_key) == sizeof(void *) + 28 &&
              offsetof(ZEPT_PixelFormat, surface_alpha) == sizeof(void *) + 32);
// The flags come first, and height directly follows width, 4 bytes on.
static_assert(offsetof(ZEPT_Surface, flags) == 0 &&
              offsetof(ZEPT_Surface, format) < offsetof(ZEPT_Surface, width) &&
              offsetof(ZEPT_Surface, width) + 4 == offsetof(ZEPT_Surface, height) &&
              offsetof(ZEPT_Surface, height) < offsetof(ZEPT_Surface, blit_map) &&
              is<decltype(ZEPT_Surface::width), int32_t> &&
              is<decltype(ZEPT_Surface::flags), uint32_t>);
// The loops test builds a map with the destination surface as its first initialiser.
static_assert(offsetof(ZEPT_SurfaceMap, dst_surface) == 0);
// This order is the order of the positional initialisers of the params in the loops test.
static_assert(offsetof(ZEPT_BlitParams, src_pixels) == 0 &&
              offsetof(ZEPT_BlitParams, src_width) < offsetof(ZEPT_BlitParams, src_height) &&
              offsetof(ZEPT_BlitParams, src_height) < offsetof(ZEPT_BlitParams, src_skip) &&
              offsetof(ZEPT_BlitParams, src_skip) < offsetof(ZEPT_BlitParams, dst_pixels) &&
              offsetof(ZEPT_BlitParams, dst_pixels) < offsetof(ZEPT_BlitParams, dst_width) &&
              offsetof(ZEPT_BlitParams, dst_width) < offsetof(ZEPT_BlitParams, dst_height) &&
              offsetof(ZEPT_BlitParams, dst_height) < offsetof(ZEPT_BlitParams, dst_skip) &&
              offsetof(ZEPT_BlitParams, dst_skip) < offsetof(ZEPT_BlitParams, aux) &&
              offsetof(ZEPT_BlitParams, aux) < offsetof(ZEPT_BlitParams, src_format) &&
              offsetof(ZEPT_BlitParams, src_format) < offsetof(ZEPT_BlitParams, translation) &&
              offsetof(ZEPT_BlitParams, translation) < offsetof(ZEPT_BlitParams, dst_format));
// The skips are signed: a 1-bit source's skip is negative whenever its pitch is narrower than its
// width.
static_assert(is<decltype(ZEPT_BlitParams::src_skip), int32_t> &&
              is<decltype(ZEPT_BlitParams::dst_skip), int32_t>);
static_assert(ZEPT_SURFACE_OPENGL == 0x00000002);

// Three-byte pixels are stored with the most significant byte first, and loading them back gives
// the same value.
TEST(BlitRecords, ThreeBytePixelsAreMostSignificantByteFirst)
{
    uint8_t bytes[3];
    zept_blit::store_pixel<3>(bytes, 0x123456);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(bytes[2], 0x56);
    EXPECT_EQ(zept_blit::load_pixel<3>(bytes), 0x123456u);
}

} // namespace
