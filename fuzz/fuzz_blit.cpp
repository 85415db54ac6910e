// Every blit loop through its selection: an 8-bit or 1-bit source onto any destination
// format, with any rectangle, skips, key, surface alpha, palette and translation table.
// The source, palette and table are exactly as large as the loop may read; the destination
// has guard bytes on both sides; the result is compared with the reference model.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "ZEPT_blitdriver.h"
#include "fuzz_support.h"
#include "video/blit_reference.h"

namespace {

// A contiguous field anywhere inside a pixel of `bits` bits, or none. Fields are at most 10
// bits wide (as in 10-10-10 formats): the blend's arithmetic is made for such channels.
uint32_t field_from(FuzzedDataProvider &input, int bits)
{
    const int width = input.ConsumeIntegralInRange(0, std::min(bits, 10));
    if (width == 0) {
        return 0;
    }
    const int shift = input.ConsumeIntegralInRange(0, bits - width);
    return ((uint32_t{1} << width) - 1) << shift;
}

// Any destination the video core can describe: indexed or not, of 1 to 4 bytes per pixel,
// with fields anywhere in the pixel (3-byte pixels keep each channel in a byte of its own).
ZEPT_PixelFormat format_from(FuzzedDataProvider &input)
{
    const int bits = input.PickValueInArray({1, 4, 7, 8, 12, 15, 16, 24, 32, 40, 64});
    if (bits > 32) { // beyond every table
        return ZEPT_FormatFromMasks(static_cast<uint8_t>(bits), 0, 0, 0, 0, nullptr);
    }
    if (bits == 24) {
        uint32_t masks[3] = {0xFF0000, 0x00FF00, 0x0000FF};
        for (int i = 2; i > 0; --i) {
            std::swap(masks[i], masks[input.ConsumeIntegralInRange(0, i)]);
        }
        return ZEPT_FormatFromMasks(24, masks[0], masks[1], masks[2], 0, nullptr);
    }
    const uint32_t r = field_from(input, bits);
    const uint32_t g = field_from(input, bits);
    const uint32_t b = field_from(input, bits);
    const uint32_t a = field_from(input, bits);
    return ZEPT_FormatFromMasks(static_cast<uint8_t>(bits), r, g, b, a, nullptr);
}

template <typename T>
std::vector<T> exactly(FuzzedDataProvider &input, std::size_t count)
{
    const std::vector<uint8_t> bytes = fuzz::bytes(input, count * sizeof(T));
    std::vector<T> values(count);
    fuzz::copy(values.data(), bytes.data(), bytes.size());
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const int bits = input.ConsumeBool() ? 8 : 1;
    const auto kind = input.ConsumeIntegralInRange<int32_t>(-1, 5);
    ZEPT_PixelFormat dst_format = format_from(input);

    ZEPT_Surface dst_surface{};
    dst_surface.format = &dst_format;
    ZEPT_SurfaceMap map{&dst_surface, nullptr, nullptr};
    ZEPT_Surface src_surface{};
    src_surface.blit_map = &map;
    const ZEPT_BlitLoop loop = bits == 8 ? ZEPT_CalculateBlit1(&src_surface, kind)
                                         : ZEPT_CalculateBlit0(&src_surface, kind);
    const int slot = dst_format.bits_per_pixel <= 7 ? 0 : dst_format.bytes_per_pixel;
    const bool copies = kind == ZEPT_BLIT_COPY || kind == ZEPT_BLIT_COLORKEY;
    const bool blends =
        kind == ZEPT_BLIT_ALPHA || kind == ZEPT_BLIT_ALPHA_COLORKEY || (kind == 4 && bits == 1);
    // Copies onto 1 to 4 bytes per pixel have a loop, blends onto 2 to 4; no other kind.
    FUZZ_CHECK((loop != nullptr) ==
               (slot <= 4 && ((copies && slot >= 1) || (blends && slot >= 2))));
    if (loop == nullptr) {
        return 0;
    }

    const int bpp = dst_format.bytes_per_pixel;
    const int indices = bits == 8 ? 256 : 2;
    const auto width = input.ConsumeIntegralInRange<int32_t>(0, 80);
    const auto height = input.ConsumeIntegralInRange<int32_t>(0, 6);
    const int32_t src_row = bits == 8 ? width : (width + 7) / 8;
    const int32_t src_pitch = src_row + input.ConsumeIntegralInRange<int32_t>(0, 5);
    const int32_t dst_pitch = bpp * (width + input.ConsumeIntegralInRange<int32_t>(0, 3));

    ZEPT_PixelFormat src_format{};
    src_format.bits_per_pixel = static_cast<uint8_t>(bits);
    src_format.bytes_per_pixel = 1;
    src_format.color_key = input.ConsumeBool()
                               ? input.PickValueInArray<uint32_t>({0, 1, 255, 256, 257, 300})
                               : input.ConsumeIntegral<uint32_t>();
    src_format.surface_alpha = input.ConsumeIntegral<uint8_t>();
    std::vector<ZEPT_Color> colors = exactly<ZEPT_Color>(input, indices);
    ZEPT_Palette palette{indices, colors.data()};
    src_format.palette = &palette;
    const int entry = bpp == 3 ? 4 : bpp;
    std::vector<uint8_t> table;
    const bool no_table = bpp == 1 && input.ConsumeBool();
    if (!no_table) {
        table = exactly<uint8_t>(input, static_cast<std::size_t>(indices) * entry);
    }

    // The source ends with the last row's pixels: no pitch padding after it.
    const std::size_t src_size = height == 0 ? 0 : (height - 1) * std::size_t(src_pitch) + src_row;
    std::vector<uint8_t> src = exactly<uint8_t>(input, src_size);
    if (bits == 8 && (src_format.color_key < 256) && input.ConsumeBool()) {
        // Runs of keyed pixels, so that wide steps meet every mix of them.
        for (std::size_t i = 0; i < src.size(); ++i) {
            if (src[i] % 3 == 0) {
                src[i] = static_cast<uint8_t>(src_format.color_key);
            }
        }
    }
    auto *src_block = static_cast<uint8_t *>(std::malloc(src_size));
    fuzz::copy(src_block, src.data(), src_size);

    constexpr std::size_t guard = 16;
    const std::size_t dst_size =
        height == 0 ? 0 : (height - 1) * std::size_t(dst_pitch) + std::size_t(bpp) * width;
    const std::size_t offset = guard + input.ConsumeIntegralInRange<std::size_t>(0, 15);
    std::vector<uint8_t> expected = exactly<uint8_t>(input, offset + dst_size + guard);
    auto *actual = static_cast<uint8_t *>(std::malloc(expected.size()));
    fuzz::copy(actual, expected.data(), expected.size());

    // For 1-bit sources the skip counts as if each pixel took a byte.
    ZEPT_BlitParams info{src_block,
                         width,
                         height,
                         src_pitch - width,
                         nullptr,
                         width,
                         height,
                         dst_pitch - bpp * width,
                         nullptr,
                         &src_format,
                         no_table ? nullptr : table.data(),
                         &dst_format};
    info.dst_pixels = expected.data() + offset;
    if (copies) {
        reference::copy(info, bits, bpp, kind == ZEPT_BLIT_COLORKEY);
    } else {
        reference::alpha(info, bits, kind != ZEPT_BLIT_ALPHA);
    }
    info.dst_pixels = actual + offset;
    loop(&info);
    FUZZ_CHECK(fuzz::same(actual, expected.data(), expected.size()));
    std::free(actual);
    std::free(src_block);
    return 0;
}
