// Bringing the subsystems up and down, the version, and the joystick devices.
#include <cstdio>
#include <string>

#include "ZEPT.h"
#include "tour.h"

namespace {

// Prints each subsystem whose flag ZEPT_WasInit reports as up, or " none" when there is no such
// subsystem.
void print_subsystems()
{
    struct Named {
        uint32_t flag;
        const char *name;
    };
    constexpr Named subsystems[] = {{ZEPT_INIT_VIDEO, "video"},
                                    {ZEPT_INIT_AUDIO, "audio"},
                                    {ZEPT_INIT_TIMER, "timer"},
                                    {ZEPT_INIT_JOYSTICK, "joystick"},
                                    {ZEPT_INIT_CDROM, "cd-rom"}};
    std::printf("  up:");
    bool any = false;
    for (const Named &subsystem : subsystems) {
        if (ZEPT_WasInit(subsystem.flag) != 0) {
            std::printf(" %s", subsystem.name);
            any = true;
        }
    }
    std::printf("%s\n", any ? "" : " none");
}

} // namespace

bool tour_subsystems()
{
    const ZEPT_Version *version = ZEPT_Linked_Version();
    std::printf("ZEPT %d.%d.%d\n", version->major, version->minor, version->patch);
    // All five subsystems come up in one call; a negative result is a failure and ends the tour
    // step.
    if (ZEPT_Init(ZEPT_INIT_VIDEO | ZEPT_INIT_AUDIO | ZEPT_INIT_TIMER | ZEPT_INIT_JOYSTICK |
                  ZEPT_INIT_CDROM) < 0) {
        return fail(std::string("ZEPT_Init: ") + ZEPT_GetError());
    }
    std::printf("Subsystems brought up:\n");
    print_subsystems();
    std::printf("  %d joysticks:", ZEPT_NumJoysticks());
    // The joystick count is asked for again on each pass of the loop.
    for (int i = 0; i < ZEPT_NumJoysticks(); ++i) {
        std::printf(" \"%s\"", ZEPT_JoystickName(i));
    }
    std::printf("\n");
    return true;
}

bool tour_quit()
{
    // The same listing runs after quitting, to show what is still up.
    ZEPT_Quit();
    std::printf("After ZEPT_Quit:\n");
    print_subsystems();
    return true;
}
