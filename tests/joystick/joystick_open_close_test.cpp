// Opening and closing joysticks as the driver and the event-thread lock see them: the lock
// around every change of the table, the driver's close exactly once, and failed opens that
// leave everything as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ZEPT.h"
#include "core/ZEPT_memory_c.h"
#include "fakes/fake_joystick.h"
#include "joystick/ZEPT_joystick_c.h"

namespace {

using fake_joystick::calls;
using Calls = std::vector<std::string>;

Calls locked(const std::string &call)
{
    return {"Lock", call, "Unlock"};
}

std::vector<ZEPT_Joystick *> table_slots()
{
    return {ZEPT_joysticks, ZEPT_joysticks + ZEPT_numjoysticks + 1};
}

// A record and its arrays, byte for byte.
std::vector<uint8_t> snapshot(const ZEPT_Joystick *joystick)
{
    std::vector<uint8_t> bytes;
    auto add = [&bytes](const void *data, std::size_t size) {
        const auto *first = static_cast<const uint8_t *>(data);
        bytes.insert(bytes.end(), first, first + size);
    };
    add(joystick, sizeof *joystick);
    add(joystick->axes, joystick->numaxes * sizeof *joystick->axes);
    add(joystick->hats, joystick->numhats * sizeof *joystick->hats);
    add(joystick->balls, joystick->numballs * sizeof *joystick->balls);
    add(joystick->buttons, joystick->numbuttons * sizeof *joystick->buttons);
    return bytes;
}

class JoystickOpenClose : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fake_joystick::reset();
    }
    void TearDown() override
    {
        ZEPT_FailAllocationAfter(-1);
        ZEPT_JoystickQuit();
        fake_joystick::reset();
    }
    void start(std::vector<fake_joystick::Device> devices)
    {
        fake_joystick::devices = std::move(devices);
        ASSERT_EQ(ZEPT_JoystickInit(), 0);
        calls.take();
    }
};

TEST_F(JoystickOpenClose, OnlyTheFirstOpenAndTheLastCloseReachTheDriverAndTheLock)
{
    start({{1, 0, 0, 1, 0}, {2, 1, 1, 3, 0}});
    ZEPT_Joystick *one = ZEPT_JoystickOpen(1);
    EXPECT_EQ(calls.take(), (Calls{"Open(1)", "Lock", "Unlock"}));
    EXPECT_EQ(ZEPT_JoystickOpen(1), one);
    EXPECT_EQ(one->ref_count, 2);
    ZEPT_Joystick *zero = ZEPT_JoystickOpen(0);
    EXPECT_EQ(calls.take(), (Calls{"Open(0)", "Lock", "Unlock"}));
    EXPECT_EQ(table_slots(), (std::vector<ZEPT_Joystick *>{one, zero, nullptr}));

    ZEPT_JoystickClose(one);
    EXPECT_TRUE(calls.take().empty());
    EXPECT_EQ(table_slots(), (std::vector<ZEPT_Joystick *>{one, zero, nullptr}));
    ZEPT_JoystickClose(one);
    EXPECT_EQ(calls.take(), locked("Close(1)"));
    EXPECT_EQ(table_slots(), (std::vector<ZEPT_Joystick *>{zero, nullptr, nullptr}));

    ZEPT_ClearError();
    ZEPT_JoystickClose(nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "Joystick hasn't been opened yet");
    EXPECT_TRUE(calls.take().empty());
    EXPECT_EQ(table_slots(), (std::vector<ZEPT_Joystick *>{zero, nullptr, nullptr}));

    ZEPT_JoystickClose(zero);
    EXPECT_EQ(calls.take(), locked("Close(0)"));
    EXPECT_EQ(table_slots(), (std::vector<ZEPT_Joystick *>{nullptr, nullptr, nullptr}));
}

// The record is the first allocation of an open, then one array per kind with a count above
// 0, in the order axes, hats, balls, buttons. Every failure leaves the table, the other open
// joystick and the memory as they were; the sanitizer configuration checks the memory.
TEST_F(JoystickOpenClose, AFailedAllocationAtOpenLeavesEverythingAsItWas)
{
    struct Case {
        fake_joystick::Device device;
        int successes; // allocations that succeed before the one that fails
        bool opens;
    };
    constexpr Case cases[] = {
        {{2, 1, 3, 4, 0}, 0, false}, {{2, 1, 3, 4, 0}, 1, false}, {{2, 1, 3, 4, 0}, 2, false},
        {{2, 1, 3, 4, 0}, 3, false}, {{2, 1, 3, 4, 0}, 4, false}, {{2, 1, 3, 4, 0}, 5, true},
        {{0, 2, 0, 1, 0}, 1, false}, {{0, 2, 0, 1, 0}, 2, false}, {{0, 2, 0, 1, 0}, 3, true},
        {{0, 0, 0, 0, 0}, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        start({{1, 1, 1, 1, 0}, c.device});
        ZEPT_Joystick *other = ZEPT_JoystickOpen(0);
        ZEPT_PrivateJoystickAxis(other, 0, -123);
        ZEPT_PrivateJoystickBall(other, 0, 4, 5);
        const std::vector<uint8_t> other_before = snapshot(other);
        calls.take();

        ZEPT_ClearError();
        ZEPT_FailAllocationAfter(c.successes);
        ZEPT_Joystick *joystick = ZEPT_JoystickOpen(1);
        ZEPT_FailAllocationAfter(-1);
        if (c.opens) {
            ASSERT_NE(joystick, nullptr);
            EXPECT_EQ(calls.take(), (Calls{"Open(1)", "Lock", "Unlock"}));
            EXPECT_EQ(table_slots(), (std::vector<ZEPT_Joystick *>{other, joystick, nullptr}));
            ZEPT_JoystickClose(joystick);
        } else {
            EXPECT_EQ(joystick, nullptr);
            if (c.successes == 0) {
                EXPECT_STREQ(ZEPT_GetError(), "");
                EXPECT_TRUE(calls.take().empty());
            } else {
                EXPECT_STREQ(ZEPT_GetError(), "Out of memory");
                EXPECT_EQ(calls.take(), (Calls{"Open(1)", "Lock", "Close(1)", "Unlock"}));
            }
            EXPECT_EQ(table_slots(), (std::vector<ZEPT_Joystick *>{other, nullptr, nullptr}));
            EXPECT_EQ(ZEPT_JoystickOpened(1), 0);
        }
        EXPECT_EQ(snapshot(other), other_before);
        ZEPT_JoystickClose(other);
        ZEPT_JoystickQuit();
    }
}

TEST_F(JoystickOpenClose, ACountTooLargeForMemoryFailsLikeAnAllocation)
{
    if constexpr (sizeof(std::size_t) > 4) {
        GTEST_SKIP() << "only 32-bit sizes can overflow";
    }
    start({{0, 0, INT32_MAX, 1, 0}});
    EXPECT_EQ(ZEPT_JoystickOpen(0), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "Out of memory");
    EXPECT_EQ(calls.take(), (Calls{"Open(0)", "Lock", "Close(0)", "Unlock"}));
}

TEST_F(JoystickOpenClose, AFailedDriverOpenIsNeitherClosedNorReportedAgain)
{
    start({{1, 1, 1, 1, 0}, {1, 1, 1, 1, -3}});
    ZEPT_SetError("earlier");
    EXPECT_EQ(ZEPT_JoystickOpen(1), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "earlier");
    EXPECT_EQ(calls.take(), Calls{"Open(1)"});
    EXPECT_EQ(table_slots(), (std::vector<ZEPT_Joystick *>{nullptr, nullptr, nullptr}));
}

// Joysticks left open at quit keep working records that the table no longer knows; their
// close still lets the driver release the device and frees the record.
TEST_F(JoystickOpenClose, AJoystickLeftOpenAtQuitStaysUsableAndClosesSafely)
{
    start({{3, 0, 1, 2, 0}, {1, 1, 1, 1, 0}});
    ZEPT_Joystick *left = ZEPT_JoystickOpen(0);
    ZEPT_PrivateJoystickButton(left, 1, 1);
    calls.take();
    ZEPT_JoystickQuit();
    EXPECT_EQ(calls.take(), (Calls{"Lock", "Unlock", "Quit"}));
    EXPECT_EQ(ZEPT_joysticks, nullptr);

    EXPECT_EQ(ZEPT_JoystickOpened(0), 0);
    EXPECT_EQ(ZEPT_JoystickIndex(left), 0);
    EXPECT_EQ(ZEPT_JoystickNumAxes(left), 3);
    EXPECT_EQ(ZEPT_JoystickGetButton(left, 1), 1);
    ZEPT_JoystickUpdate();
    EXPECT_TRUE(calls.take().empty());

    // A new start opens the device afresh; the old record stays out of the new table.
    start({{3, 0, 1, 2, 0}, {1, 1, 1, 1, 0}});
    ZEPT_Joystick *again = ZEPT_JoystickOpen(0);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, left);
    ZEPT_JoystickClose(left);
    EXPECT_EQ(calls.take(), (Calls{"Open(0)", "Lock", "Unlock", "Lock", "Close(0)", "Unlock"}));
    EXPECT_EQ(table_slots(), (std::vector<ZEPT_Joystick *>{again, nullptr, nullptr}));
    ZEPT_JoystickClose(again);
}

TEST_F(JoystickOpenClose, WithoutATableNothingIsOpenAndNothingOpens)
{
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_JoystickOpened(0), 0);
    EXPECT_EQ(ZEPT_JoystickOpen(0), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "There are 0 joysticks available");
    fake_joystick::devices.assign(2, {1, 1, 1, 1, 0});
    ZEPT_FailAllocationAfter(0);
    ASSERT_EQ(ZEPT_JoystickInit(), 0);
    ASSERT_EQ(ZEPT_joysticks, nullptr);
    EXPECT_EQ(ZEPT_JoystickOpened(0), 0);
    EXPECT_EQ(ZEPT_JoystickOpen(0), nullptr);
    ZEPT_JoystickUpdate();
    EXPECT_EQ(calls.take(), Calls{"Init"});
}

// Should the table have no free slot (the subsystem went down while the open ran), the new
// record stays out of it and can still be used and closed.
TEST_F(JoystickOpenClose, AnOpenThatFindsNoFreeSlotLeavesTheTableAlone)
{
    start({{1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}});
    ZEPT_Joystick stranger{};
    stranger.index = 7;
    stranger.ref_count = 1;
    ZEPT_joysticks[0] = ZEPT_joysticks[1] = &stranger;
    ZEPT_Joystick *joystick = ZEPT_JoystickOpen(0);
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(table_slots(), (std::vector<ZEPT_Joystick *>{&stranger, &stranger, nullptr}));
    EXPECT_EQ(ZEPT_JoystickNumAxes(joystick), 1);
    ZEPT_JoystickClose(joystick);
    EXPECT_EQ(calls.take(), (Calls{"Open(0)", "Lock", "Unlock", "Lock", "Close(0)", "Unlock"}));
    EXPECT_EQ(table_slots(), (std::vector<ZEPT_Joystick *>{&stranger, &stranger, nullptr}));
    ZEPT_joysticks[0] = ZEPT_joysticks[1] = nullptr;
}

} // namespace
