// The stand-in's processor query.
#include <gtest/gtest.h>

#include "amiga/cpu.h"

namespace {

TEST(CpuInfo, AnswersTheVectorUnitAndLeavesOtherTagsAlone)
{
    // Both targets start with set values. The query must overwrite the vector-unit answer and
    // leave the unknown tag's target untouched.
    ULONG unit = 0xDEAD;
    ULONG other = 0xBEEF;
    const TagItem tags[] = {{GCIT_VectorUnit, reinterpret_cast<IPTR>(&unit)},
                            {GCIT_Dummy + 99, reinterpret_cast<IPTR>(&other)},
                            {TAG_DONE, 0}};
    GetCPUInfo(tags);
#if defined(__powerpc__)
    // On PowerPC either answer is allowed; elsewhere only VECTORTYPE_NONE is.
    EXPECT_TRUE(unit == VECTORTYPE_NONE || unit == VECTORTYPE_ALTIVEC);
#else
    EXPECT_EQ(unit, VECTORTYPE_NONE);
#endif
    EXPECT_EQ(other, 0xBEEFu);
}

TEST(CpuInfo, IgnoresANullListAndANullAnswer)
{
    // This test passes only if neither a null tag list nor a null answer pointer crashes the call.
    GetCPUInfo(nullptr);
    const TagItem tags[] = {{GCIT_VectorUnit, 0}, {TAG_DONE, 0}};
    GetCPUInfo(tags);
}

} // namespace
