// Bring-up with the real cores: driver names from the environment and the crash handler.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "ZEPT.h"
#include "audio/ZEPT_sysaudio.h"
#include "video/ZEPT_sysvideo.h"

namespace {

class Init : public ::testing::Test {
  protected:
    void SetUp() override
    {
        unsetenv("ZEPT_VIDEODRIVER");
        unsetenv("ZEPT_AUDIODRIVER");
    }
    // Every test ends with the library shut down, so later tests start with nothing up.
    void TearDown() override
    {
        ZEPT_Quit();
    }
};

TEST_F(Init, UnknownDriverNamesFailWithAClearMessage)
{
    struct Case {
        const char *variable;
        const char *value;
        uint32_t flags;
        const char *message;
    };
    // Driver names containing shell text or format directives appear verbatim in the message.
    const Case cases[] = {
        {"ZEPT_VIDEODRIVER", "/bin/sh -c reboot", ZEPT_INIT_VIDEO,
         "video not available: no video driver is named \"/bin/sh -c reboot\""},
        {"ZEPT_AUDIODRIVER", "%s%n%d", ZEPT_INIT_AUDIO,
         "audio not available: no audio driver is named \"%s%n%d\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variable);
        setenv(c.variable, c.value, 1);
        EXPECT_EQ(ZEPT_Init(c.flags), -1);
        EXPECT_STREQ(ZEPT_GetError(), c.message);
        // A failed driver lookup leaves no subsystem up.
        EXPECT_EQ(ZEPT_WasInit(0), 0u);
        unsetenv(c.variable);
    }
}

TEST_F(Init, KnownDriversPublishTheirDevicesWhileUp)
{
    setenv("ZEPT_VIDEODRIVER", "cgx", 1);
    setenv("ZEPT_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(ZEPT_Init(ZEPT_INIT_VIDEO | ZEPT_INIT_AUDIO), 0) << ZEPT_GetError();
    // current_video is set while video is up and cleared by Quit; current_audio likewise while the
    // device is open.
    ASSERT_NE(current_video, nullptr);
    EXPECT_STREQ(current_video->name, "cgx");
    // The audio device is published while it is open, and closed with the subsystem.
    ASSERT_EQ(ZEPT_OpenAudioDevice(ZEPT_SAMPLE_S16LSB, ZEPT_SAMPLE_S16LSB), 0) << ZEPT_GetError();
    ASSERT_NE(current_audio, nullptr);
    EXPECT_STREQ(current_audio->name, "dummy");
    ZEPT_Quit();
    EXPECT_EQ(current_video, nullptr);
    EXPECT_EQ(current_audio, nullptr);
}

TEST_F(Init, AFailedAudioLeavesVideoUp)
{
    setenv("ZEPT_AUDIODRIVER", "nonesuch", 1);
    // Audio fails after video is up; video stays up and the timer is never reached.
    EXPECT_EQ(ZEPT_Init(ZEPT_INIT_VIDEO | ZEPT_INIT_AUDIO | ZEPT_INIT_TIMER), -1);
    EXPECT_EQ(ZEPT_WasInit(0), ZEPT_INIT_VIDEO);
}

// Passing a null new action reads the current handler without changing it.
sighandler_t handler_of(int signal_number)
{
    struct sigaction action;
    sigaction(signal_number, nullptr, &action);
    return action.sa_handler;
}

void applications_own_handler(int) {}

TEST_F(Init, ParachuteIsInstalledByInitAndRemovedByQuit)
{
    // SIGQUIT and SIGILL: signals that no sanitizer runtime of the test build handles.
    std::signal(SIGILL, applications_own_handler);
    // Init puts a handler on SIGQUIT but leaves the application's SIGILL handler alone; Quit
    // restores the default for SIGQUIT only.
    ASSERT_EQ(ZEPT_Init(0), 0);
    EXPECT_NE(handler_of(SIGQUIT), SIG_DFL);
    EXPECT_EQ(handler_of(SIGILL), applications_own_handler);
    ZEPT_Quit();
    EXPECT_EQ(handler_of(SIGQUIT), SIG_DFL);
    EXPECT_EQ(handler_of(SIGILL), applications_own_handler);
    std::signal(SIGILL, SIG_DFL);

    // With the no-parachute option SIGQUIT keeps its default handler; TearDown shuts the library
    // down.
    ASSERT_EQ(ZEPT_Init(ZEPT_INIT_NOPARACHUTE), 0);
    EXPECT_EQ(handler_of(SIGQUIT), SIG_DFL);
}

TEST_F(Init, AFatalSignalShutsTheLibraryDownAndStillEndsTheProcess)
{
    // In a child process, the parachute catches SIGQUIT, shuts down, and the process still dies by
    // that signal; exit(0) is reached only if Init fails, which fails the test.
    EXPECT_EXIT(
        {
            setenv("ZEPT_VIDEODRIVER", "cgx", 1);
            if (ZEPT_Init(ZEPT_INIT_VIDEO) == 0) {
                std::raise(SIGQUIT);
            }
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGQUIT), "");
}

} // namespace
