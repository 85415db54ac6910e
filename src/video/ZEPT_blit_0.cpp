// Blits from 1-bit bitmaps: each bit through a two-entry translation table onto 1 to 4
// bytes per pixel, plain or colour-keyed, blends of the bit's palette colour with the
// surface alpha, and the choice of loop for a destination and kind.
#include "video/ZEPT_blit.h"

namespace {

using namespace zept_blit;

// Eight pixels to a source byte, the first in bit 7; every row starts on a byte, and the
// bits of its last byte beyond the width are ignored. Runs of up to 64 pixels are spread
// into one value per pixel.
struct BitRows {
    static constexpr int indices = 2;

    template <int Bpp, class Row> static void rows(const ZEPT_BlitParams *info, Row row)
    {
        constexpr int32_t run = 64;
        const uint8_t *src = info->src_pixels;
        uint8_t *dst = info->dst_pixels;
        const int32_t n = info->dst_width > 0 ? info->dst_width : 0;
        // src_skip counts one byte per pixel; the row itself took (n + 7) / 8 bytes.
        const int32_t src_step = info->src_skip + n - (n + 7) / 8;
        uint8_t values[run];
        for (int32_t y = 0; y < info->dst_height; ++y) {
            for (int32_t i = 0; i < n; i += run) {
                const int32_t count = n - i < run ? n - i : run;
                for (int32_t k = 0; k < count; k += 8) {
                    unsigned bits = *src++;
                    for (int b = 0; b < 8; ++b, bits <<= 1) {
                        values[k + b] = (bits >> 7) & 1;
                    }
                }
                row(dst, values, count);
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
