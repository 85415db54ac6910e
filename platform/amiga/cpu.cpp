#include "amiga/cpu.h"

#if defined(__linux__) && defined(__powerpc__)
#include <sys/auxv.h>
#endif

namespace {

// On Linux the kernel tells from the auxiliary vector whether the processor has AltiVec.
ULONG vector_unit()
{
#if defined(__linux__) && defined(__powerpc__)
    constexpr unsigned long has_altivec = 0x10000000; // PPC_FEATURE_HAS_ALTIVEC
    return (getauxval(AT_HWCAP) & has_altivec) != 0 ? VECTORTYPE_ALTIVEC : VECTORTYPE_NONE;
#else
    return VECTORTYPE_NONE;
#endif
}

} // namespace

void GetCPUInfo(const TagItem *tags)
{
    for (; tags != nullptr && tags->ti_Tag != TAG_DONE; ++tags) {
        if (tags->ti_Tag == GCIT_VectorUnit && tags->ti_Data != 0) {
            *reinterpret_cast<ULONG *>(tags->ti_Data) = vector_unit();
        }
    }
}
