// The timer thread and the timer core it serves: start and stop, graphics.library, debug
// lines, and application timers whose callbacks run from the thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <latch>
#include <mutex>
#include <string>
#include <thread>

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

// Waits until the counting timer has been called at least `calls` times.
void wait_for_calls(Counting &counting, int calls)
{
    std::unique_lock lock(counting.mutex);
    counting.changed.wait(lock, [&] { return counting.calls >= calls; });
}

TEST_F(TimerThread, ANullCallbackIsRefusedAtTheCall)
{
    ASSERT_EQ(ZEPT_Init(ZEPT_INIT_TIMER | ZEPT_INIT_NOPARACHUTE), 0);
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_AddTimer(10, nullptr, nullptr), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "Passed a NULL timer callback");
    ZEPT_Quit();
}

// A timer that ends itself at its first call, and one that then adds a timer from the timer
// thread, where the memory of the first is likely to serve the new one.
struct Succession {
    std::atomic<bool> first_called{false};
    std::atomic<ZEPT_TimerID> successor{nullptr};
    std::latch added{1};
    Counting counting;
};

uint32_t end_at_once(uint32_t, void *param)
{
    static_cast<Succession *>(param)->first_called = true;
    return 0;
}

uint32_t add_successor(uint32_t interval, void *param)
{
    auto *succession = static_cast<Succession *>(param);
    if (!succession->first_called) {
        return interval;
    }
    succession->successor = ZEPT_AddTimer(10, count_call, &succession->counting);
    succession->added.count_down();
    return 0;
}

// The identifier of a timer that has ended stays stale and never names a later timer.
TEST_F(TimerThread, AnIdentifierIsNeverReusedSoAStaleOneRemovesNothing)
{
    Watchdog watchdog("stale identifiers");
    ASSERT_EQ(ZEPT_Init(ZEPT_INIT_TIMER | ZEPT_INIT_NOPARACHUTE), 0);
    Succession succession;
    succession.counting.limit = 1 << 30;
    ZEPT_TimerID ended = ZEPT_AddTimer(10, end_at_once, &succession);
    ASSERT_NE(ended, nullptr);
    ASSERT_NE(ZEPT_AddTimer(10, add_successor, &succession), nullptr);
    succession.added.wait();
    ZEPT_TimerID running = succession.successor;
    ASSERT_NE(running, nullptr);
    EXPECT_NE(running, ended);
    EXPECT_EQ(ZEPT_RemoveTimer(ended), 0);
    wait_for_calls(succession.counting, 2); // the successor still runs
    EXPECT_EQ(ZEPT_RemoveTimer(running), 1);
    EXPECT_EQ(ZEPT_RemoveTimer(running), 0);
    ZEPT_Quit();
}

// A callback that removes its own timer, adds a new one and returns 0.
struct Replacing {
    std::mutex mutex; // held while the test stores the first identifier
    ZEPT_TimerID own = nullptr;
    ZEPT_TimerID replacement = nullptr;
    int removed = -1;
    Counting counting;
};

uint32_t replace_self(uint32_t, void *param)
{
    auto *replacing = static_cast<Replacing *>(param);
    std::lock_guard lock(replacing->mutex);
    replacing->removed = ZEPT_RemoveTimer(replacing->own);
    replacing->replacement = ZEPT_AddTimer(10, count_call, &replacing->counting);
    return 0;
}

TEST_F(TimerThread, ACallbackThatReplacesItsOwnTimerKeepsTheNewOne)
{
    Watchdog watchdog("a timer replaced by its callback");
    ASSERT_EQ(ZEPT_Init(ZEPT_INIT_TIMER | ZEPT_INIT_NOPARACHUTE), 0);
    Replacing replacing;
    replacing.counting.limit = 1 << 30;
    {
        std::lock_guard lock(replacing.mutex);
        replacing.own = ZEPT_AddTimer(10, replace_self, &replacing);
        ASSERT_NE(replacing.own, nullptr);
    }
    wait_for_calls(replacing.counting, 2);
    std::lock_guard lock(replacing.mutex);
    EXPECT_EQ(replacing.removed, 1);
    EXPECT_EQ(ZEPT_RemoveTimer(replacing.own), 0);
    EXPECT_EQ(ZEPT_RemoveTimer(replacing.replacement), 1);
    ZEPT_Quit();
}

uint32_t keep_going(uint32_t interval, void *)
{
    return interval;
}

// Another thread adds and removes timers while the subsystem goes down: each call either
// completes before the shut-down or is refused, and nothing freed is touched.
TEST_F(TimerThread, AddsAndRemovesRacingWithQuitAreRefusedOrComplete)
{
    Watchdog watchdog("adds and removes racing with ZEPT_Quit", std::chrono::seconds(240));
    const int rounds = slow_run ? 10 : 40;
    for (int round = 0; round < rounds; ++round) {
        ASSERT_EQ(ZEPT_Init(ZEPT_INIT_TIMER | ZEPT_INIT_NOPARACHUTE), 0);
        std::atomic<bool> stop{false};
        std::latch started(1);
        std::thread racer([&] {
            started.count_down();
            while (!stop) {
                ZEPT_TimerID id = ZEPT_AddTimer(1000, keep_going, nullptr);
                if (id == nullptr) {
                    EXPECT_STREQ(ZEPT_GetError(), "You must call ZEPT_Init(ZEPT_INIT_TIMER) first");
                } else {
                    ZEPT_RemoveTimer(id);
                }
            }
        });
        started.wait();
        ZEPT_Quit();
        stop = true;
        racer.join();
        EXPECT_EQ(ZEPT_AddTimer(10, keep_going, nullptr), nullptr);
    }
}

// What a callback does to the timer subsystem from the timer thread.
enum class FromCallback { quit_timer, quit_all, quit_and_start_again };

struct Quitting {
    FromCallback how;
    std::latch done{1};
    int started_again = -5;
};

uint32_t quit_from_callback(uint32_t, void *param)
{
    auto *quitting = static_cast<Quitting *>(param);
    switch (quitting->how) {
    case FromCallback::quit_timer:
        ZEPT_QuitSubSystem(ZEPT_INIT_TIMER);
        break;
    case FromCallback::quit_all:
        ZEPT_Quit();
        break;
    case FromCallback::quit_and_start_again:
        ZEPT_QuitSubSystem(ZEPT_INIT_TIMER);
        quitting->started_again = ZEPT_InitSubSystem(ZEPT_INIT_TIMER);
        break;
    }
    quitting->done.count_down();
    return 10;
}

// The timer thread cannot wait for itself: it stops without waiting, and ends once the callback
// has returned. The subsystem can then be brought up again.
TEST_F(TimerThread, ACallbackCanTakeTheTimerDownWithoutWaitingForItself)
{
    Watchdog watchdog("the timer taken down by a callback");
    for (FromCallback how :
         {FromCallback::quit_timer, FromCallback::quit_all, FromCallback::quit_and_start_again}) {
        ASSERT_EQ(ZEPT_Init(ZEPT_INIT_TIMER | ZEPT_INIT_NOPARACHUTE), 0);
        Quitting quitting{how};
        Counting other;
        other.limit = 1 << 30;
        ASSERT_NE(ZEPT_AddTimer(10, count_call, &other), nullptr);
        ASSERT_NE(ZEPT_AddTimer(10, quit_from_callback, &quitting), nullptr);
        quitting.done.wait();
        if (how == FromCallback::quit_and_start_again) {
            EXPECT_EQ(quitting.started_again, 0);
            EXPECT_EQ(ZEPT_WasInit(ZEPT_INIT_TIMER), ZEPT_INIT_TIMER);
        } else {
            EXPECT_EQ(ZEPT_WasInit(ZEPT_INIT_TIMER), 0u);
            EXPECT_EQ(ZEPT_AddTimer(10, count_call, &other), nullptr);
            ASSERT_EQ(ZEPT_Init(ZEPT_INIT_TIMER | ZEPT_INIT_NOPARACHUTE), 0);
        }
        Counting after;
        after.limit = 2;
        ASSERT_NE(ZEPT_AddTimer(10, count_call, &after), nullptr);
        wait_for_calls(after, 2); // a timer thread runs again
        ZEPT_Quit();
        EXPECT_EQ(ZEPT_WasInit(ZEPT_INIT_TIMER), 0u);
    }
}

uint32_t crash(uint32_t, void *)
{
    std::raise(SIGSEGV);
    return 0;
}

// The crash handler runs on the timer thread, which it must not wait for; the process ends of
// the signal it got.
TEST_F(TimerThread, ACrashInACallbackEndsTheProcessWithItsSignal)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the crash handler's shut-down is not async-signal-safe, which "
                    "ThreadSanitizer reports";
#endif
    EXPECT_EXIT(
        {
            // The sanitizers' own handler would keep ours out; a hang ends by another signal.
            std::signal(SIGSEGV, SIG_DFL);
            alarm(60);
            if (ZEPT_Init(ZEPT_INIT_TIMER | ZEPT_INIT_VIDEO) == 0 &&
                ZEPT_AddTimer(10, crash, nullptr) != nullptr) {
                for (;;) {
                    pause();
                }
            }
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

} // namespace
