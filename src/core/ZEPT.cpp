// Bringing the library's subsystems up and down by flag.
#include "ZEPT.h"

#include <cstdlib>

#include "audio/ZEPT_sysaudio.h"
#include "core/ZEPT_cores_c.h"
#include "core/ZEPT_error_c.h"
#include "joystick/ZEPT_joystick_c.h"
#include "timer/ZEPT_timer_c.h"
#include "video/ZEPT_sysvideo.h"

namespace {

// Bit mask of the subsystems that are up: a bit is set only after its init succeeds and cleared
// only after its quit runs.
uint32_t ZEPT_initialized = 0;
// Nothing here clears it, so the tick counter starts once, on the first init that gets past video
// and audio.
int32_t ticks_started = 0;
constexpr ZEPT_Version version = {ZEPT_MAJOR_VERSION, ZEPT_MINOR_VERSION, ZEPT_PATCHLEVEL};

// Brings one subsystem up when it is requested and not yet up; false on failure.
template <typename Init>
bool bring_up(uint32_t flags, uint32_t bit, Init &&init)
{
    // A subsystem already up is not started again and counts as a success.
    if ((flags & bit) != 0 && (ZEPT_initialized & bit) == 0) {
        // The bit stays clear on failure, and subsystems brought up earlier in this call stay up.
        if (init() < 0) {
            return false;
        }
        ZEPT_initialized |= bit;
    }
    return true;
}

// Takes one subsystem down when it is named and up.
void take_down(uint32_t flags, uint32_t bit, void (*quit)(void))
{
    if ((flags & ZEPT_initialized & bit) != 0) {
        quit();
        ZEPT_initialized &= ~bit;
    }
}

} // namespace

extern "C" int ZEPT_InitSubSystem(uint32_t flags)
{
    // The driver names are read now, at every call, never remembered.
    if (!bring_up(flags, ZEPT_INIT_VIDEO, [flags] {
            return ZEPT_VideoInit(std::getenv("ZEPT_VIDEODRIVER"), flags & ZEPT_INIT_EVENTTHREAD);
        })) {
        return -1;
    }
    if (!bring_up(flags, ZEPT_INIT_AUDIO,
                  [] { return ZEPT_AudioInit(std::getenv("ZEPT_AUDIODRIVER")); })) {
        return -1;
    }
    if (ticks_started == 0) {
        ZEPT_StartTicks();
        ticks_started = 1;
    }
    // Once one subsystem fails, the later ones are not tried, since || stops at the first false.
    if (!bring_up(flags, ZEPT_INIT_TIMER, ZEPT_TimerInit) ||
        !bring_up(flags, ZEPT_INIT_JOYSTICK, ZEPT_JoystickInit) ||
        !bring_up(flags, ZEPT_INIT_CDROM, ZEPT_CDROMInit)) {
        return -1;
    }
    return 0;
}

extern "C" int ZEPT_Init(uint32_t flags)
{
    ZEPT_ClearError();
    // Clearing first leaves only the messages set during this call.
    if (ZEPT_InitSubSystem(flags) < 0) {
        return -1;
    }
    // Reached only when every requested subsystem is up.
    if ((flags & ZEPT_INIT_NOPARACHUTE) == 0) {
        ZEPT_InstallParachute();
    }
    return 0;
}

extern "C" void ZEPT_QuitSubSystem(uint32_t flags)
{
    // Subsystems go down in the reverse of the order they come up.
    take_down(flags, ZEPT_INIT_CDROM, ZEPT_CDROMQuit);
    take_down(flags, ZEPT_INIT_JOYSTICK, ZEPT_JoystickQuit);
    take_down(flags, ZEPT_INIT_TIMER, ZEPT_TimerQuit);
    take_down(flags, ZEPT_INIT_AUDIO, ZEPT_AudioQuit);
    take_down(flags, ZEPT_INIT_VIDEO, ZEPT_VideoQuit);
}

extern "C" uint32_t ZEPT_WasInit(uint32_t flags)
{
    // 0 asks about every subsystem.
    if (flags == 0) {
        flags = ZEPT_INIT_ALL;
    }
    return ZEPT_initialized & flags;
}

extern "C" void ZEPT_Quit(void)
{
    ZEPT_QuitSubSystem(ZEPT_INIT_ALL);
    ZEPT_UninstallParachute();
}

extern "C" const ZEPT_Version *ZEPT_Linked_Version(void)
{
    return &version;
}
