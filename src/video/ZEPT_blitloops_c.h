// The blit loops in their portable form, the one a reader learns each algorithm from: the
// copy through the translation table and the surface-alpha blend, pixel by pixel. Each row
// first goes to the fast forms that the processor has (ZEPT_blit_sse2_c.h,
// ZEPT_blit_altivec_c.h, ZEPT_blit_words_c.h), which handle what they can from its start and
// leave the rest of the row to the loop here.
#ifndef ZEPT_BLITLOOPS_C_H
#define ZEPT_BLITLOOPS_C_H

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "video/ZEPT_blit.h"
#include "video/ZEPT_blit_words_c.h"
#include "video/ZEPT_blitform_c.h"
#if defined(__SSE2__)
#include "video/ZEPT_blit_sse2_c.h"
#endif
#if ZEPT_BLIT_ALTIVEC
#include "video/ZEPT_blit_altivec_c.h"
#endif

namespace zept_blit {

// Entry v as 1-byte loops use it when the translation table is null.
inline constexpr std::array<uint8_t, 256> identity_table = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned v = 0; v < table.size(); ++v) {
        table[v] = static_cast<uint8_t>(v);
    }
    return table;
}();

// Bytes of one translation entry for a destination of Bpp bytes per pixel.
template <int Bpp>
inline constexpr int entry_size = Bpp == 3 ? 4 : Bpp;

// Both source depths are walked by a Rows type: Rows::rows<Bpp>(info, row) calls
// row(d, values, n) for runs of n pixels of a row, left to right, where values holds one
// source value per pixel and d is the destination of the run's first pixel.

// A plain or keyed run through the translation table: entry v of the table for each source
// value v, the key's pixels left as they are. Entries for 3-byte pixels are loaded whole;
// their fourth bytes drop out.
template <int Bpp, bool Keyed>
inline void copy_row(BlitForm form, uint8_t *d, const uint8_t *values, int32_t n,
                     const uint8_t *table, uint32_t key)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (form == BlitForm::vectors) {
        i = copy_sse2<Bpp, Keyed>(d, values, n, table, key);
    }
#endif
    if (form >= BlitForm::words) {
        i += copy_words<Bpp, Keyed>(d + Bpp * i, values + i, n - i, table, key);
    }
    for (; i < n; ++i) {
        if (!Keyed || values[i] != key) {
            std::memcpy(d + Bpp * i, table + entry_size<Bpp> * values[i], Bpp);
        }
    }
}

// The plain and keyed copy loops of a source depth. 1-byte loops take a null table as the
// identity; wider ones, which need one, write nothing without it. A key that no source
// value can equal leaves nothing to skip.
template <class Rows, int Bpp, bool Keyed>
void copy_blit(ZEPT_BlitParams *info)
{
    const uint8_t *table = info->translation;
    if (table == nullptr) {
        if constexpr (Bpp != 1) {
            return;
        }
        table = identity_table.data();
    }
    if (Keyed && info->src_format == nullptr) {
        return;
    }
    const uint32_t key = Keyed ? info->src_format->color_key : 0;
    if (Keyed && key >= Rows::indices) {
        copy_blit<Rows, Bpp, false>(info);
        return;
    }
    const BlitForm form = blit_form();
    Rows::template rows<Bpp>(info, [&](uint8_t *d, const uint8_t *values, int32_t n) {
        copy_row<Bpp, Keyed>(form, d, values, n, table, key);
    });
}

// The blend step moves each channel d toward the source channel s by the surface alpha A:
// d + (((s - d) * A) >> 8) with an arithmetic shift. That equals (d * (256 - A) + s * A) >> 8,
// since the sum d * 256 + (s - d) * A is never negative; for 8-bit channels it stays below
// 65536, so two byte channels blend at once in the 16-bit lanes of a 32-bit word.

// Any 2-, 3- or 4-byte format, channel by channel through its masks, shifts and losses.
template <int Bpp, int Indices>
class ChannelBlend {
  public:
    static constexpr int bytes_per_pixel = Bpp;

    ChannelBlend(const BlendSource<Indices> &source, const ZEPT_PixelFormat &dst)
        : keep_(256 - source.alpha)
    {
        const uint32_t masks[3] = {dst.red_mask, dst.green_mask, dst.blue_mask};
        const uint8_t shifts[3] = {dst.red_shift, dst.green_shift, dst.blue_shift};
        const uint8_t losses[3] = {dst.red_loss, dst.green_loss, dst.blue_loss};
        for (int c = 0; c < 3; ++c) {
            // A shift or loss beyond the pixel gives a channel that reads 0 and writes nothing.
            const bool usable = shifts[c] < 32 && losses[c] < 32 && (Bpp != 3 || shifts[c] < 24);
            channels_[c] = {usable ? masks[c] : 0, usable ? shifts[c] : uint8_t{0},
                            usable ? losses[c] : uint8_t{0}, usable};
        }
        for (int v = 0; v < Indices; ++v) {
            const ZEPT_Color &color = source.colors[v];
            terms_[v] = {color.r * source.alpha, color.g * source.alpha, color.b * source.alpha};
        }
    }

    // Pixels this blend does more than one at a time: none.
    template <bool Keyed>
    int32_t blend_run(BlitForm, uint8_t *, const uint8_t *, int32_t, uint32_t) const
    {
        return 0;
    }

    void operator()(uint8_t *d, unsigned v) const
    {
        const uint32_t p = load_pixel<Bpp>(d);
        uint32_t out = 0;
        // Unrolled, so that each channel's fields stay in registers.
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c) {
            const Channel &channel = channels_[c];
            const uint32_t old = ((p & channel.mask) >> channel.shift) << channel.loss;
            const uint32_t blended = (old * keep_ + terms_[v][c]) >> 8;
            if constexpr (Bpp == 3) {
                if (channel.written) {
                    d[2 - channel.shift / 8] = static_cast<uint8_t>(blended);
                }
            } else if (channel.written) {
                out |= (blended >> channel.loss) << channel.shift;
            }
        }
        if constexpr (Bpp != 3) {
            store_pixel<Bpp>(d, out);
        }
    }

  private:
    struct Channel {
        uint32_t mask;
        uint8_t shift;
        uint8_t loss;
        bool written;
    };
    uint32_t keep_;
    Channel channels_[3];
    std::array<std::array<uint32_t, 3>, Indices> terms_;
};

// 3- and 4-byte formats whose channels are three distinct whole bytes: two channels per
// multiplication, and bits outside the channels cleared by one mask.
template <int Bpp, int Indices>
class ByteBlend {
  public:
    static constexpr int bytes_per_pixel = Bpp;

    static bool fits(const ZEPT_PixelFormat &dst)
    {
        const uint8_t shifts[3] = {dst.red_shift, dst.green_shift, dst.blue_shift};
        const uint32_t masks[3] = {dst.red_mask, dst.green_mask, dst.blue_mask};
        const uint8_t losses[3] = {dst.red_loss, dst.green_loss, dst.blue_loss};
        for (int c = 0; c < 3; ++c) {
            if (shifts[c] % 8 != 0 || shifts[c] >= 8 * Bpp || losses[c] != 0 ||
                masks[c] != uint32_t{0xFF} << shifts[c]) {
                return false;
            }
        }
        return shifts[0] != shifts[1] && shifts[1] != shifts[2] && shifts[0] != shifts[2];
    }

    ByteBlend(const BlendSource<Indices> &source, const ZEPT_PixelFormat &dst)
        : keep_(256 - source.alpha), mask_(dst.red_mask | dst.green_mask | dst.blue_mask)
    {
        const uint8_t shifts[3] = {dst.red_shift, dst.green_shift, dst.blue_shift};
        for (int v = 0; v < Indices; ++v) {
            const ZEPT_Color &color = source.colors[v];
            const uint32_t channel[3] = {color.r, color.g, color.b};
            Term term{0, 0};
            for (int c = 0; c < 3; ++c) {
                // Bytes 0 and 2 blend in the even lanes, bytes 1 and 3 in the odd ones.
                uint32_t &lanes = shifts[c] % 16 == 0 ? term.even : term.odd;
                lanes += channel[c] * source.alpha << (shifts[c] & 16);
            }
            terms_[v] = term;
        }
    }

    // The products of the vector blends, for 4-byte pixels when the processor has a vector form.
    ByteBlend(const BlendSource<Indices> &source, const ZEPT_PixelFormat &dst, BlendLanes *lanes)
        : ByteBlend(source, dst)
    {
        lanes_ = lanes;
        const uint8_t shifts[3] = {dst.red_shift, dst.green_shift, dst.blue_shift};
        for (int v = 0; v < Indices; ++v) {
            const ZEPT_Color &color = source.colors[v];
            const uint32_t channel[3] = {color.r, color.g, color.b};
            BlendLanes entry{};
            for (int c = 0; c < 3; ++c) {
                const int byte = std::endian::native == std::endian::big ? Bpp - 1 - shifts[c] / 8
                                                                         : shifts[c] / 8;
                for (int k = byte; k < BlendLanes::count; k += 4) {
                    entry.lane[k] = static_cast<uint16_t>(channel[c] * source.alpha);
                }
            }
            lanes[v] = entry;
        }
    }

    // Pixels of a run that a vector form blended from its start.
    template <bool Keyed>
    int32_t blend_run([[maybe_unused]] BlitForm form, [[maybe_unused]] uint8_t *d,
                      [[maybe_unused]] const uint8_t *values, [[maybe_unused]] int32_t n,
                      [[maybe_unused]] uint32_t key) const
    {
        if constexpr (Bpp == 4) {
            if (form == BlitForm::vectors && lanes_ != nullptr) {
#if defined(__SSE2__)
                return blend_sse2<Keyed>(d, values, n, lanes_, keep_, mask_, key);
#elif ZEPT_BLIT_ALTIVEC
                if constexpr (Indices == 2) {
                    return blend_two_altivec<Keyed>(d, values, n, lanes_, keep_, mask_, key);
                }
                // The call and the steps up to an aligned pixel pay only over longer runs.
                if (n >= 16) {
                    return blend_altivec<Keyed>(d, values, n, lanes_, keep_, mask_, key);
                }
#endif
            }
        }
        return 0;
    }

    void operator()(uint8_t *d, unsigned v) const
    {
        const uint32_t p = load_pixel<Bpp>(d);
        const Term &term = terms_[v];
        const uint32_t even = ((p & 0x00FF00FF) * keep_ + term.even) >> 8 & 0x00FF00FF;
        const uint32_t odd = (((p >> 8) & 0x00FF00FF) * keep_ + term.odd) & 0xFF00FF00;
        store_pixel<Bpp>(d, (even | odd) & mask_);
    }

  private:
    struct Term {
        uint32_t even;
        uint32_t odd;
    };
    uint32_t keep_;
    uint32_t mask_;
    std::array<Term, Indices> terms_;
    const BlendLanes *lanes_ = nullptr;
};

// The alpha loops of a source depth, Rows walking it as for copy_blit. Destinations of other than
// 2, 3 or 4 bytes per pixel, and missing formats, are left unwritten. As for the copies, a key that
// no source value can equal leaves nothing to skip.
template <class Rows, bool Keyed>
void alpha_blit(ZEPT_BlitParams *info)
{
    if (info->src_format == nullptr || info->dst_format == nullptr) {
        return;
    }
    const uint32_t key = info->src_format->color_key;
    if (Keyed && key >= Rows::indices) {
        alpha_blit<Rows, false>(info);
        return;
    }
    const ZEPT_PixelFormat &dst = *info->dst_format;
    const BlendSource<Rows::indices> source(*info->src_format);
    const BlitForm form = blit_form();
    auto run = [&](const auto &blend) {
        constexpr int bpp = std::remove_cvref_t<decltype(blend)>::bytes_per_pixel;
        Rows::template rows<bpp>(info, [&](uint8_t *d, const uint8_t *values, int32_t n) {
        // Unrolled, so that the loop's own steps are shared by several pixels.
#pragma GCC unroll 8
            for (int32_t i = blend.template blend_run<Keyed>(form, d, values, n, key); i < n; ++i) {
                if (!Keyed || values[i] != key) {
                    blend(d + bpp * i, values[i]);
                }
            }
        });
    };
    switch (dst.bytes_per_pixel) {
    case 2:
        if (form >= BlitForm::words && FieldBlend<5, 6, 5>::fits(dst)) {
            run(FieldBlend<5, 6, 5, Rows::indices>(source, dst));
        } else if (form >= BlitForm::words && FieldBlend<5, 5, 5>::fits(dst)) {
            run(FieldBlend<5, 5, 5, Rows::indices>(source, dst));
        } else {
            run(ChannelBlend<2, Rows::indices>(source, dst));
        }
        break;
    case 3:
        ByteBlend<3, Rows::indices>::fits(dst) ? run(ByteBlend<3, Rows::indices>(source, dst))
                                               : run(ChannelBlend<3, Rows::indices>(source, dst));
        break;
    case 4:
        if (!ByteBlend<4, Rows::indices>::fits(dst)) {
            run(ChannelBlend<4, Rows::indices>(source, dst));
        } else if (form == BlitForm::vectors) {
            std::array<BlendLanes, Rows::indices> lanes;
            run(ByteBlend<4, Rows::indices>(source, dst, lanes.data()));
        } else {
            run(ByteBlend<4, Rows::indices>(source, dst));
        }
        break;
    default:
        break;
    }
}

} // namespace zept_blit

#endif
