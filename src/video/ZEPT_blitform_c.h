// What the portable blit loops and their fast forms share: the forms a loop may take and
// which of them run, the palette a blend reads and the blend products of the vector forms.
#ifndef ZEPT_BLITFORM_C_H
#define ZEPT_BLITFORM_C_H

#include <array>
#include <cstdint>

#include "ZEPT_video.h"

namespace zept_blit {

// The fastest form the loops take, each leaving what it cannot do to the one below:
// vectors (SSE2 on x86-64, AltiVec on PowerPC processors that have it), then words (several
// pixels per step in general registers), then the plain per-pixel loop.
enum class BlitForm { plain, words, vectors };

// The fastest form the processor has, asked once.
BlitForm blit_form_available();
// The form the loops take: what the processor has, unless a test narrows it to reach the
// slower ones.
BlitForm blit_form();
void limit_blit_form(BlitForm fastest);

// The surface alpha's products with a palette colour by the bytes of a 4-byte pixel in
// memory, 0 for a byte outside the three channels. AltiVec loads whole aligned vectors, so
// on PowerPC they are given twice and one load holds two pixels' worth; SSE2 loads them alone.
#if defined(__powerpc__)
inline constexpr int blend_lane_count = 8;
#else
inline constexpr int blend_lane_count = 4;
#endif
struct alignas(2 * blend_lane_count) BlendLanes {
    static constexpr int count = blend_lane_count;
    uint16_t lane[count];
};

// Palette entries a blend may use: those below color_count, others black.
template <int Indices>
struct BlendSource {
    std::array<ZEPT_Color, Indices> colors{};
    uint32_t alpha;

    explicit BlendSource(const ZEPT_PixelFormat &src) : alpha(src.surface_alpha)
    {
        const ZEPT_Palette *palette = src.palette;
        const int32_t count =
            palette != nullptr && palette->colors != nullptr ? palette->color_count : 0;
        for (int32_t v = 0; v < count && v < Indices; ++v) {
            colors[v] = palette->colors[v];
        }
    }
};

} // namespace zept_blit

#endif
