// Joystick start and stop, device count and names, with the driver's virtual devices.
#include <gtest/gtest.h>

#include "ZEPT.h"
#include "ZEPT_virtualjoystick.h"
#include "core/ZEPT_memory_c.h"
#include "joystick/ZEPT_joystick_c.h"

namespace {

// Two devices for the virtual driver. Only their names, "pad" and "ball", are checked in this
// file; the other four numbers of each entry are passed through unexamined.
constexpr ZEPT_VirtualJoystick two_devices[] = {{"pad", 2, 1, 0, 4}, {"ball", 0, 0, 1, 2}};

class JoystickInit : public ::testing::Test {
  protected:
    void TearDown() override
    {
        // Passing -1 lifts any allocation failure a test set, before the quit runs, so that
        // neither the quit nor the next test allocates under it.
        ZEPT_FailAllocationAfter(-1);
        ZEPT_QuitSubSystem(ZEPT_INIT_JOYSTICK);
    }
};

TEST_F(JoystickInit, NoDevicesGiveAnEmptyTableAndNoNames)
{
    ZEPT_SetVirtualJoysticks(nullptr, 0);
    ASSERT_EQ(ZEPT_InitSubSystem(ZEPT_INIT_JOYSTICK), 0);
    EXPECT_EQ(ZEPT_NumJoysticks(), 0);
    ASSERT_NE(ZEPT_joysticks, nullptr);
    EXPECT_EQ(ZEPT_joysticks[0], nullptr);
    EXPECT_EQ(ZEPT_JoystickName(0), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "There are 0 joysticks available");
}

TEST_F(JoystickInit, TwoDevicesGiveThreeNullSlotsAndTheirNames)
{
    ZEPT_SetVirtualJoysticks(two_devices, 2);
    ASSERT_EQ(ZEPT_InitSubSystem(ZEPT_INIT_JOYSTICK), 0);
    EXPECT_EQ(ZEPT_NumJoysticks(), 2);
    // The table holds ZEPT_NumJoysticks() + 1 slots, so 2 devices give 3. All are null because
    // nothing has been opened yet.
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(ZEPT_joysticks[slot], nullptr);
    }
    EXPECT_STREQ(ZEPT_JoystickName(0), "pad");
    EXPECT_STREQ(ZEPT_JoystickName(1), "ball");
    // One past the end, negative and large indices must all fail. INT_MIN is written as
    // -2147483647 - 1 because the literal 2147483648 does not fit an int. The error is cleared
    // each time so the message must come from that call.
    for (int index : {2, -1, 255, -2147483647 - 1}) {
        ZEPT_ClearError();
        EXPECT_EQ(ZEPT_JoystickName(index), nullptr);
        EXPECT_STREQ(ZEPT_GetError(), "There are 2 joysticks available");
    }
}

TEST_F(JoystickInit, AFailedTableLeavesNoDevicesAndNoMessage)
{
    ZEPT_SetVirtualJoysticks(two_devices, 2);
    ZEPT_ClearError();
    ZEPT_FailAllocationAfter(0);
    EXPECT_EQ(ZEPT_InitSubSystem(ZEPT_INIT_JOYSTICK), 0);
    EXPECT_EQ(ZEPT_NumJoysticks(), 0);
    EXPECT_EQ(ZEPT_joysticks, nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "");
    EXPECT_EQ(ZEPT_WasInit(ZEPT_INIT_JOYSTICK), ZEPT_INIT_JOYSTICK);
}

TEST_F(JoystickInit, AFailingDriverPassesItsStatusOn)
{
    // A negative count makes the virtual driver fail with that status. ZEPT_JoystickInit passes -5
    // through unchanged, while ZEPT_InitSubSystem turns it into -1 and sets its own message.
    ZEPT_SetVirtualJoysticks(nullptr, -5);
    EXPECT_EQ(ZEPT_JoystickInit(), -5);
    EXPECT_EQ(ZEPT_NumJoysticks(), 0);
    EXPECT_EQ(ZEPT_joysticks, nullptr);
    EXPECT_EQ(ZEPT_InitSubSystem(ZEPT_INIT_JOYSTICK), -1);
    EXPECT_STREQ(ZEPT_GetError(), "Joystick driver failed to start");
}

TEST_F(JoystickInit, QuitDropsTheTableAndACountOfZeroRemains)
{
    ZEPT_SetVirtualJoysticks(two_devices, 2);
    ASSERT_EQ(ZEPT_InitSubSystem(ZEPT_INIT_JOYSTICK), 0);
    ZEPT_QuitSubSystem(ZEPT_INIT_JOYSTICK);
    EXPECT_EQ(ZEPT_NumJoysticks(), 0);
    EXPECT_EQ(ZEPT_joysticks, nullptr);
    EXPECT_EQ(ZEPT_JoystickName(0), nullptr);
    // A new start builds a new table.
    ASSERT_EQ(ZEPT_InitSubSystem(ZEPT_INIT_JOYSTICK), 0);
    EXPECT_EQ(ZEPT_NumJoysticks(), 2);
    EXPECT_NE(ZEPT_joysticks, nullptr);
}

} // namespace
