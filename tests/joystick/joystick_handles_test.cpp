// Joystick handles with the driver's virtual devices and the real event queue: the shared
// records and the table against a model, the state queries and their messages, and scripted
// reports turning into state and events.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ZEPT.h"
#include "ZEPT_virtualjoystick.h"
#include "joystick/ZEPT_joystick_c.h"

namespace {

// Device 2, the wheel, has only axes, and device 3, the stick, has two controls of each kind. The
// tests below rely on both facts.
constexpr ZEPT_VirtualJoystick four_devices[] = {
    {"pad", 2, 1, 0, 4}, {"ball", 0, 0, 1, 2}, {"wheel", 3, 0, 0, 0}, {"stick", 2, 2, 2, 2}};

class JoystickHandles : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The virtual devices are set before the subsystem starts, so its init finds four.
        ZEPT_SetVirtualJoysticks(four_devices, 4);
        ASSERT_EQ(ZEPT_InitSubSystem(ZEPT_INIT_JOYSTICK), 0);
        ZEPT_JoystickEventState(ZEPT_STATE_ON);
        ZEPT_SetEventFilter(nullptr);
        // Removes any events that starting the subsystem or earlier tests left in the queue.
        drain();
    }
    void TearDown() override
    {
        ZEPT_QuitSubSystem(ZEPT_INIT_JOYSTICK);
        drain();
    }
    // Polls until ZEPT_PollEvent stops returning 1 and keeps what it took, in queue order.
    static std::vector<ZEPT_Event> drain()
    {
        std::vector<ZEPT_Event> events;
        ZEPT_Event event;
        while (ZEPT_PollEvent(&event) == 1) {
            events.push_back(event);
        }
        return events;
    }
};

// Random opens, closes and queries of four devices compared with a plain model: the table
// lists the open devices in the order of their first open, packed, each record once with
// its count of opens.
TEST_F(JoystickHandles, OpensAndClosesMatchAModelOfTheTable)
{
    // A fixed seed makes the 3000-step walk the same on every run.
    std::mt19937 random(2024);
    std::vector<int> model_order;           // devices in table order
    std::map<int, ZEPT_Joystick *> records; // device -> its record while open
    std::map<int, int> opens;               // device -> opens not yet closed
    std::vector<ZEPT_Joystick *> held;      // one entry per open
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // Choices 0 and 1 open a device. Choices 2 and 3 close a held handle, and the final branch
        // queries whenever nothing is held.
        const unsigned choice = random() % 5;
        if (choice <= 1) {
            // The device number ranges from -1 to 5, so -1, 4 and 5 must fail with the message
            // that gives the count.
            const int device = static_cast<int>(random() % 7) - 1;
            ZEPT_ClearError();
            ZEPT_Joystick *joystick = ZEPT_JoystickOpen(device);
            if (device < 0 || device >= 4) {
                ASSERT_EQ(joystick, nullptr);
                ASSERT_STREQ(ZEPT_GetError(), "There are 4 joysticks available");
                continue;
            }
            ASSERT_NE(joystick, nullptr);
            // The first open of a device appends it to the table order. Later opens must hand back
            // that same record.
            if (opens[device]++ == 0) {
                model_order.push_back(device);
                records[device] = joystick;
            }
            ASSERT_EQ(joystick, records[device]);
            ASSERT_EQ(ZEPT_JoystickIndex(joystick), device);
            ASSERT_EQ(ZEPT_JoystickNumAxes(joystick), four_devices[device].numaxes);
            ASSERT_EQ(ZEPT_JoystickNumHats(joystick), four_devices[device].numhats);
            ASSERT_EQ(ZEPT_JoystickNumBalls(joystick), four_devices[device].numballs);
            ASSERT_EQ(ZEPT_JoystickNumButtons(joystick), four_devices[device].numbuttons);
            held.push_back(joystick);
        } else if (choice <= 3 && !held.empty()) {
            const std::size_t which = random() % held.size();
            const int device = held[which]->index;
            ZEPT_JoystickClose(held[which]);
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(which));
            // Only the last close removes the device. The model then erases it from the order, so
            // the devices behind it move up one place with no gap left.
            if (--opens[device] == 0) {
                model_order.erase(std::find(model_order.begin(), model_order.end(), device));
                records.erase(device);
            }
        } else {
            // The device number is 0 to 3 plus 0, 256 or 512. The expected answer depends only on
            // device % 256.
            const int device = static_cast<int>(random() % 4 + 256 * (random() % 3));
            ASSERT_EQ(ZEPT_JoystickOpened(device), opens[device % 256] > 0 ? 1 : 0);
        }
        // Slots past the last open device must be null. Slot 4 is always null, since at most four
        // devices are open.
        for (int slot = 0; slot <= 4; ++slot) {
            const bool used = slot < static_cast<int>(model_order.size());
            ASSERT_EQ(ZEPT_joysticks[slot], used ? records[model_order[slot]] : nullptr);
            if (used) {
                ASSERT_EQ(ZEPT_joysticks[slot]->ref_count, opens[model_order[slot]]);
            }
        }
    }
    // Each remaining open is closed once, after which slot 0 must be empty.
    for (ZEPT_Joystick *joystick : held) {
        ZEPT_JoystickClose(joystick);
    }
    EXPECT_EQ(ZEPT_joysticks[0], nullptr);
}

TEST_F(JoystickHandles, ClosingTheFirstOfTwoMovesTheSecondDown)
{
    // Opened in this order, zero takes slot 0 and one takes slot 1.
    ZEPT_Joystick *zero = ZEPT_JoystickOpen(0);
    ZEPT_Joystick *one = ZEPT_JoystickOpen(1);
    ZEPT_JoystickClose(zero);
    EXPECT_EQ(ZEPT_joysticks[0], one);
    for (int slot = 1; slot <= 4; ++slot) {
        EXPECT_EQ(ZEPT_joysticks[slot], nullptr);
    }
    EXPECT_EQ(ZEPT_JoystickOpened(0), 0);
    EXPECT_EQ(ZEPT_JoystickOpened(1), 1);
    ZEPT_JoystickClose(one);
}

TEST_F(JoystickHandles, ANullJoystickFailsEveryOperationWithItsMessage)
{
    struct Case {
        const char *name;
        std::function<int()> call;
        int failure;
    };
    const Case cases[] = {
        {"Index", [] { return ZEPT_JoystickIndex(nullptr); }, -1},
        {"NumAxes", [] { return ZEPT_JoystickNumAxes(nullptr); }, -1},
        {"NumHats", [] { return ZEPT_JoystickNumHats(nullptr); }, -1},
        {"NumBalls", [] { return ZEPT_JoystickNumBalls(nullptr); }, -1},
        {"NumButtons", [] { return ZEPT_JoystickNumButtons(nullptr); }, -1},
        {"GetAxis", [] { return int{ZEPT_JoystickGetAxis(nullptr, 0)}; }, 0},
        {"GetHat", [] { return int{ZEPT_JoystickGetHat(nullptr, 0)}; }, 0},
        {"GetButton", [] { return int{ZEPT_JoystickGetButton(nullptr, 0)}; }, 0},
        {"GetBall", [] { return ZEPT_JoystickGetBall(nullptr, 0, nullptr, nullptr); }, -1},
    };
    for (const Case &c : cases) {
        // The error is cleared each time, so the message checked is the one this call set.
        ZEPT_ClearError();
        EXPECT_EQ(c.call(), c.failure) << c.name;
        EXPECT_STREQ(ZEPT_GetError(), "Joystick hasn't been opened yet") << c.name;
    }
}

// Controls outside 0 .. count - 1, and any control of a kind the device lacks, answer the
// failure value with a message that gives the count.
TEST_F(JoystickHandles, ControlNumbersOutsideTheCountFailWithTheCount)
{
    ZEPT_Joystick *wheel = ZEPT_JoystickOpen(2); // 3 axes and nothing else
    ZEPT_Joystick *stick = ZEPT_JoystickOpen(3); // 2 of each
    EXPECT_EQ(wheel->hats, nullptr);
    EXPECT_EQ(wheel->balls, nullptr);
    EXPECT_EQ(wheel->buttons, nullptr);
    struct Case {
        ZEPT_Joystick *joystick;
        const char *kind;
        int number;
        const char *message;
    };
    const Case cases[] = {
        {wheel, "axis", 3, "Joystick only has 3 axes"},
        {wheel, "axis", -1, "Joystick only has 3 axes"},
        {wheel, "axis", INT_MIN, "Joystick only has 3 axes"},
        {wheel, "hat", 0, "Joystick only has 0 hats"},
        {wheel, "ball", 0, "Joystick only has 0 balls"},
        {wheel, "button", 0, "Joystick only has 0 buttons"},
        {stick, "hat", 2, "Joystick only has 2 hats"},
        {stick, "ball", -1, "Joystick only has 2 balls"},
        {stick, "button", INT_MAX, "Joystick only has 2 buttons"},
        {stick, "axis", 2, "Joystick only has 2 axes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.number);
        ZEPT_ClearError();
        const std::string kind = c.kind;
        // The 17s show that a failed ball read leaves the outputs unwritten.
        int32_t dx = 17;
        int32_t dy = 17;
        if (kind == "axis") {
            EXPECT_EQ(ZEPT_JoystickGetAxis(c.joystick, c.number), 0);
        } else if (kind == "hat") {
            EXPECT_EQ(ZEPT_JoystickGetHat(c.joystick, c.number), 0);
        } else if (kind == "button") {
            EXPECT_EQ(ZEPT_JoystickGetButton(c.joystick, c.number), 0);
        } else {
            EXPECT_EQ(ZEPT_JoystickGetBall(c.joystick, c.number, &dx, &dy), -1);
        }
        EXPECT_STREQ(ZEPT_GetError(), c.message);
        EXPECT_EQ(dx, 17);
        EXPECT_EQ(dy, 17);
    }
    ZEPT_JoystickClose(wheel);
    ZEPT_JoystickClose(stick);
}

TEST_F(JoystickHandles, BallMotionIsClearedByEveryRead)
{
    ZEPT_Joystick *stick = ZEPT_JoystickOpen(3);
    // Ball motion adds up: 3 + 2 = 5 across and -1 + 5 = 4 down. The first read returns the sums
    // and the second read returns 0.
    ZEPT_PrivateJoystickBall(stick, 1, 3, -1);
    ZEPT_PrivateJoystickBall(stick, 1, 2, 5);
    int32_t dx = 0;
    int32_t dy = 0;
    EXPECT_EQ(ZEPT_JoystickGetBall(stick, 1, &dx, &dy), 0);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, 4);
    EXPECT_EQ(ZEPT_JoystickGetBall(stick, 1, &dx, &dy), 0);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);

    ZEPT_PrivateJoystickBall(stick, 0, 7, 8);
    ZEPT_PrivateJoystickBall(stick, 1, 9, 10);
    // A read with null outputs still clears the motion, so ball 0 reads 0 afterwards. Ball 1 reads
    // 10 down even though the across value is not asked for.
    EXPECT_EQ(ZEPT_JoystickGetBall(stick, 0, nullptr, nullptr), 0);
    EXPECT_EQ(ZEPT_JoystickGetBall(stick, 1, nullptr, &dy), 0);
    EXPECT_EQ(dy, 10);
    dx = dy = -1;
    EXPECT_EQ(ZEPT_JoystickGetBall(stick, 0, &dx, &dy), 0);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    ZEPT_JoystickClose(stick);
}

// A script of the stick (2 of each control): what each update reports, as events from the
// queue and as state. Reports for controls it lacks are skipped by the driver.
constexpr ZEPT_VirtualReport stick_script[] = {
    {0, ZEPT_VIRTUAL_AXIS, 1, -300},  {0, ZEPT_VIRTUAL_BUTTON, 0, 1},
    {0, ZEPT_VIRTUAL_AXIS, 2, 5},     {1, ZEPT_VIRTUAL_HAT, 1, 0x0c},
    {1, ZEPT_VIRTUAL_BALL, 0, 3, -1}, {1, ZEPT_VIRTUAL_BUTTON, 0, 0},
    {3, ZEPT_VIRTUAL_BALL, 0, 2, 5},  {3, ZEPT_VIRTUAL_BUTTON, 9, 1},
};

// One event flattened for comparison. For a ball, value holds dx and dy holds dy; for a button,
// value holds the state.
struct Seen {
    int type;
    int which;
    int number;
    int value;
    int dy;
    bool operator==(const Seen &) const = default;
};

std::vector<Seen> seen(const std::vector<ZEPT_Event> &events)
{
    std::vector<Seen> result;
    for (const ZEPT_Event &e : events) {
        // Any type other than axis, ball or hat is read as a button event.
        switch (e.type) {
        case ZEPT_EVT_JOYAXIS:
            result.push_back({e.type, e.jaxis.which, e.jaxis.axis, e.jaxis.value, 0});
            break;
        case ZEPT_EVT_JOYBALL:
            result.push_back({e.type, e.jball.which, e.jball.ball, e.jball.dx, e.jball.dy});
            break;
        case ZEPT_EVT_JOYHAT:
            result.push_back({e.type, e.jhat.which, e.jhat.hat, e.jhat.value, 0});
            break;
        default:
            result.push_back({e.type, e.jbutton.which, e.jbutton.button, e.jbutton.state, 0});
            break;
        }
    }
    return result;
}

TEST_F(JoystickHandles, ScriptedReportsBecomeStateAndEvents)
{
    ZEPT_VirtualJoystick devices[4];
    std::copy(std::begin(four_devices), std::end(four_devices), devices);
    // Only the stick gets the script, on a copy of the device list.
    devices[3].script = stick_script;
    devices[3].script_length = static_cast<int32_t>(std::size(stick_script));
    ZEPT_SetVirtualJoysticks(devices, 4);

    ZEPT_Joystick *pad = ZEPT_JoystickOpen(0); // no script: never reports
    ZEPT_Joystick *stick = ZEPT_JoystickOpen(3);
    // The second open shares the stick's record. The expected events show each report only once
    // per update.
    ZEPT_Joystick *shared = ZEPT_JoystickOpen(3);
    ASSERT_EQ(shared, stick);

    // The first update plays the reports of poll 0. The report for axis 2 is left out, since the
    // stick's axes are 0 and 1.
    ZEPT_JoystickUpdate();
    EXPECT_EQ(seen(drain()), (std::vector<Seen>{{ZEPT_EVT_JOYAXIS, 3, 1, -300, 0},
                                                {ZEPT_EVT_JOYBUTTON_DOWN, 3, 0, 1, 0}}));
    EXPECT_EQ(ZEPT_JoystickGetAxis(stick, 1), -300);
    EXPECT_EQ(ZEPT_JoystickGetButton(stick, 0), 1);

    ZEPT_JoystickUpdate();
    EXPECT_EQ(seen(drain()), (std::vector<Seen>{{ZEPT_EVT_JOYHAT, 3, 1, 0x0c, 0},
                                                {ZEPT_EVT_JOYBALL, 3, 0, 3, -1},
                                                {ZEPT_EVT_JOYBUTTON_UP, 3, 0, 0, 0}}));
    EXPECT_EQ(ZEPT_JoystickGetHat(stick, 1), 0x0c);
    EXPECT_EQ(ZEPT_JoystickGetButton(stick, 0), 0);

    // Poll 2 has no reports.
    ZEPT_JoystickUpdate();
    EXPECT_TRUE(drain().empty());

    // With the joystick events off, the state still follows the reports.
    EXPECT_EQ(ZEPT_JoystickEventState(ZEPT_STATE_OFF), ZEPT_STATE_OFF);
    EXPECT_EQ(ZEPT_JoystickEventState(ZEPT_STATE_QUERY), ZEPT_STATE_OFF);
    // Poll 3 adds (2, 5) to the (3, -1) from poll 1 that was never read, so the ball reads (5, 4).
    // The report for button 9 is left out.
    ZEPT_JoystickUpdate();
    EXPECT_TRUE(drain().empty());
    int32_t dx = 0;
    int32_t dy = 0;
    EXPECT_EQ(ZEPT_JoystickGetBall(stick, 0, &dx, &dy), 0);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, 4);
    // The pad has no script, so its axes stay at 0.
    EXPECT_EQ(ZEPT_JoystickGetAxis(pad, 0), 0);

    // Two closes match the stick's two opens.
    ZEPT_JoystickClose(shared);
    ZEPT_JoystickClose(stick);
    ZEPT_JoystickClose(pad);
}

int reject_all(const ZEPT_Event *)
{
    return 0;
}

TEST_F(JoystickHandles, AFilterThatRejectsKeepsEventsOutButNotState)
{
    ZEPT_Joystick *pad = ZEPT_JoystickOpen(0);
    ZEPT_SetEventFilter(reject_all);
    // Each poster returns 0 because the filter refused its event.
    EXPECT_EQ(ZEPT_PrivateJoystickAxis(pad, 1, -300), 0);
    EXPECT_EQ(ZEPT_PrivateJoystickHat(pad, 0, 3), 0);
    EXPECT_EQ(ZEPT_PrivateJoystickButton(pad, 3, 1), 0);
    ZEPT_SetEventFilter(nullptr);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(ZEPT_JoystickGetAxis(pad, 1), -300);
    EXPECT_EQ(ZEPT_JoystickGetHat(pad, 0), 3);
    EXPECT_EQ(ZEPT_JoystickGetButton(pad, 3), 1);
    ZEPT_JoystickClose(pad);
}

// A filter is application code and may close the joystick whose reports it sees, and open
// the device again: the update stops at once, touches the closed record no more, and the new
// record plays the device's script from its start.
ZEPT_Joystick *closed_by_filter = nullptr;
// Holds the type of every event the filter is shown.
std::vector<int> types_seen;
bool reopen_in_filter = false;
ZEPT_Joystick *reopened = nullptr;

// Acts only on the first event after it is armed, since it clears the pointer. It always accepts
// the event.
int close_on_first_event(const ZEPT_Event *event)
{
    types_seen.push_back(event->type);
    if (closed_by_filter != nullptr) {
        ZEPT_JoystickClose(closed_by_filter);
        closed_by_filter = nullptr;
        if (reopen_in_filter) {
            reopened = ZEPT_JoystickOpen(3);
        }
    }
    return 1;
}

TEST_F(JoystickHandles, AFilterThatClosesTheJoystickStopsItsUpdate)
{
    ZEPT_VirtualJoystick devices[4];
    std::copy(std::begin(four_devices), std::end(four_devices), devices);
    devices[3].script = stick_script;
    devices[3].script_length = static_cast<int32_t>(std::size(stick_script));
    ZEPT_SetVirtualJoysticks(devices, 4);
    // The first pass only closes the stick; the second pass also opens it again from inside the
    // filter.
    for (bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "closed and opened again" : "closed");
        reopen_in_filter = reopen;
        reopened = nullptr;
        types_seen.clear();
        // The pad takes slot 0, so that a new record of the stick lands behind the walk.
        ZEPT_Joystick *pad = ZEPT_JoystickOpen(0);
        // The stick follows the pad in the table, in slot 1.
        closed_by_filter = ZEPT_JoystickOpen(3);
        ZEPT_SetEventFilter(close_on_first_event);
        ZEPT_JoystickUpdate();
        // Of the three reports of the first poll only the first was played.
        EXPECT_EQ(types_seen, std::vector<int>{ZEPT_EVT_JOYAXIS});
        EXPECT_EQ(ZEPT_JoystickOpened(3), reopen ? 1 : 0);
        if (reopen) {
            ASSERT_NE(reopened, nullptr);
            // The new record starts from zeroed state and keeps nothing that was reported to the
            // closed one.
            EXPECT_EQ(ZEPT_JoystickGetAxis(reopened, 1), 0);
            ZEPT_SetEventFilter(nullptr);
            // Discards what the first update queued, including the accepted axis event.
            drain();
            ZEPT_JoystickUpdate();
            // The new record plays poll 0 of the script again.
            EXPECT_EQ(seen(drain()), (std::vector<Seen>{{ZEPT_EVT_JOYAXIS, 3, 1, -300, 0},
                                                        {ZEPT_EVT_JOYBUTTON_DOWN, 3, 0, 1, 0}}));
            ZEPT_JoystickClose(reopened);
        }
        ZEPT_SetEventFilter(nullptr);
        ZEPT_JoystickClose(pad);
        drain();
    }
}

// A joystick left open at quit is no longer polled; after a new start it still answers its
// queries from its own record and closes without touching the new table.
TEST_F(JoystickHandles, AJoystickLeftOpenAtQuitIsNoLongerPolled)
{
    ZEPT_VirtualJoystick devices[4];
    std::copy(std::begin(four_devices), std::end(four_devices), devices);
    devices[3].script = stick_script;
    devices[3].script_length = static_cast<int32_t>(std::size(stick_script));
    ZEPT_SetVirtualJoysticks(devices, 4);
    // Left open while the subsystem is quit and started again.
    ZEPT_Joystick *left = ZEPT_JoystickOpen(3);
    ZEPT_QuitSubSystem(ZEPT_INIT_JOYSTICK);
    // The updates before and after the restart must leave the queue empty, so the stale record is
    // not polled.
    ZEPT_JoystickUpdate();
    ASSERT_EQ(ZEPT_InitSubSystem(ZEPT_INIT_JOYSTICK), 0);
    ZEPT_JoystickUpdate();
    EXPECT_TRUE(drain().empty());
    // Axis 1 is still 0, since none of the script was played to this record.
    EXPECT_EQ(ZEPT_JoystickGetAxis(left, 1), 0);
    EXPECT_EQ(ZEPT_JoystickOpened(3), 0);
    ZEPT_Joystick *again = ZEPT_JoystickOpen(3);
    // Closing the stale record leaves the new record in slot 0.
    ZEPT_JoystickClose(left);
    EXPECT_EQ(ZEPT_joysticks[0], again);
    ZEPT_JoystickUpdate();
    // The new record plays poll 0: one axis event and one button-down event.
    EXPECT_EQ(drain().size(), 2u);
    ZEPT_JoystickClose(again);
}

} // namespace
