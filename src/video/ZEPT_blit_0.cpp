// Blits from 1-bit bitmaps: each bit through a two-entry translation table onto 1 to 4
// bytes per pixel, plain or colour-keyed, blends of the bit's palette colour with the
// surface alpha, and the choice of loop for a destination and kind.
#include "video/ZEPT_blit.h"

namespace {

using namespace zept_blit;

// Eight pixels to a source byte, the first in bit 7; every row starts on a byte, and the
// bits of its last byte beyond the width are ignored.
struct BitRows {
    static constexpr int indices = 2;

    template <int Bpp, class Pixel> static void each(const ZEPT_BlitParams *info, Pixel pixel)
    {
        const uint8_t *src = info->src_pixels;
        uint8_t *dst = info->dst_pixels;
        const int32_t n = info->dst_width > 0 ? info->dst_width : 0;
        // src_skip counts one byte per pixel; the row itself took (n + 7) / 8 bytes.
        const int32_t src_step = info->src_skip + n - (n + 7) / 8;
        for (int32_t row = 0; row < info->dst_height; ++row) {
            for (int32_t i = 0; i < n; i += 8) {
                const unsigned bits = *src++;
                const int32_t count = n - i < 8 ? n - i : 8;
                for (int32_t b = 0; b < count; ++b) {
                    pixel(dst + Bpp * b, (bits >> (7 - b)) & 1);
                }
                dst += Bpp * count;
            }
            src += src_step;
            dst += info->dst_skip;
        }
    }
};

constexpr ZEPT_BlitLoop BlitBto1 = copy_blit<BitRows, 1, false>;
constexpr ZEPT_BlitLoop BlitBto2 = copy_blit<BitRows, 2, false>;
constexpr ZEPT_BlitLoop BlitBto3 = copy_blit<BitRows, 3, false>;
constexpr ZEPT_BlitLoop BlitBto4 = copy_blit<BitRows, 4, false>;
constexpr ZEPT_BlitLoop BlitBto1Key = copy_blit<BitRows, 1, true>;
constexpr ZEPT_BlitLoop BlitBto2Key = copy_blit<BitRows, 2, true>;
constexpr ZEPT_BlitLoop BlitBto3Key = copy_blit<BitRows, 3, true>;
constexpr ZEPT_BlitLoop BlitBto4Key = copy_blit<BitRows, 4, true>;
constexpr ZEPT_BlitLoop BlitBtoNAlpha = alpha_blit<BitRows, false>;
constexpr ZEPT_BlitLoop BlitBtoNAlphaKey = alpha_blit<BitRows, true>;

constexpr std::array<ZEPT_BlitLoop, 5> bitmap_blit = {nullptr, BlitBto1, BlitBto2, BlitBto3,
                                                      BlitBto4};
constexpr std::array<ZEPT_BlitLoop, 5> colorkey_blit = {nullptr, BlitBto1Key, BlitBto2Key,
                                                        BlitBto3Key, BlitBto4Key};
constexpr LoopTables loops = {bitmap_blit, colorkey_blit, BlitBtoNAlpha, BlitBtoNAlphaKey};

} // namespace

extern "C" ZEPT_BlitLoop ZEPT_CalculateBlit0(ZEPT_Surface *surface, int32_t kind)
{
    return select_loop(loops, surface, kind, true);
}
