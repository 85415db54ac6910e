// Both loop selections for every destination depth and every kind, in and out of range.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "amiga/cpu.h"
#include "video/ZEPT_blit.h"
#include "video/ZEPT_blitform_c.h"

namespace {

ZEPT_BlitLoop select(int bits, uint8_t bits_per_pixel, uint8_t bytes_per_pixel, int32_t kind)
{
    ZEPT_PixelFormat format{};
    format.bits_per_pixel = bits_per_pixel;
    format.bytes_per_pixel = bytes_per_pixel;
    ZEPT_Surface dst{};
    dst.format = &format;
    ZEPT_SurfaceMap map{&dst, nullptr, nullptr};
    ZEPT_Surface src{};
    src.blit_map = &map;
    return bits == 8 ? ZEPT_CalculateBlit1(&src, kind) : ZEPT_CalculateBlit0(&src, kind);
}

TEST(BlitSelection, EveryDepthAndKind)
{
    struct Depth {
        uint8_t bits_per_pixel;
        uint8_t bytes_per_pixel;
        int slot; // 0: no loop of any kind
    };
    const Depth depths[] = {{1, 1, 0},  {4, 1, 0},  {7, 2, 0},  {8, 1, 1},  {15, 2, 2},
                            {16, 2, 2}, {24, 3, 3}, {32, 4, 4}, {32, 5, 0}, {8, 0, 0}};
    for (int bits : {8, 1}) {
        std::set<ZEPT_BlitLoop> copies;
        for (const Depth &depth : depths) {
            const int slot = depth.slot;
            for (int32_t kind = -2; kind <= 6; ++kind) {
                SCOPED_TRACE(std::to_string(bits) + "-bit source, " +
                             std::to_string(depth.bits_per_pixel) + " bits in " +
                             std::to_string(depth.bytes_per_pixel) + " bytes, kind " +
                             std::to_string(kind));
                bool expected = false;
                if (kind == 0 || kind == 1) {
                    expected = slot >= 1;
                } else if (kind == 2 || kind == 3 || (kind == 4 && bits == 1)) {
                    expected = slot >= 2;
                }
                const ZEPT_BlitLoop loop =
                    select(bits, depth.bits_per_pixel, depth.bytes_per_pixel, kind);
                EXPECT_EQ(loop != nullptr, expected);
                if (loop != nullptr && kind <= 1) {
                    copies.insert(loop);
                }
            }
            // The same kind gives the same loop for the same slot.
            EXPECT_EQ(select(bits, depth.bits_per_pixel, depth.bytes_per_pixel, 0),
                      select(bits, 8, slot == 0 ? 0 : static_cast<uint8_t>(slot), 0));
        }
        // Eight copy loops, one per slot and kind, and two distinct alpha loops.
        EXPECT_EQ(copies.size(), 8u);
        const ZEPT_BlitLoop alpha = select(bits, 16, 2, 2);
        const ZEPT_BlitLoop alpha_key = select(bits, 16, 2, 3);
        EXPECT_NE(alpha, alpha_key);
        EXPECT_EQ(copies.count(alpha) + copies.count(alpha_key), 0u);
        for (uint8_t bytes : {2, 3, 4}) {
            EXPECT_EQ(select(bits, 8 * bytes, bytes, 2), alpha);
            EXPECT_EQ(select(bits, 8 * bytes, bytes, 3), alpha_key);
        }
        if (bits == 1) {
            EXPECT_EQ(select(bits, 32, 4, 4), alpha_key);
        }
    }
    // The two source depths have loops of their own.
    EXPECT_NE(select(8, 32, 4, 0), select(1, 32, 4, 0));
    EXPECT_NE(select(8, 32, 4, 2), select(1, 32, 4, 2));
}

TEST(BlitSelection, MissingRecordsGiveNoLoop)
{
    ZEPT_Surface src{};
    EXPECT_EQ(ZEPT_CalculateBlit1(nullptr, 0), nullptr);
    EXPECT_EQ(ZEPT_CalculateBlit0(nullptr, 0), nullptr);
    EXPECT_EQ(ZEPT_CalculateBlit1(&src, 0), nullptr);
    ZEPT_SurfaceMap map{nullptr, nullptr, nullptr};
    src.blit_map = &map;
    EXPECT_EQ(ZEPT_CalculateBlit1(&src, 0), nullptr);
    ZEPT_Surface dst{};
    map.dst_surface = &dst;
    EXPECT_EQ(ZEPT_CalculateBlit0(&src, 0), nullptr);
}

// The loops take the vector form wherever the processor has one: SSE2 on x86-64, AltiVec on a
// PowerPC whose platform reports it (the G4 run of the PowerPC suites), and else the word form.
TEST(BlitSelection, FormsFollowTheProcessor)
{
    ULONG unit = VECTORTYPE_NONE;
    const TagItem tags[] = {{GCIT_VectorUnit, reinterpret_cast<IPTR>(&unit)}, {TAG_DONE, 0}};
    GetCPUInfo(tags);
#if defined(__SSE2__)
    const bool vectors = true;
#elif defined(__powerpc__)
    const bool vectors = unit == VECTORTYPE_ALTIVEC;
    const char *cpu = std::getenv("QEMU_CPU");
    if (cpu != nullptr && std::string(cpu) == "7450") {
        EXPECT_TRUE(vectors) << "a G4 has AltiVec";
    }
#else
    const bool vectors = false;
#endif
    using zept_blit::BlitForm;
    EXPECT_EQ(zept_blit::blit_form_available(), vectors ? BlitForm::vectors : BlitForm::words);
    EXPECT_EQ(zept_blit::blit_form(), zept_blit::blit_form_available());
    zept_blit::limit_blit_form(BlitForm::plain);
    EXPECT_EQ(zept_blit::blit_form(), BlitForm::plain);
    zept_blit::limit_blit_form(BlitForm::vectors);
    EXPECT_EQ(zept_blit::blit_form(), zept_blit::blit_form_available());
}

} // namespace
