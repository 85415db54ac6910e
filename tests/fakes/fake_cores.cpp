/*
 * Replaces the library core's subsystem starts and stops, the tick counter, the crash handler
 * hooks and the error reset with functions that append a text entry to a shared log. The inits
 * return results a test sets in advance. reset() empties the log and sets every result back to 0,
 * which is success. The functions are declared with C linkage so that they take the place of the
 * library's own symbols.
 */
#include "fakes/fake_cores.h"

#include <cstdint>
#include <cstdio>

namespace fake_cores {

CallLog calls;
int video_result;
int audio_result;
int timer_result;
int joystick_result;
int cdrom_result;

void reset()
{
    // The taken entries are thrown away.
    calls.take();
    video_result = audio_result = timer_result = joystick_result = cdrom_result = 0;
}

} // namespace fake_cores

namespace {

// Turns a null driver name into the text "null".
std::string text(const char *name)
{
    return name != nullptr ? name : "null";
}

// Logs the call first, then returns the result the test chose.
int answer(const char *call, int result)
{
    fake_cores::calls.record(call);
    return result;
}

} // namespace

using namespace fake_cores;

extern "C" {

int ZEPT_VideoInit(const char *driver_name, uint32_t flags)
{
    char flag_text[16];
    // Eight zero-padded hex digits after "0x" need 11 bytes including the terminator, so 16 is
    // enough for any 32-bit flags value.
    std::snprintf(flag_text, sizeof flag_text, "0x%08x", static_cast<unsigned>(flags));
    calls.record("VideoInit(" + text(driver_name) + "," + flag_text + ")");
    return video_result;
}

int ZEPT_AudioInit(const char *driver_name)
{
    calls.record("AudioInit(" + text(driver_name) + ")");
    return audio_result;
}

void ZEPT_StartTicks(void)
{
    calls.record("StartTicks");
}
int ZEPT_TimerInit(void)
{
    return answer("TimerInit", timer_result);
}
int ZEPT_JoystickInit(void)
{
    return answer("JoystickInit", joystick_result);
}
int ZEPT_CDROMInit(void)
{
    return answer("CDROMInit", cdrom_result);
}
void ZEPT_VideoQuit(void)
{
    calls.record("VideoQuit");
}
void ZEPT_AudioQuit(void)
{
    calls.record("AudioQuit");
}
void ZEPT_TimerQuit(void)
{
    calls.record("TimerQuit");
}
void ZEPT_JoystickQuit(void)
{
    calls.record("JoystickQuit");
}
void ZEPT_CDROMQuit(void)
{
    calls.record("CDROMQuit");
}
void ZEPT_InstallParachute(void)
{
    calls.record("InstallParachute");
}
void ZEPT_UninstallParachute(void)
{
    calls.record("UninstallParachute");
}
void ZEPT_ClearError(void)
{
    calls.record("ClearError");
}
}
