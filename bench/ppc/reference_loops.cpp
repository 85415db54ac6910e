/*
 * Reference forms of the blit loops, audio filters and mixer. For blits, walk_rows steps through
 * the rectangle row by row and walk_row hands each source value to a per-pixel lambda. That lambda
 * either stores a translation-table entry (copy) or blends a palette colour into the destination
 * (alpha), and copy_loop picks a copy instantiation from a table. Each audio filter rewrites
 * cvt->buf in place over len_converted bytes and ends in chain, which records the new length and
 * calls the next filter in cvt->filters until a null entry. filter maps a library filter pointer
 * to its plain counterpart, and mix adds a volume-scaled source onto the destination with
 * clamping.
 */
#include "reference_loops.h"

#include <array>
#include <cstring>
#include <utility>

namespace reference {
namespace {

// Stores translation entry v for a destination of Bpp bytes per pixel.
template <int Bpp>
void store_entry(uint8_t *d, const uint8_t *table, uint32_t v)
{
    // One byte per entry for Bpp 1 and two bytes for Bpp 2. For Bpp 3 the first three bytes of a
    // four-byte entry are used, so v=5 reads table[20..22].
    if constexpr (Bpp == 1) {
        d[0] = table[v];
    } else if constexpr (Bpp == 2) {
        std::memcpy(d, table + 2 * v, 2);
    } else if constexpr (Bpp == 3) {
        d[0] = table[4 * v];
        d[1] = table[4 * v + 1];
        d[2] = table[4 * v + 2];
    } else {
        std::memcpy(d, table + 4 * v, 4);
    }
}

// The source values of a row, one call of pixel(v) each, left to right; 8-bit sources
// read a byte per pixel, 1-bit sources a byte per eight pixels from the top bit down.
// Returns the source position after the row.
template <bool Bitmap, class Pixel>
const uint8_t *walk_row(const uint8_t *src, int32_t n, Pixel pixel)
{
    // bits holds the current source byte, shifted left so that the next pixel sits in the top bit.
    uint8_t bits = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t v;
        if constexpr (Bitmap) {
            // A new byte is read every eighth pixel, so n=10 reads two bytes and leaves the second
            // byte's low six bits unused.
            if (i % 8 == 0) {
                bits = *src++;
            }
            v = bits >> 7;
            bits = static_cast<uint8_t>(bits << 1);
        } else {
            v = *src++;
        }
        pixel(v);
    }
    return src;
}

// Every row of the rectangle, the source moving on by its skip (for 1-bit sources the
// skip as if one byte per pixel, plus the bytes a row did not read).
template <bool Bitmap, class Pixel>
void walk_rows(const ZEPT_BlitParams *info, int bytes_per_pixel, Pixel pixel)
{
    const uint8_t *src = info->src_pixels;
    uint8_t *dst = info->dst_pixels;
    const int32_t n = info->dst_width;
    // walk_row advances a 1-bit source by (n+7)/8 bytes, so n=10 with src_skip 6 gives a step of
    // 6+10-2 = 14.
    const int32_t src_step = Bitmap ? info->src_skip + n - (n + 7) / 8 : info->src_skip;
    for (int32_t y = 0; y < info->dst_height; ++y) {
        // dst is captured by reference: each pixel advances it by bytes_per_pixel, and the row end
        // adds dst_skip.
        src = walk_row<Bitmap>(src, n, [&](uint32_t v) {
            pixel(dst, v);
            dst += bytes_per_pixel;
        });
        src += src_step;
        dst += info->dst_skip;
    }
}

// When Keyed, a pixel whose value equals the key is skipped and the destination pixel is left as
// it was. A 1-bit source yields only values 0 and 1, so only the first two table entries are ever
// read.
template <bool Bitmap, int Bpp, bool Keyed>
void copy(ZEPT_BlitParams *info)
{
    const uint32_t key = info->src_format->color_key;
    const uint8_t *table = info->translation;
    walk_rows<Bitmap>(info, Bpp, [&](uint8_t *d, uint32_t v) {
        if (!Keyed || v != key) {
            store_entry<Bpp>(d, table, v);
        }
    });
}

// The blend step: the destination pixel moved toward colour c by alpha, channel by channel
// through the format's masks, shifts and losses, the depth tested for each pixel.
void blend(uint8_t *d, int n, const ZEPT_PixelFormat &f, const ZEPT_Color &c, int alpha)
{
    // Two- and four-byte pixels are read in native order; three-byte pixels are read with d[0] as
    // the high byte. When n is 1, p stays 0 and no write-back branch runs, so the pixel is
    // unchanged.
    uint32_t p = 0;
    if (n == 2) {
        uint16_t v;
        std::memcpy(&v, d, 2);
        p = v;
    } else if (n == 3) {
        p = uint32_t{d[0]} << 16 | uint32_t{d[1]} << 8 | d[2];
    } else if (n == 4) {
        std::memcpy(&p, d, 4);
    }
    // Each channel is masked, shifted down, then shifted up by its loss to reach 8 bits. With mask
    // 0xF800, shift 11 and loss 3, the pixel 0xF800 gives 31<<3 = 248.
    int dr = static_cast<int>(((p & f.red_mask) >> f.red_shift) << f.red_loss);
    int dg = static_cast<int>(((p & f.green_mask) >> f.green_shift) << f.green_loss);
    int db = static_cast<int>(((p & f.blue_mask) >> f.blue_shift) << f.blue_loss);
    // The shift rounds a negative product downwards. With dr 0, c.r 255 and alpha 128, the result
    // is 127; from dr 255 toward 0, (-255*128)>>8 = -128, which also gives 127.
    dr = dr + (((c.r - dr) * alpha) >> 8);
    dg = dg + (((c.g - dg) * alpha) >> 8);
    db = db + (((c.b - db) * alpha) >> 8);
    // Only the three channels are packed back, so any bits outside their masks come out as zero
    // for two- and four-byte pixels.
    const uint32_t out = (static_cast<uint32_t>(dr) >> f.red_loss) << f.red_shift |
                         (static_cast<uint32_t>(dg) >> f.green_loss) << f.green_shift |
                         (static_cast<uint32_t>(db) >> f.blue_loss) << f.blue_shift;
    if (n == 2) {
        const auto v = static_cast<uint16_t>(out);
        std::memcpy(d, &v, 2);
    } else if (n == 4) {
        std::memcpy(d, &out, 4);
    } else if (n == 3) {
        // Three-byte pixels are stored without the loss shift, each channel at the byte its shift
        // names. Shift 16 goes to d[0] and shift 0 to d[2], matching the read order above.
        d[2 - f.red_shift / 8] = static_cast<uint8_t>(dr);
        d[2 - f.green_shift / 8] = static_cast<uint8_t>(dg);
        d[2 - f.blue_shift / 8] = static_cast<uint8_t>(db);
    }
}

template <bool Bitmap, bool Keyed>
void alpha(ZEPT_BlitParams *info)
{
    const int alpha_value = info->src_format->surface_alpha;
    const uint32_t key = info->src_format->color_key;
    const ZEPT_Color *colors = info->src_format->palette->colors;
    // A copy, so that the fields stay in registers across the byte stores.
    const ZEPT_PixelFormat f = *info->dst_format;
    const int n = f.bytes_per_pixel;
    walk_rows<Bitmap>(info, n, [&](uint8_t *d, uint32_t v) {
        if (!Keyed || v != key) {
            // The colour comes from the source palette, indexed by the source value.
            blend(d, n, f, colors[v], alpha_value);
        }
    });
}

template <bool Bitmap>
ZEPT_BlitLoop copy_loop(int bytes_per_pixel, bool keyed)
{
    // The outer index is keyed (0 or 1) and the inner index is bytes_per_pixel - 1. Depths outside
    // 1 to 4 get nullptr.
    static constexpr ZEPT_BlitLoop loops[2][4] = {{copy<Bitmap, 1, false>, copy<Bitmap, 2, false>,
                                                   copy<Bitmap, 3, false>, copy<Bitmap, 4, false>},
                                                  {copy<Bitmap, 1, true>, copy<Bitmap, 2, true>,
                                                   copy<Bitmap, 3, true>, copy<Bitmap, 4, true>}};
    return bytes_per_pixel >= 1 && bytes_per_pixel <= 4 ? loops[keyed][bytes_per_pixel - 1]
                                                        : nullptr;
}

// Ends a filter: the new length, then the next filter of the plan with the format handed on.
void chain(ZEPT_AudioCVT *cvt, int32_t len, uint16_t format)
{
    // The length is stored before the next filter runs, because each filter reads len_converted as
    // its input size. The filters array must end in a null entry.
    cvt->len_converted = len;
    ++cvt->filter_index;
    if (cvt->filters[cvt->filter_index] != nullptr) {
        cvt->filters[cvt->filter_index](cvt, format);
    }
}

bool msb_first(uint16_t format)
{
    return (format & 0x1000) != 0;
}

// Byte pairs are swapped, and any odd trailing byte stays in place. The 0x1000 bit, which
// msb_first reads, is toggled so that the next filter sees the swapped order.
void convert_endian(ZEPT_AudioCVT *cvt, uint16_t format)
{
    uint8_t *b = cvt->buf;
    const int32_t len = cvt->len_converted;
    for (int32_t i = 0; i < len / 2; ++i) {
        std::swap(b[2 * i], b[2 * i + 1]);
    }
    chain(cvt, len, format ^ 0x1000);
}

void convert_sign(ZEPT_AudioCVT *cvt, uint16_t format)
{
    uint8_t *b = cvt->buf;
    const int32_t len = cvt->len_converted;
    // The low byte of the format is the width. For 16-bit samples only the high byte is flipped:
    // offset 0 when msb_first holds, offset 1 otherwise.
    if ((format & 0xFF) == 16) {
        const int32_t high = msb_first(format) ? 0 : 1;
        for (int32_t i = 0; i < len / 2; ++i) {
            b[2 * i + high] ^= 0x80;
        }
    } else {
        for (int32_t i = 0; i < len; ++i) {
            b[i] ^= 0x80;
        }
    }
    chain(cvt, len, format ^ 0x8000);
}

void convert_8(ZEPT_AudioCVT *cvt, uint16_t format)
{
    uint8_t *b = cvt->buf;
    const int32_t len = cvt->len_converted;
    const int32_t high = msb_first(format) ? 0 : 1;
    for (int32_t i = 0; i < len / 2; ++i) {
        // Writes at i trail reads at 2i, so the in-place narrowing never overwrites an unread
        // byte.
        b[i] = b[2 * i + high];
    }
    // The 0x1000 bit and the width byte are cleared and the width is set to 8, so the length
    // halves.
    chain(cvt, len / 2, static_cast<uint16_t>((format & ~0x10FF) | 8));
}

template <bool MsbFirst>
void convert_16(ZEPT_AudioCVT *cvt, uint16_t format)
{
    uint8_t *b = cvt->buf;
    const int32_t len = cvt->len_converted;
    // Running from the end writes bytes 2i and 2i+1, which are never below i, while the unread
    // bytes all lie below i. The buffer must hold 2*len bytes.
    for (int32_t i = len - 1; i >= 0; --i) {
        const uint8_t sample = b[i];
        b[2 * i + (MsbFirst ? 1 : 0)] = 0;
        b[2 * i + (MsbFirst ? 0 : 1)] = sample;
    }
    // With an 8-bit format, 0x0008 & 0xFFF7 clears the width to 0 and OR 0x0010 sets 16; the MSB
    // variant also sets 0x1000.
    chain(cvt, 2 * len, static_cast<uint16_t>((format & 0xFFF7) | (MsbFirst ? 0x1010 : 0x0010)));
}

// Doubles every sample of the format's width from the end: ConvertStereo and RateMUL2.
void double_samples(ZEPT_AudioCVT *cvt, uint16_t format)
{
    uint8_t *b = cvt->buf;
    const int32_t len = cvt->len_converted;
    if ((format & 0xFF) == 16) {
        // Both pointers start at their ends and move down, 2 bytes read for 4 written, so the copy
        // stays ahead of the unread data.
        const uint8_t *r = b + len;
        uint8_t *w = b + 2 * len;
        for (int32_t i = 0; i < len / 2; ++i) {
            r -= 2;
            w -= 4;
            const uint8_t first = r[0], second = r[1];
            w[0] = w[2] = first;
            w[1] = w[3] = second;
        }
    } else if ((format & 0xFF) == 8) {
        for (int32_t i = len - 1; i >= 0; --i) {
            b[2 * i] = b[2 * i + 1] = b[i];
        }
    }
    chain(cvt, 2 * len, format);
}

template <class T>
T clamp_sum(int32_t sum, int32_t low, int32_t high)
{
    return static_cast<T>(sum > high ? high : sum < low ? low : sum);
}

void convert_mono(ZEPT_AudioCVT *cvt, uint16_t format)
{
    uint8_t *b = cvt->buf;
    const int32_t len = cvt->len_converted;
    // The mask keeps the 0x8000 bit that the cases test for signedness, along with the width bits
    // that tell 8 from 16.
    switch (format & 0x8018) {
    case 0x0008:
        for (int32_t i = 0; i < len / 2; ++i) {
            // Pairs are summed, not averaged, with clamping: 200+100 gives 255.
            b[i] = clamp_sum<uint8_t>(b[2 * i] + b[2 * i + 1], 0, 255);
        }
        break;
    case 0x8008:
        for (int32_t i = 0; i < len / 2; ++i) {
            b[i] = static_cast<uint8_t>(clamp_sum<int8_t>(
                static_cast<int8_t>(b[2 * i]) + static_cast<int8_t>(b[2 * i + 1]), -128, 127));
        }
        break;
    case 0x0010:
    case 0x8010: {
        const bool is_signed = (format & 0x8000) != 0;
        const int hi = msb_first(format) ? 0 : 1;
        auto sample = [&](const uint8_t *p) {
            // The sample is assembled with its high byte at offset hi. Signed samples are
            // reinterpreted through int16_t, so 0xFFFF becomes -1.
            const uint32_t u = uint32_t{p[hi]} << 8 | p[1 - hi];
            return is_signed ? static_cast<int32_t>(static_cast<int16_t>(u))
                             : static_cast<int32_t>(u);
        };
        // Each stereo frame is 4 bytes, and its output lands at 2i, behind the reads at 4i.
        for (int32_t i = 0; i < len / 4; ++i) {
            const int32_t sum = sample(b + 4 * i) + sample(b + 4 * i + 2);
            const int32_t r = is_signed ? clamp_sum<int32_t>(sum, -32768, 32767)
                                        : clamp_sum<int32_t>(sum, 0, 0xFFFF);
            b[2 * i + hi] = static_cast<uint8_t>(r >> 8);
            b[2 * i + 1 - hi] = static_cast<uint8_t>(r);
        }
        break;
    }
    default:
        break;
    }
    chain(cvt, len / 2, format);
}

void rate_div2(ZEPT_AudioCVT *cvt, uint16_t format)
{
    uint8_t *b = cvt->buf;
    const int32_t len = cvt->len_converted;
    if ((format & 0xFF) == 16) {
        // The first sample of each pair is kept; for 16 bits that is bytes 4i and 4i+1.
        for (int32_t i = 0; i < len / 4; ++i) {
            b[2 * i] = b[4 * i];
            b[2 * i + 1] = b[4 * i + 1];
        }
    } else if ((format & 0xFF) == 8) {
        for (int32_t i = 0; i < len / 2; ++i) {
            b[i] = b[2 * i];
        }
    }
    chain(cvt, len / 2, format);
}

void rate_slow(ZEPT_AudioCVT *cvt, uint16_t format)
{
    uint8_t *b = cvt->buf;
    const int32_t len = cvt->len_converted;
    const double step = cvt->rate_step;
    const int width = format & 0xFF;
    // The output length is len/step, truncated and made even for 16 bits: len 1000 with step 1.5
    // gives 666.
    int32_t out = static_cast<int32_t>(len / step);
    if (width == 16) {
        out &= ~1;
    }
    // Shrinking runs forward, reading at floor(p), which is at least k, so no source is
    // overwritten before it is read. Growing runs backward from the end for the same reason.
    if (step > 1.0) {
        double p = 0.0;
        if (width == 8) {
            for (int32_t k = 0; k < out; ++k) {
                b[k] = b[static_cast<int32_t>(p)];
                p += step;
            }
        } else if (width == 16) {
            for (int32_t k = 0; k < out / 2; ++k) {
                const int32_t at = static_cast<int32_t>(p);
                b[2 * k] = b[2 * at];
                b[2 * k + 1] = b[2 * at + 1];
                p += step;
            }
        }
    } else if (width == 8) {
        // With len 100 and step 0.5, out is 200, and k=199 and k=198 both read b[99].
        double p = len;
        for (int32_t k = out - 1; k >= 0; --k) {
            p -= step;
            b[k] = b[static_cast<int32_t>(p)];
        }
    } else if (width == 16) {
        // Positions count 16-bit samples, so the read position starts at len/2.
        double p = len * 0.5;
        for (int32_t k = out / 2 - 1; k >= 0; --k) {
            p -= step;
            const int32_t at = static_cast<int32_t>(p);
            b[2 * k] = b[2 * at];
            b[2 * k + 1] = b[2 * at + 1];
        }
    }
    chain(cvt, out, format);
}

// Entry i: i - 128 limited to 0..254.
constexpr std::array<uint8_t, 512> mix8 = [] {
    std::array<uint8_t, 512> table{};
    for (int i = 0; i < 512; ++i) {
        table[i] = static_cast<uint8_t>(i < 128 ? 0 : i > 382 ? 254 : i - 128);
    }
    return table;
}();

template <bool MsbFirst>
void mix_s16(uint8_t *dst, const uint8_t *src, uint32_t len, int volume)
{
    const int hi = MsbFirst ? 0 : 1;
    for (uint32_t i = 0; i < len / 2; ++i) {
        const auto s = static_cast<int16_t>(src[2 * i + hi] << 8 | src[2 * i + 1 - hi]);
        const auto d = static_cast<int16_t>(dst[2 * i + hi] << 8 | dst[2 * i + 1 - hi]);
        // Dividing by 128 makes volume 128 leave the source unchanged and 64 halve it, with
        // truncation toward zero.
        const auto a = static_cast<int16_t>((s * volume) / 128);
        const int32_t r = clamp_sum<int32_t>(a + d, -32768, 32767);
        dst[2 * i + hi] = static_cast<uint8_t>(r >> 8);
        dst[2 * i + 1 - hi] = static_cast<uint8_t>(r);
    }
}

} // namespace

ZEPT_BlitLoop copy_8bit(int bytes_per_pixel, bool keyed)
{
    return copy_loop<false>(bytes_per_pixel, keyed);
}

ZEPT_BlitLoop copy_1bit(int bytes_per_pixel, bool keyed)
{
    return copy_loop<true>(bytes_per_pixel, keyed);
}

// The choice is made by keyed alone; the depth is taken from the destination format at call time.
ZEPT_BlitLoop alpha_8bit(bool keyed)
{
    return keyed ? alpha<false, true> : alpha<false, false>;
}

ZEPT_BlitLoop alpha_1bit(bool keyed)
{
    return keyed ? alpha<true, true> : alpha<true, false>;
}

ZEPT_AudioFilter filter(ZEPT_AudioFilter library_filter)
{
    // Lookup is by function-pointer identity. ConvertStereo and RateMUL2 share double_samples, and
    // unknown filters get nullptr.
    static const std::pair<ZEPT_AudioFilter, ZEPT_AudioFilter> filters[] = {
        {ZEPT_ConvertEndian, convert_endian},
        {ZEPT_ConvertSign, convert_sign},
        {ZEPT_Convert8, convert_8},
        {ZEPT_Convert16LSB, convert_16<false>},
        {ZEPT_Convert16MSB, convert_16<true>},
        {ZEPT_ConvertStereo, double_samples},
        {ZEPT_ConvertMono, convert_mono},
        {ZEPT_RateMUL2, double_samples},
        {ZEPT_RateDIV2, rate_div2},
        {ZEPT_RateSLOW, rate_slow},
    };
    for (const auto &[library, plain] : filters) {
        if (library == library_filter) {
            return plain;
        }
    }
    return nullptr;
}

void mix(uint16_t format, uint8_t *dst, const uint8_t *src, uint32_t len, int volume)
{
    // A volume of 0 leaves dst untouched for every format.
    if (volume == 0) {
        return;
    }
    switch (format) {
    case ZEPT_SAMPLE_U8:
        for (uint32_t i = 0; i < len; ++i) {
            // The source is centred on 128, scaled, and shifted back to unsigned, so mix8 can take
            // dst[i] + u directly.
            const int a = ((src[i] - 128) * volume) / 128;
            const auto u = static_cast<uint8_t>(a + 128);
            dst[i] = mix8[dst[i] + u];
        }
        break;
    case ZEPT_SAMPLE_S8:
        for (uint32_t i = 0; i < len; ++i) {
            // Both operands promote to int before clamping, so the sum cannot wrap.
            const auto a = static_cast<int8_t>((static_cast<int8_t>(src[i]) * volume) / 128);
            dst[i] =
                static_cast<uint8_t>(clamp_sum<int8_t>(static_cast<int8_t>(dst[i]) + a, -128, 127));
        }
        break;
    case ZEPT_SAMPLE_S16LSB:
        mix_s16<false>(dst, src, len, volume);
        break;
    case ZEPT_SAMPLE_S16MSB:
        mix_s16<true>(dst, src, len, volume);
        break;
    // Other formats leave dst unchanged.
    default:
        break;
    }
}

} // namespace reference
