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
// memory, 0 for a byte outside the three channels, given twice so that one vector holds
// two pixels' worth.
struct alignas(16) BlendLanes {
    uint16_t lane[8];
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
