// Ticks from the 100 Hz clock and delays in dos.library units, on a clock the test drives.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "ZEPT.h"
#include "amiga/testing.h"
#include "timer/ZEPT_timer_c.h"

namespace {

std::atomic<ULONG> now{0};
std::atomic<ULONG> step_per_read{0};
std::vector<LONG> delays;

ULONG test_clock()
{
    return now.fetch_add(step_per_read.load());
}

void record_delay(const char *call, IPTR argument)
{
    if (std::string(call) == "Delay") {
        delays.push_back(static_cast<LONG>(argument));
    }
}

class Ticks : public ::testing::Test {
  protected:
    void SetUp() override
    {
        now = 0;
        step_per_read = 0;
        delays.clear();
        amiga_SetClockSource(test_clock);
        amiga_SetCallHook(record_delay);
    }
    void TearDown() override
    {
        amiga_SetCallHook(nullptr);
        amiga_SetClockSource(nullptr);
    }
};

TEST_F(Ticks, CountInStepsOfTenFromTheStart)
{
    now = 1234;
    ZEPT_StartTicks();
    EXPECT_EQ(ZEPT_GetTicks(), 0u);
    now = 1235;
    EXPECT_EQ(ZEPT_GetTicks(), 10u);
    now = 1234 + 100;
    EXPECT_EQ(ZEPT_GetTicks(), 1000u);
}

TEST_F(Ticks, WrapModuloTwoToThe32)
{
    now = 0xFFFFFFF0u;
    ZEPT_StartTicks();
    now = 0x10; // the clock wrapped: 0x20 units later
    EXPECT_EQ(ZEPT_GetTicks(), 0x20u * 10u);
    now = 0xFFFFFFF0u + 0x1999999Au; // 429496730 units: the product wraps too
    EXPECT_EQ(ZEPT_GetTicks(), static_cast<uint32_t>(0x1999999Au * 10u));
}

TEST_F(Ticks, LongDelaysSleepInFiftiethsRoundedDown)
{
    struct Case {
        uint32_t ms;
        LONG fiftieths;
    };
    const Case cases[] = {{50, 2}, {59, 2}, {60, 3}, {99, 4}, {100, 5}};
    for (const Case &c : cases) {
        delays.clear();
        ZEPT_Delay(c.ms);
        EXPECT_EQ(delays, std::vector<LONG>{c.fiftieths}) << c.ms << " ms";
    }
}

TEST_F(Ticks, ShortDelaysSpinOnTheClockWithoutSleeping)
{
    struct Case {
        uint32_t ms;
        ULONG reads; // clock reads, each one unit later than the one before
    };
    // One read to start, then reads until the advance times 10 reaches the request.
    const Case cases[] = {{0, 2}, {1, 2}, {10, 2}, {11, 3}, {30, 4}, {49, 6}};
    for (const Case &c : cases) {
        now = 500;
        step_per_read = 1;
        ZEPT_Delay(c.ms);
        EXPECT_EQ(now.load() - 500, c.reads) << c.ms << " ms";
    }
    EXPECT_TRUE(delays.empty());
}

TEST_F(Ticks, RealDelaysAdvanceTheTicksByAtLeastTheRequest)
{
    amiga_SetClockSource(nullptr);
    ZEPT_StartTicks();
    for (uint32_t ms : {30u, 60u}) {
        uint32_t before = ZEPT_GetTicks();
        ZEPT_Delay(ms);
        // Delay(ms / 20) rounds down: at least that many fiftieths have passed.
        uint32_t floor = ms >= 50 ? ms / 20 * 20 - 10 : ms;
        EXPECT_GE(ZEPT_GetTicks() - before, floor) << ms << " ms";
    }
}

} // namespace
