// The blends of PowerPC processors with AltiVec, built apart with the vector unit enabled
// and taken only when the processor has one.
#ifndef ZEPT_BLIT_ALTIVEC_C_H
#define ZEPT_BLIT_ALTIVEC_C_H

#include <cstdint>

#include "video/ZEPT_blitform_c.h"

namespace zept_blit {

// Pixels of a run of 4-byte pixels that blend_altivec blended from its start, four per
// step, each byte in a 16-bit lane: (old * keep + lanes of the value) >> 8, then the channel
// mask; pixels equal to the key, when Keyed, stay. Destinations that are not 4-byte aligned
// are left to the caller.
template <bool Keyed>
int32_t blend_altivec(uint8_t *d, const uint8_t *values, int32_t n, const BlendLanes *lanes,
                      uint32_t keep, uint32_t mask, uint32_t key);

// The same for sources of two values (bitmaps), whose terms it selects between the two
// entries' lanes; it takes only destinations aligned to 16 bytes, so that each byte of a
// bitmap row goes whole to the vector steps.
template <bool Keyed>
int32_t blend_two_altivec(uint8_t *d, const uint8_t *values, int32_t n, const BlendLanes *lanes,
                          uint32_t keep, uint32_t mask, uint32_t key);

} // namespace zept_blit

#endif
