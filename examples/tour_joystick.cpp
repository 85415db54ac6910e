// Joysticks: a virtual gamepad and trackball play a short script of reports, which the
// tour reads back as events and as state.
#include <cstdio>
#include <iterator>
#include <string>

#include "ZEPT.h"
#include "ZEPT_virtualjoystick.h" // the joystick driver's virtual devices
#include "tour.h"

namespace {

// The hat positions of the virtual gamepad, as its driver reports them: a bit for each
// direction, two of them for a diagonal.
enum Hat : int16_t {
    hat_centred = 0,
    hat_up = 0x01,
    hat_right = 0x02,
    hat_down = 0x04,
    hat_left = 0x08
};

// Set bits are joined with "-" in the order of directions, up and down before left and right, so
// 0x03 gives "up-right". Zero gives "centred", and a value with none of the four bits gives an
// empty string.
std::string hat_name(uint8_t value)
{
    if (value == hat_centred) {
        return "centred";
    }
    struct Named {
        uint8_t bit;
        const char *name;
    };
    constexpr Named directions[] = {
        {hat_up, "up"}, {hat_down, "down"}, {hat_left, "left"}, {hat_right, "right"}};
    std::string name;
    for (const Named &direction : directions) {
        if ((value & direction.bit) != 0) {
            name += name.empty() ? "" : "-";
            name += direction.name;
        }
    }
    return name;
}

constexpr ZEPT_VirtualReport gamepad_script[] = {
    {0, ZEPT_VIRTUAL_AXIS, 0, -16384},   {0, ZEPT_VIRTUAL_BUTTON, 2, 1},
    {1, ZEPT_VIRTUAL_HAT, 0, hat_right}, {1, ZEPT_VIRTUAL_AXIS, 1, 200},
    {2, ZEPT_VIRTUAL_BUTTON, 2, 0},      {2, ZEPT_VIRTUAL_BUTTON, 1, 1},
};
constexpr ZEPT_VirtualReport trackball_script[] = {
    {0, ZEPT_VIRTUAL_BALL, 0, 5, -3},
    {2, ZEPT_VIRTUAL_BALL, 0, 7, -4},
};
// Their order in this array gives the device indices, gamepad 0 and trackball 1, that are opened
// below. The counts cover the controls the scripts use: axes 0 and 1, hat 0 and buttons 1 and 2 on
// the gamepad, and ball 0 on the trackball.
constexpr ZEPT_VirtualJoystick devices[] = {
    {"ZEPT virtual gamepad", 2, 1, 0, 4, gamepad_script, std::size(gamepad_script)},
    {"ZEPT virtual trackball", 0, 0, 1, 2, trackball_script, std::size(trackball_script)},
};

// Button down and up share one case; the state field tells them apart, 1 being pressed.
void print_event(const ZEPT_Event &event)
{
    switch (event.type) {
    case ZEPT_EVT_JOYAXIS:
        std::printf("    joystick %d axis %d at %d\n", event.jaxis.which, event.jaxis.axis,
                    event.jaxis.value);
        break;
    case ZEPT_EVT_JOYBALL:
        std::printf("    joystick %d ball %d moved by (%d, %d)\n", event.jball.which,
                    event.jball.ball, event.jball.dx, event.jball.dy);
        break;
    case ZEPT_EVT_JOYHAT:
        std::printf("    joystick %d hat %d %s\n", event.jhat.which, event.jhat.hat,
                    hat_name(event.jhat.value).c_str());
        break;
    case ZEPT_EVT_JOYBUTTON_DOWN:
    case ZEPT_EVT_JOYBUTTON_UP:
        std::printf("    joystick %d button %d %s\n", event.jbutton.which, event.jbutton.button,
                    event.jbutton.state == 1 ? "pressed" : "released");
        break;
    default:
        std::printf("    event of type %d\n", event.type);
        break;
    }
}

void print_opened(ZEPT_Joystick *joystick)
{
    // The name is looked up by device index; the counts are read through the handle.
    int index = ZEPT_JoystickIndex(joystick);
    std::printf("  Opened %d \"%s\": %d axes, %d hats, %d balls, %d buttons\n", index,
                ZEPT_JoystickName(index), ZEPT_JoystickNumAxes(joystick),
                ZEPT_JoystickNumHats(joystick), ZEPT_JoystickNumBalls(joystick),
                ZEPT_JoystickNumButtons(joystick));
}

} // namespace

bool tour_joystick()
{
    std::printf("Joysticks:\n");
    // Installed before any open, so that devices 0 and 1 exist.
    ZEPT_SetVirtualJoysticks(devices, static_cast<int>(std::size(devices)));
    ZEPT_Joystick *gamepad = ZEPT_JoystickOpen(0);
    ZEPT_Joystick *trackball = ZEPT_JoystickOpen(1);
    // The message is built before either close, so it is read straight after the failed open; only
    // the handle that did open is closed.
    if (gamepad == nullptr || trackball == nullptr) {
        const std::string why = std::string("ZEPT_JoystickOpen: ") + ZEPT_GetError();
        if (gamepad != nullptr) {
            ZEPT_JoystickClose(gamepad);
        }
        if (trackball != nullptr) {
            ZEPT_JoystickClose(trackball);
        }
        return fail(why);
    }
    print_opened(gamepad);
    print_opened(trackball);
    std::printf("  A second open shares the record: %s\n",
                ZEPT_JoystickOpen(0) == gamepad ? "yes" : "no");
    ZEPT_JoystickClose(gamepad);
    std::printf("  Joystick events are %s\n",
                ZEPT_JoystickEventState(ZEPT_STATE_QUERY) == ZEPT_STATE_ON ? "on" : "off");

    // Three updates, each followed by draining every event that is waiting.
    for (int poll = 1; poll <= 3; ++poll) {
        ZEPT_JoystickUpdate();
        std::printf("  Update %d:\n", poll);
        ZEPT_Event event;
        while (ZEPT_PollEvent(&event) == 1) {
            print_event(event);
        }
    }

    // State is read after all three updates, as the totals left by the scripts.
    std::printf("  Gamepad: axes %d %d, hat %s, buttons", ZEPT_JoystickGetAxis(gamepad, 0),
                ZEPT_JoystickGetAxis(gamepad, 1),
                hat_name(ZEPT_JoystickGetHat(gamepad, 0)).c_str());
    for (int button = 0; button < ZEPT_JoystickNumButtons(gamepad); ++button) {
        std::printf(" %d", ZEPT_JoystickGetButton(gamepad, button));
    }
    std::printf("\n");
    int32_t dx = 0;
    int32_t dy = 0;
    // dx and dy start at zero, so the print shows zero if the call leaves them untouched.
    ZEPT_JoystickGetBall(trackball, 0, &dx, &dy);
    std::printf("  Trackball: ball 0 moved by (%d, %d) in all\n", static_cast<int>(dx),
                static_cast<int>(dy));
    // The gamepad is declared with two axes, 0 and 1, so axis 2 is out of range; the value is
    // ignored and only the error text is printed.
    ZEPT_JoystickGetAxis(gamepad, 2);
    std::printf("  Asking for axis 2 of the gamepad: \"%s\"\n", ZEPT_GetError());

    ZEPT_JoystickClose(trackball);
    ZEPT_JoystickClose(gamepad);
    std::printf("  Closed both; device 0 open: %d\n", ZEPT_JoystickOpened(0));
    return true;
}
