// Recording fakes of everything the library core calls: the video, audio, timer and CD-ROM
// cores, the joystick start and stop, the tick counter, the crash handler and the error reset.
#ifndef ZEPT_TESTS_FAKE_CORES_H
#define ZEPT_TESTS_FAKE_CORES_H

#include "fakes/recording.h"

namespace fake_cores {

// Every call, as "VideoInit(<name or null>,0x<flags>)", "AudioInit(<name or null>)",
// "StartTicks", "TimerInit", "JoystickInit", "CDROMInit", the matching "...Quit",
// "InstallParachute", "UninstallParachute" and "ClearError".
extern CallLog calls;

// What each init answers; all 0 after reset().
extern int video_result;
extern int audio_result;
extern int timer_result;
extern int joystick_result;
extern int cdrom_result;

void reset();

} // namespace fake_cores

#endif
