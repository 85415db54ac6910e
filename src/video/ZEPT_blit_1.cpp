// Blits from 8-bit indexed surfaces: copies through the translation table onto 1 to 4
// bytes per pixel, plain or colour-keyed, blends with the surface alpha, and the choice
// of loop for a destination and kind.
#include <algorithm>

#include "video/ZEPT_blitloops_c.h"

#include "amiga/cpu.h"

namespace {

using namespace zept_blit;

// SSE2 is part of x86-64; a PowerPC has AltiVec only if the platform says so.
BlitForm detect_form()
{
#if defined(__SSE2__)
    return BlitForm::vectors;
#elif ZEPT_BLIT_ALTIVEC
    ULONG unit = VECTORTYPE_NONE;
    const TagItem tags[] = {{GCIT_VectorUnit, reinterpret_cast<IPTR>(&unit)}, {TAG_DONE, 0}};
    GetCPUInfo(tags);
    return unit == VECTORTYPE_ALTIVEC ? BlitForm::vectors : BlitForm::words;
#else
    return BlitForm::words;
#endif
}

const BlitForm available = detect_form();
BlitForm form_in_use = available;

// One source byte per pixel: a row is one run.
struct IndexRows {
    static constexpr int indices = 256;

    template <int Bpp, class Row>
    static void rows(const ZEPT_BlitParams *info, Row row)
    {
        const uint8_t *src = info->src_pixels;
        uint8_t *dst = info->dst_pixels;
        const int32_t n = info->dst_width > 0 ? info->dst_width : 0;
        for (int32_t y = 0; y < info->dst_height; ++y) {
            row(dst, src, n);
            src += n + info->src_skip;
            dst += Bpp * n + info->dst_skip;
        }
    }
};

constexpr ZEPT_BlitLoop Blit1to1 = copy_blit<IndexRows, 1, false>;
constexpr ZEPT_BlitLoop Blit1to2 = copy_blit<IndexRows, 2, false>;
constexpr ZEPT_BlitLoop Blit1to3 = copy_blit<IndexRows, 3, false>;
constexpr ZEPT_BlitLoop Blit1to4 = copy_blit<IndexRows, 4, false>;
constexpr ZEPT_BlitLoop Blit1to1Key = copy_blit<IndexRows, 1, true>;
constexpr ZEPT_BlitLoop Blit1to2Key = copy_blit<IndexRows, 2, true>;
constexpr ZEPT_BlitLoop Blit1to3Key = copy_blit<IndexRows, 3, true>;
constexpr ZEPT_BlitLoop Blit1to4Key = copy_blit<IndexRows, 4, true>;
constexpr ZEPT_BlitLoop Blit1toNAlpha = alpha_blit<IndexRows, false>;
constexpr ZEPT_BlitLoop Blit1toNAlphaKey = alpha_blit<IndexRows, true>;

constexpr std::array<ZEPT_BlitLoop, 5> one_blit = {nullptr, Blit1to1, Blit1to2, Blit1to3, Blit1to4};
constexpr std::array<ZEPT_BlitLoop, 5> one_blitkey = {nullptr, Blit1to1Key, Blit1to2Key,
                                                      Blit1to3Key, Blit1to4Key};
constexpr LoopTables loops = {one_blit, one_blitkey, Blit1toNAlpha, Blit1toNAlphaKey};

} // namespace

namespace zept_blit {

BlitForm blit_form_available()
{
    return available;
}

BlitForm blit_form()
{
    return form_in_use;
}

void limit_blit_form(BlitForm fastest)
{
    form_in_use = std::min(fastest, available);
}

} // namespace zept_blit

extern "C" ZEPT_BlitLoop ZEPT_CalculateBlit1(ZEPT_Surface *surface, int32_t kind)
{
    return select_loop(loops, surface, kind, false);
}
