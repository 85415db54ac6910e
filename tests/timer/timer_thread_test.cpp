// The timer thread and the timer core it serves: start and stop, graphics.library, debug
// lines, and application timers whose callbacks run from the thread.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "ZEPT.h"
#include "amiga/testing.h"
#include "thread/watchdog.h"
#include "timer/ZEPT_timer_c.h"

namespace {

std::atomic<int> graphics_opened{0};
std::atomic<int> frames{0};    // WaitTOF
std::atomic<int> fiftieths{0}; // Delay(1)
void count_calls(const char *call, IPTR argument)
{
    std::string name(call);
    if (name == "OpenLibrary" && argument == 37) {
        ++graphics_opened;
    } else if (name == "WaitTOF") {
        ++frames;
    } else if (name == "Delay" && argument == 1) {
        ++fiftieths;
    }
}

class TimerThread : public ::testing::Test {
  protected:
    void SetUp() override
    {
        amiga_SetCallHook(count_calls);
        amiga_CaptureDebug(true);
        amiga_TakeDebugOutput();
    }
    void TearDown() override
    {
        amiga_SetCallHook(nullptr);
        amiga_CaptureDebug(false);
        amiga_SetGraphicsAvailable(true);
    }
    // Starts the timer thread, lets it make one pass of the given kind, and stops it.
    void run_one_pass(std::atomic<int> &passes)
    {
        int before = passes;
        ASSERT_EQ(ZEPT_SYS_TimerInit(), 0);
        while (passes == before) {
            std::this_thread::yield();
        }
        ZEPT_SYS_TimerQuit();
    }
};

TEST_F(TimerThread, StartsAndStopsWithItsDebugLines)
{
    Watchdog watchdog("timer start and stop");
    run_one_pass(frames);
    std::string debug = amiga_TakeDebugOutput();
    std::size_t creating = debug.find("Creating thread for the timer (NOITIMER)...\n");
    std::size_t entering = debug.find("SYSTimer: Entering RunTimer loop...");
    std::size_t exiting = debug.find("SYSTimer: EXITING RunTimer loop...");
    EXPECT_EQ(creating, 0u) << debug;
    EXPECT_LT(creating, entering) << debug;
    EXPECT_LT(entering, exiting) << debug;
    EXPECT_NE(exiting, std::string::npos) << debug;
}

TEST_F(TimerThread, OpensGraphicsOnceAndFallsBackToDelayWithoutIt)
{
    Watchdog watchdog("graphics.library");
    amiga_SetGraphicsAvailable(false);
    run_one_pass(fiftieths);
    EXPECT_EQ(graphics_opened, 1);
    EXPECT_EQ(frames, 0);
    amiga_SetGraphicsAvailable(true);
    run_one_pass(frames); // the failed open is tried again
    EXPECT_EQ(graphics_opened, 2);
    int delays = fiftieths;
    run_one_pass(frames); // and once opened, kept
    EXPECT_EQ(graphics_opened, 2);
    EXPECT_EQ(fiftieths, delays);
}

TEST_F(TimerThread, ACreationFailureIsReportedAndQuitOnlyClearsTheFlag)
{
    amiga_FailNextCreateNewProc();
    EXPECT_EQ(ZEPT_SYS_TimerInit(), -1);
    EXPECT_STREQ(ZEPT_GetError(), "Not enough resources to create thread");
    std::string debug = amiga_TakeDebugOutput();
    EXPECT_NE(debug.find("Creating thread for the timer (NOITIMER)...\n"), std::string::npos);
    EXPECT_NE(debug.find("Creazione del thread fallita...\n"), std::string::npos);
    ZEPT_SYS_TimerQuit();
    EXPECT_EQ(amiga_TakeDebugOutput(), "");
}

TEST_F(TimerThread, TheOtherTimerIsRefusedEveryTime)
{
    for (int i = 0; i < 2; ++i) {
        ZEPT_ClearError();
        EXPECT_EQ(ZEPT_SYS_StartTimer(), -1);
        EXPECT_STREQ(ZEPT_GetError(), "Internal logic error: AmigaOS uses threaded timer");
    }
    ZEPT_ClearError();
    ZEPT_SYS_StopTimer();
    EXPECT_STREQ(ZEPT_GetError(), "");
}

// A timer that counts its calls and stops itself after `limit` of them.
struct Counting {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    int limit = 0;
    uint32_t intervals_seen = 0;
};

uint32_t count_call(uint32_t interval, void *param)
{
    auto *counting = static_cast<Counting *>(param);
    std::lock_guard lock(counting->mutex);
    ++counting->calls;
    counting->intervals_seen |= interval;
    counting->changed.notify_all();
    return counting->calls < counting->limit ? interval : 0;
}

TEST_F(TimerThread, InitAndQuitWalkTheRoadOfOneRequest)
{
    Watchdog watchdog("timers through ZEPT_Init");
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_AddTimer(10, count_call, nullptr), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "You must call ZEPT_Init(ZEPT_INIT_TIMER) first");

    ASSERT_EQ(ZEPT_Init(ZEPT_INIT_TIMER | ZEPT_INIT_NOPARACHUTE), 0);
    EXPECT_EQ(ZEPT_WasInit(ZEPT_INIT_TIMER), ZEPT_INIT_TIMER);
    Counting three;
    three.limit = 3;
    ZEPT_TimerID id = ZEPT_AddTimer(30, count_call, &three);
    ASSERT_NE(id, nullptr);
    {
        std::unique_lock lock(three.mutex);
        three.changed.wait(lock, [&] { return three.calls == 3; });
    }
    EXPECT_EQ(three.intervals_seen, 30u);
    EXPECT_EQ(ZEPT_RemoveTimer(id), 0); // it stopped itself

    Counting endless;
    endless.limit = 1 << 30;
    id = ZEPT_AddTimer(10, count_call, &endless);
    {
        std::unique_lock lock(endless.mutex);
        endless.changed.wait(lock, [&] { return endless.calls >= 2; });
    }
    EXPECT_EQ(ZEPT_RemoveTimer(id), 1);
    int calls_at_removal;
    {
        std::lock_guard lock(endless.mutex);
        calls_at_removal = endless.calls;
    }
    ZEPT_AddTimer(10, count_call, &endless); // left running: ZEPT_Quit takes it down
    ZEPT_Quit();
    EXPECT_EQ(ZEPT_WasInit(ZEPT_INIT_TIMER), 0u);
    EXPECT_GE(endless.calls, calls_at_removal);
    std::string debug = amiga_TakeDebugOutput();
    EXPECT_NE(debug.find("SYSTimer: EXITING RunTimer loop..."), std::string::npos);
    EXPECT_EQ(ZEPT_AddTimer(10, count_call, nullptr), nullptr);
}

} // namespace
