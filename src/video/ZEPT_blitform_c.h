// What the portable blit loops and their fast forms share: the forms a loop may take and
// which of them run, and the blend products that the vector blends read.
#ifndef ZEPT_BLITFORM_C_H
#define ZEPT_BLITFORM_C_H

#include <cstdint>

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

} // namespace zept_blit

#endif
