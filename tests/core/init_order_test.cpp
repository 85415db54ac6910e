// The library core's calling order, watched through recording fakes of every core.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ZEPT.h"
#include "fakes/fake_cores.h"

namespace {

using Calls = std::vector<std::string>;

// Unsetting the driver variables makes the fakes record the driver name as null. reset clears the
// recorded calls and the fake results.
class InitOrder : public ::testing::Test {
  protected:
    void SetUp() override
    {
        unsetenv("ZEPT_VIDEODRIVER");
        unsetenv("ZEPT_AUDIODRIVER");
        fake_cores::reset();
    }
    // Taking the list empties it, so each call returns only what happened since the last one.
    Calls calls()
    {
        return fake_cores::calls.take();
    }
};

constexpr uint32_t five =
    ZEPT_INIT_VIDEO | ZEPT_INIT_AUDIO | ZEPT_INIT_TIMER | ZEPT_INIT_JOYSTICK | ZEPT_INIT_CDROM;

TEST_F(InitOrder, BringsUpInOrderThenInstallsTheParachute)
{
    // The order is: clear the error, video, audio, start the tick counter, timer, joystick,
    // CD-ROM, and the parachute last. Video receives only the event-thread bit, 0x01000000.
    EXPECT_EQ(ZEPT_Init(ZEPT_INIT_ALL | ZEPT_INIT_EVENTTHREAD), 0);
    EXPECT_EQ(calls(),
              (Calls{"ClearError", "VideoInit(null,0x01000000)", "AudioInit(null)", "StartTicks",
                     "TimerInit", "JoystickInit", "CDROMInit", "InstallParachute"}));
    EXPECT_EQ(ZEPT_WasInit(0), five);
}

TEST_F(InitOrder, NoSubsystemStillStartsTheTickCounterOnce)
{
    // Initialising no subsystem still starts the tick counter, but only the first time. Quit
    // uninstalls the parachute even though none was installed, and a later Init does not start the
    // ticks again.
    EXPECT_EQ(ZEPT_InitSubSystem(0), 0);
    EXPECT_EQ(ZEPT_WasInit(0), 0u);
    EXPECT_EQ(ZEPT_InitSubSystem(0), 0);
    ZEPT_Quit();
    EXPECT_EQ(ZEPT_Init(ZEPT_INIT_TIMER), 0);
    EXPECT_EQ(calls(), (Calls{"StartTicks", "UninstallParachute", "ClearError", "TimerInit",
                              "InstallParachute"}));
}

TEST_F(InitOrder, EnvironmentNamesAreReadAtEachCall)
{
    // The variables are read on every call: the second round sees "other" for video and, with the
    // audio variable unset, null for audio.
    setenv("ZEPT_VIDEODRIVER", "cgx", 1);
    setenv("ZEPT_AUDIODRIVER", "ahi", 1);
    EXPECT_EQ(ZEPT_InitSubSystem(ZEPT_INIT_VIDEO | ZEPT_INIT_AUDIO), 0);
    ZEPT_QuitSubSystem(ZEPT_INIT_ALL);
    setenv("ZEPT_VIDEODRIVER", "other", 1);
    unsetenv("ZEPT_AUDIODRIVER");
    EXPECT_EQ(ZEPT_InitSubSystem(ZEPT_INIT_VIDEO | ZEPT_INIT_AUDIO), 0);
    EXPECT_EQ(calls(),
              (Calls{"VideoInit(cgx,0x00000000)", "AudioInit(ahi)", "StartTicks", "AudioQuit",
                     "VideoQuit", "VideoInit(other,0x00000000)", "AudioInit(null)"}));
}

TEST_F(InitOrder, VideoReceivesOnlyTheEventThreadBitOfTheFlags)
{
    // With every bit set, the flags passed to video are still masked to the event-thread bit.
    EXPECT_EQ(ZEPT_InitSubSystem(0xFFFFFFFFu), 0);
    EXPECT_EQ(calls().at(0), "VideoInit(null,0x01000000)");
}

// name labels the trace, result is the fake result set to fail, expected is the call list, and up
// is what WasInit(0) must answer afterwards.
struct FailureCase {
    const char *name;
    int *result;
    Calls expected;
    uint32_t up;
};

// The first failure stops the sequence; nothing is undone, no parachute is installed, and
// a failing video or audio keeps the tick counter unstarted.
TEST_F(InitOrder, FirstFailureStopsWithNothingUndone)
{
    const FailureCase cases[] = {
        {"video", &fake_cores::video_result, {"ClearError", "VideoInit(null,0x00000000)"}, 0},
        {"audio",
         &fake_cores::audio_result,
         {"ClearError", "VideoInit(null,0x00000000)", "AudioInit(null)"},
         ZEPT_INIT_VIDEO},
        {"timer",
         &fake_cores::timer_result,
         {"ClearError", "VideoInit(null,0x00000000)", "AudioInit(null)", "StartTicks", "TimerInit"},
         ZEPT_INIT_VIDEO | ZEPT_INIT_AUDIO},
        {"joystick",
         &fake_cores::joystick_result,
         {"ClearError", "VideoInit(null,0x00000000)", "AudioInit(null)", "StartTicks", "TimerInit",
          "JoystickInit"},
         0x31},
        {"cdrom",
         &fake_cores::cdrom_result,
         {"ClearError", "VideoInit(null,0x00000000)", "AudioInit(null)", "StartTicks", "TimerInit",
          "JoystickInit", "CDROMInit"},
         0x231},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh library (the tick counter starts once per process), so it
        // runs in a child process.
        EXPECT_EXIT(
            {
                fake_cores::reset();
                *c.result = -1;
                int result = ZEPT_Init(five);
                std::exit(result == -1 && fake_cores::calls.take() == c.expected &&
                                  ZEPT_WasInit(0) == c.up
                              ? 0
                              : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(InitOrder, AFailedVideoDoesNotStartTicksUntilALaterCallGetsPast)
{
    // The failed video leaves the tick counter unstarted; the ticks start only after the second
    // call gets past video.
    fake_cores::video_result = -1;
    EXPECT_EQ(ZEPT_InitSubSystem(ZEPT_INIT_VIDEO), -1);
    fake_cores::video_result = 0;
    EXPECT_EQ(ZEPT_InitSubSystem(ZEPT_INIT_VIDEO), 0);
    EXPECT_EQ(calls(),
              (Calls{"VideoInit(null,0x00000000)", "VideoInit(null,0x00000000)", "StartTicks"}));
}

TEST_F(InitOrder, SecondInitOnlyClearsTheErrorAndInstallsTheParachuteAgain)
{
    EXPECT_EQ(ZEPT_Init(ZEPT_INIT_VIDEO), 0);
    calls();
    // With video already up, no core init runs again; only the error is cleared and the parachute
    // is reinstalled.
    EXPECT_EQ(ZEPT_Init(ZEPT_INIT_VIDEO), 0);
    EXPECT_EQ(calls(), (Calls{"ClearError", "InstallParachute"}));
}

TEST_F(InitOrder, NoParachuteOptionSkipsInstallButQuitStillUninstalls)
{
    EXPECT_EQ(ZEPT_Init(ZEPT_INIT_VIDEO | ZEPT_INIT_NOPARACHUTE), 0);
    ZEPT_Quit();
    EXPECT_EQ(calls(), (Calls{"ClearError", "VideoInit(null,0x00000000)", "StartTicks", "VideoQuit",
                              "UninstallParachute"}));
}

TEST_F(InitOrder, QuitTakesDownInReverseOrderOnlyWhatIsUp)
{
    EXPECT_EQ(ZEPT_InitSubSystem(five), 0);
    calls();
    // The second audio quit records nothing, because only subsystems that are up are taken down.
    ZEPT_QuitSubSystem(ZEPT_INIT_AUDIO);
    ZEPT_QuitSubSystem(ZEPT_INIT_AUDIO);
    EXPECT_EQ(calls(), (Calls{"AudioQuit"}));
    ZEPT_QuitSubSystem(ZEPT_INIT_ALL);
    EXPECT_EQ(calls(), (Calls{"CDROMQuit", "JoystickQuit", "TimerQuit", "VideoQuit"}));
    EXPECT_EQ(ZEPT_WasInit(0), 0u);
    ZEPT_QuitSubSystem(ZEPT_INIT_ALL);
    EXPECT_TRUE(calls().empty());
}

TEST_F(InitOrder, WasInitAnswersOnlyTheRequestedSubsystemBits)
{
    // Bit 0x2 is no subsystem, so it is never reported; 0x21 here is video and timer.
    EXPECT_EQ(ZEPT_Init(ZEPT_INIT_VIDEO | ZEPT_INIT_TIMER | 0x00000002u), 0);
    EXPECT_EQ(ZEPT_WasInit(0), 0x21u);
    EXPECT_EQ(ZEPT_WasInit(ZEPT_INIT_AUDIO), 0u);
    EXPECT_EQ(ZEPT_WasInit(0x00000002u), 0u);
    EXPECT_EQ(ZEPT_WasInit(ZEPT_INIT_TIMER | ZEPT_INIT_AUDIO), ZEPT_INIT_TIMER);
}

TEST_F(InitOrder, LinkedVersionIsOneRecordHolding126)
{
    // Each call returns the same record.
    const ZEPT_Version *version = ZEPT_Linked_Version();
    EXPECT_EQ(version, ZEPT_Linked_Version());
    EXPECT_EQ(version->major, 1);
    EXPECT_EQ(version->minor, 2);
    EXPECT_EQ(version->patch, 6);
}

} // namespace
