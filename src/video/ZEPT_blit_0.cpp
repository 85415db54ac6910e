// Blits from 1-bit bitmaps: each bit through a two-entry translation table onto 1 to 4
// bytes per pixel, plain or colour-keyed, blends of the bit's palette colour with the
// surface alpha, and the choice of loop for a destination and kind.
#include <cstring>

#include "video/ZEPT_blitloops_c.h"

namespace {

using namespace zept_blit;

// Eight pixels to a source byte, the first in bit 7; every row starts on a byte, and the
// bits of its last byte beyond the width are ignored.
struct BitRows {
    static constexpr int indices = 2;

    // Calls span(d, bits, count) for the rectangle's source bytes in groups of up to Bytes
    // of a row: bits the first of them, count (1 to 8 * Bytes) their pixels and d the
    // destination of the first.
    template <int Bpp, int Bytes, class Span>
    static void spans(const ZEPT_BlitParams *info, Span span)
    {
        const uint8_t *src = info->src_pixels;
        uint8_t *dst = info->dst_pixels;
        const int32_t n = info->dst_width > 0 ? info->dst_width : 0;
        // src_skip counts one byte per pixel; the row itself took (n + 7) / 8 bytes.
        const int32_t src_step = info->src_skip + n - (n + 7) / 8;
        for (int32_t y = 0; y < info->dst_height; ++y) {
            for (int32_t i = 0; i < n; i += 8 * Bytes) {
                const int32_t count = n - i < 8 * Bytes ? n - i : 8 * Bytes;
                span(dst, src, count);
                src += (count + 7) / 8;
                dst += Bpp * count;
            }
            src += src_step;
            dst += info->dst_skip;
        }
    }

    // Calls byte(d, bits, count) for each source byte and its count (1 to 8) pixels.
    template <int Bpp, class Byte>
    static void bytes(const ZEPT_BlitParams *info, Byte byte)
    {
        spans<Bpp, 1>(
            info, [&](uint8_t *d, const uint8_t *bits, int32_t count) { byte(d, *bits, count); });
    }

    // Each byte as a run of one value per pixel; for the vector blends onto 4 bytes per pixel
    // eight bytes, since they pay only over longer runs.
    template <int Bpp, class Row>
    static void rows(const ZEPT_BlitParams *info, Row row)
    {
        auto run = [&](uint8_t *d, const uint8_t *bits, int32_t count) {
            uint8_t values[64];
            for (int32_t b = 0; 8 * b < count; ++b) {
                unsigned byte = bits[b];
#pragma GCC unroll 8
                for (int k = 0; k < 8; ++k, byte <<= 1) {
                    values[8 * b + k] = (byte >> 7) & 1;
                }
            }
            row(d, values, count);
        };
        if (Bpp == 4 && blit_form() == BlitForm::vectors) {
            spans<Bpp, 8>(info, run);
        } else {
            spans<Bpp, 1>(info, run);
        }
    }
};

// The word form of the copies takes each pixel's entry straight from its bit, where the
// portable loop goes through an array of values.
template <int Bpp, bool Keyed>
void bitmap_copy(ZEPT_BlitParams *info)
{
    const uint8_t *table = info->translation;
    if (blit_form() < BlitForm::words || table == nullptr ||
        (Keyed && info->src_format == nullptr)) {
        copy_blit<BitRows, Bpp, Keyed>(info);
        return;
    }
    const uint32_t key = Keyed ? info->src_format->color_key : 0;
    if (Keyed && key >= BitRows::indices) {
        bitmap_copy<Bpp, false>(info);
        return;
    }
    auto pixel = [&](uint8_t *d, unsigned bits, int32_t k) {
        const unsigned b = bits >> (7 - k) & 1;
        if (!Keyed || b != key) {
            std::memcpy(d + Bpp * k, table + entry_size<Bpp> * b, Bpp);
        }
    };
    BitRows::bytes<Bpp>(info, [&](uint8_t *d, unsigned bits, int32_t count) {
        if (count == 8) {
#pragma GCC unroll 8
            for (int32_t k = 0; k < 8; ++k) {
                pixel(d, bits, k);
            }
            return;
        }
        for (int32_t k = 0; k < count; ++k) {
            pixel(d, bits, k);
        }
    });
}

#if defined(__SSE2__)
typedef uint32_t zept_u32x4 __attribute__((vector_size(16)));

// The vector form of the plain copy onto 4 bytes per pixel chooses between the two entries
// for eight pixels at once.
void bitmap_copy_sse2(ZEPT_BlitParams *info)
{
    uint32_t entries[2];
    std::memcpy(entries, info->translation, 8);
    const zept_u32x4 clear = {entries[0], entries[0], entries[0], entries[0]};
    const zept_u32x4 flip = clear ^ entries[1];
    const zept_u32x4 first_bits = {0x80, 0x40, 0x20, 0x10};
    const zept_u32x4 last_bits = {0x08, 0x04, 0x02, 0x01};
    BitRows::bytes<4>(info, [&](uint8_t *d, unsigned bits, int32_t count) {
        if (count == 8) {
            const zept_u32x4 first =
                clear ^ (flip & reinterpret_cast<zept_u32x4>((first_bits & bits) != 0));
            const zept_u32x4 last =
                clear ^ (flip & reinterpret_cast<zept_u32x4>((last_bits & bits) != 0));
            std::memcpy(d, &first, 16);
            std::memcpy(d + 16, &last, 16);
            return;
        }
        for (int32_t b = 0; b < count; ++b, bits <<= 1) {
            std::memcpy(d + 4 * b, &entries[(bits >> 7) & 1], 4);
        }
    });
}
#endif

void BlitBto4(ZEPT_BlitParams *info)
{
#if defined(__SSE2__)
    if (blit_form() == BlitForm::vectors && info->translation != nullptr) {
        bitmap_copy_sse2(info);
        return;
    }
#endif
    bitmap_copy<4, false>(info);
}

constexpr ZEPT_BlitLoop BlitBto1 = bitmap_copy<1, false>;
constexpr ZEPT_BlitLoop BlitBto2 = bitmap_copy<2, false>;
constexpr ZEPT_BlitLoop BlitBto3 = bitmap_copy<3, false>;
constexpr ZEPT_BlitLoop BlitBto1Key = bitmap_copy<1, true>;
constexpr ZEPT_BlitLoop BlitBto2Key = bitmap_copy<2, true>;
constexpr ZEPT_BlitLoop BlitBto3Key = bitmap_copy<3, true>;
constexpr ZEPT_BlitLoop BlitBto4Key = bitmap_copy<4, true>;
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
