// Driver reports becoming state and events, the joystick event states and the polling walk,
// seen through recording fakes of the driver and the event queue.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "ZEPT.h"
#include "core/ZEPT_events_c.h"
#include "fakes/fake_joystick.h"
#include "joystick/ZEPT_joystick_c.h"

namespace {

using fake_joystick::calls;
using fake_joystick::pushed;
using Ball = std::remove_pointer_t<decltype(ZEPT_Joystick::balls)>;
using Bytes = std::array<uint8_t, 20>;

// The number of controls of each kind. Control numbers are drawn modulo this value, so every
// report stays in range.
constexpr int controls = 4;

// A joystick record with four controls of each kind, as the driver would see it open.
struct Record {
    ZEPT_Joystick joystick{};
    int16_t axes[controls]{};
    uint8_t hats[controls]{};
    Ball balls[controls]{};
    uint8_t buttons[controls]{};

    // The arrays live inside the struct, so each Record owns its storage. A ref_count of 1 makes
    // it look opened once.
    explicit Record(uint8_t index)
    {
        joystick.index = index;
        joystick.numaxes = joystick.numhats = joystick.numballs = joystick.numbuttons = controls;
        joystick.axes = axes;
        joystick.hats = hats;
        joystick.balls = balls;
        joystick.buttons = buttons;
        joystick.ref_count = 1;
    }
};

// Only the first 20 bytes of an event are compared. The expected layout is type in byte 0,
// joystick index in byte 1, control number in byte 2, hat or button value in byte 3, and motion
// from byte 4.
Bytes bytes_of(const ZEPT_Event &event)
{
    Bytes bytes;
    std::memcpy(bytes.data(), &event, bytes.size());
    return bytes;
}

int accept_all(const ZEPT_Event *)
{
    return 1;
}

int reject_all(const ZEPT_Event *)
{
    return 0;
}

class JoystickPosting : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fake_joystick::reset();
    }
    void TearDown() override
    {
        fake_joystick::reset();
    }
};

// A model written from the rules: the state changes first, whatever happens to the event;
// the event is posted only when its type is on and the filter (if any) accepts it.
TEST_F(JoystickPosting, ReportsMatchAModelOverRandomReports)
{
    // A fixed seed makes the 4000 rounds repeat exactly, so a failing round number can be
    // reproduced.
    std::mt19937 random(7);
    Record record(42);
    Record model(42);
    constexpr ZEPT_EventFilter filters[] = {nullptr, accept_all, reject_all};
    for (int round = 0; round < 4000; ++round) {
        for (uint8_t type = ZEPT_EVT_JOYAXIS; type <= ZEPT_EVT_JOYBUTTON_UP; ++type) {
            ZEPT_ProcessEvents[type] = static_cast<uint8_t>(random() % 3);
        }
        ZEPT_EventOK = filters[random() % 3];
        const auto number = static_cast<uint8_t>(random() % controls);
        const auto value = static_cast<int16_t>(random());
        const auto dy = static_cast<int16_t>(random());
        // In one round out of three this is a full random byte, otherwise 0, 1 or 2. Hats take any
        // byte. For buttons only 0 and 1 change state, so 2 and above exercise the path where
        // neither the state nor the event changes.
        const auto byte = static_cast<uint8_t>(random() % 3 == 0 ? random() : random() % 3);

        Bytes expected{};
        expected[1] = 42;
        expected[2] = number;
        int result = 0;
        switch (random() % 4) {
        case 0:
            model.axes[number] = value;
            expected[0] = ZEPT_EVT_JOYAXIS;
            std::memcpy(&expected[4], &value, 2);
            result = ZEPT_PrivateJoystickAxis(&record.joystick, number, value);
            break;
        case 1:
            model.balls[number].dx += value;
            model.balls[number].dy += dy;
            expected[0] = ZEPT_EVT_JOYBALL;
            std::memcpy(&expected[4], &value, 2);
            std::memcpy(&expected[6], &dy, 2);
            result = ZEPT_PrivateJoystickBall(&record.joystick, number, value, dy);
            break;
        case 2:
            model.hats[number] = byte;
            expected[0] = ZEPT_EVT_JOYHAT;
            expected[3] = byte;
            result = ZEPT_PrivateJoystickHat(&record.joystick, number, byte);
            break;
        default:
            if (byte <= 1) {
                model.buttons[number] = byte;
                expected[0] = byte == 1 ? ZEPT_EVT_JOYBUTTON_DOWN : ZEPT_EVT_JOYBUTTON_UP;
                expected[3] = byte;
            }
            result = ZEPT_PrivateJoystickButton(&record.joystick, number, byte);
            break;
        }
        // An event is expected only when the report was valid, its type's state is ON, and the
        // filter is null or accept_all.
        const bool posted = expected[0] != 0 && ZEPT_ProcessEvents[expected[0]] == ZEPT_STATE_ON &&
                            ZEPT_EventOK != reject_all;
        ASSERT_EQ(result, posted ? 1 : 0) << "round " << round;
        ASSERT_EQ(pushed.size(), posted ? 1u : 0u) << "round " << round;
        if (posted) {
            ASSERT_EQ(bytes_of(pushed[0]), expected) << "round " << round;
        }
        pushed.clear();
        // State is checked every round, posted or not, because the record must change before the
        // event is decided.
        ASSERT_EQ(std::memcmp(record.axes, model.axes, sizeof model.axes), 0);
        ASSERT_EQ(std::memcmp(record.hats, model.hats, sizeof model.hats), 0);
        ASSERT_EQ(std::memcmp(record.balls, model.balls, sizeof model.balls), 0);
        ASSERT_EQ(std::memcmp(record.buttons, model.buttons, sizeof model.buttons), 0);
        // One round in eight reads a ball. ZEPT_JoystickGetBall hands back the sums and the
        // record's sums must then be zero, so the model resets too, and the next round's
        // comparison checks that.
        if (random() % 8 == 0) {
            int32_t dx_sum = -1;
            int32_t dy_sum = -1;
            ASSERT_EQ(ZEPT_JoystickGetBall(&record.joystick, number, &dx_sum, &dy_sum), 0);
            EXPECT_EQ(dx_sum, model.balls[number].dx);
            EXPECT_EQ(dy_sum, model.balls[number].dy);
            model.balls[number] = {};
        }
    }
}

// The stored sums add up, 3 + 2 = 5 and -1 + 5 = 4, but each event carries only the motion of its
// own report.
TEST_F(JoystickPosting, BallReportsAddUpAndEachEventCarriesItsOwnMotion)
{
    Record record(3);
    EXPECT_EQ(ZEPT_PrivateJoystickBall(&record.joystick, 1, 3, -1), 1);
    EXPECT_EQ(ZEPT_PrivateJoystickBall(&record.joystick, 1, 2, 5), 1);
    EXPECT_EQ(record.balls[1].dx, 5);
    EXPECT_EQ(record.balls[1].dy, 4);
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed[0].jball.dx, 3);
    EXPECT_EQ(pushed[0].jball.dy, -1);
    EXPECT_EQ(pushed[1].jball.dx, 2);
    EXPECT_EQ(pushed[1].jball.dy, 5);
}

// INT32_MAX - 1 + 32767 clamps to INT32_MAX. The following -2 then gives exactly INT32_MAX - 2,
// which shows the stored value was the limit itself rather than a wrapped one.
TEST_F(JoystickPosting, BallSumsStopAtTheEndsOfTheirRange)
{
    Record record(0);
    record.balls[0] = {INT32_MAX - 1, INT32_MIN + 1};
    ZEPT_PrivateJoystickBall(&record.joystick, 0, 32767, -32768);
    EXPECT_EQ(record.balls[0].dx, INT32_MAX);
    EXPECT_EQ(record.balls[0].dy, INT32_MIN);
    ZEPT_PrivateJoystickBall(&record.joystick, 0, -2, 3);
    EXPECT_EQ(record.balls[0].dx, INT32_MAX - 2);
    EXPECT_EQ(record.balls[0].dy, INT32_MIN + 3);
}

// The call strings the fake records when each joystick type's state is queried. The array index is
// the type minus ZEPT_EVT_JOYAXIS.
constexpr const char *query(int type)
{
    constexpr const char *queries[] = {"EventState(7,-1)", "EventState(8,-1)", "EventState(9,-1)",
                                       "EventState(10,-1)", "EventState(11,-1)"};
    return queries[type - ZEPT_EVT_JOYAXIS];
}

TEST_F(JoystickPosting, TheQueryStopsAtTheFirstTypeThatIsOn)
{
    struct Case {
        std::array<uint8_t, 5> states; // of types 7 to 11
        int asked;                     // types asked, from 7 on
        int answer;
    };
    // Types are asked in order and the walk returns the first state that stops it. In the fifth
    // case a state of 2 does not stop the walk but 7 does, so all five are asked and 7 comes back;
    // when nothing stops it, all five are asked and 0 is returned.
    constexpr Case cases[] = {
        {{0, 0, 1, 0, 0}, 3, 1}, {{1, 1, 1, 1, 1}, 1, 1}, {{0, 0, 0, 0, 1}, 5, 1},
        {{0, 0, 0, 0, 0}, 5, 0}, {{0, 2, 0, 0, 7}, 5, 7}, {{2, 0, 0, 1, 0}, 4, 1},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 5; ++i) {
            ZEPT_ProcessEvents[ZEPT_EVT_JOYAXIS + i] = c.states[i];
        }
        calls.take();
        EXPECT_EQ(ZEPT_JoystickEventState(ZEPT_STATE_QUERY), c.answer);
        std::vector<std::string> expected;
        for (int i = 0; i < c.asked; ++i) {
            expected.push_back(query(ZEPT_EVT_JOYAXIS + i));
        }
        EXPECT_EQ(calls.take(), expected);
    }
}

TEST_F(JoystickPosting, AnyOtherStateGoesToAllFiveTypesInOrder)
{
    // Any state other than the query, including negative values and 300, is sent to each of the
    // five types in order and returned unchanged.
    for (int state : {0, 1, 2, -2, 300}) {
        EXPECT_EQ(ZEPT_JoystickEventState(state), state);
        std::vector<std::string> expected;
        for (int type = ZEPT_EVT_JOYAXIS; type <= ZEPT_EVT_JOYBUTTON_UP; ++type) {
            expected.push_back("EventState(" + std::to_string(type) + "," + std::to_string(state) +
                               ")");
        }
        EXPECT_EQ(calls.take(), expected);
    }
}

class JoystickUpdate : public JoystickPosting {
  protected:
    // Every pointer opened is closed once. A device opened twice appears twice in opened, so both
    // of its references are released.
    void TearDown() override
    {
        for (ZEPT_Joystick *joystick : opened) {
            ZEPT_JoystickClose(joystick);
        }
        ZEPT_JoystickQuit();
        JoystickPosting::TearDown();
    }
    void start(int devices)
    {
        fake_joystick::devices.assign(devices, {1, 1, 1, 1, 0});
        ASSERT_EQ(ZEPT_JoystickInit(), 0);
    }
    void open(int device)
    {
        opened.push_back(ZEPT_JoystickOpen(device));
        ASSERT_NE(opened.back(), nullptr);
    }
    std::vector<ZEPT_Joystick *> opened;
};

TEST_F(JoystickUpdate, WithNoJoystickOpenTheDriverIsNotCalled)
{
    // With no table yet, the update must simply return.
    ZEPT_JoystickUpdate(); // no table yet
    start(3);
    calls.take();
    ZEPT_JoystickUpdate();
    EXPECT_TRUE(calls.take().empty());
}

TEST_F(JoystickUpdate, EveryOpenedJoystickIsPolledOnceInTableOrder)
{
    start(4);
    // Device 2 is opened twice but shares one record and one slot. The poll therefore follows the
    // table's slot order 2, 0, 3, each polled once.
    for (int device : {2, 0, 2, 3}) {
        open(device);
    }
    calls.take();
    ZEPT_JoystickUpdate();
    EXPECT_EQ(calls.take(), (std::vector<std::string>{"Update(2)", "Update(0)", "Update(3)"}));
}

TEST_F(JoystickUpdate, AJoystickOpenedDuringTheWalkIsPolledToo)
{
    start(3);
    open(1);
    // While device 1 is polled, the hook opens device 2 into the next free slot. The walk, still
    // going, reaches that slot and polls it in the same update.
    fake_joystick::on_update = [this](ZEPT_Joystick *joystick) {
        if (joystick->index == 1) {
            open(2);
        }
    };
    calls.take();
    ZEPT_JoystickUpdate();
    EXPECT_EQ(calls.take(),
              (std::vector<std::string>{"Update(1)", "Open(2)", "Lock", "Unlock", "Update(2)"}));
}

} // namespace
