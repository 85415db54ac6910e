// exec.library's processor query: which vector unit the processor has.
#ifndef AMIGA_CPU_H
#define AMIGA_CPU_H

#include "amiga/types.h"

constexpr ULONG GCIT_Dummy = TAG_USER + 0x3000;
constexpr ULONG GCIT_VectorUnit = GCIT_Dummy + 1; // ti_Data: a ULONG * for a VECTORTYPE_

constexpr ULONG VECTORTYPE_NONE = 0;
constexpr ULONG VECTORTYPE_ALTIVEC = 1;

// Answers each tag of the list by storing through its data pointer; unknown tags are left
// alone.
void GetCPUInfo(const TagItem *tags);

#endif
