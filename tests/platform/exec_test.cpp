// The stand-in's tasks, signals and signal semaphores.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <latch>
#include <random>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

#include "amiga/exec.h"
#include "amiga/testing.h"
#include "thread/watchdog.h"

namespace {

// The fields the library may touch have the platform's plain types, in the platform's order,
// so that code using them compiles against the platform's own declarations.
static_assert(std::is_same_v<decltype(Task::tc_SigWait), ULONG>);
// Only the types of these fields are pinned here; their relative order is checked separately
// below.
static_assert(std::is_same_v<decltype(Task::tc_SigRecvd), ULONG>);
static_assert(std::is_same_v<decltype(SignalSemaphore::ss_NestCount), WORD>);
static_assert(std::is_same_v<decltype(SignalSemaphore::ss_Owner), Task *>);
static_assert(std::is_same_v<decltype(SignalSemaphore::ss_QueueCount), WORD>);
// Only the order of the fields is checked, not their exact offsets, so padding between them is
// allowed.
static_assert(offsetof(SignalSemaphore, ss_Link) < offsetof(SignalSemaphore, ss_NestCount));
static_assert(offsetof(SignalSemaphore, ss_NestCount) < offsetof(SignalSemaphore, ss_Owner));
static_assert(offsetof(SignalSemaphore, ss_Owner) < offsetof(SignalSemaphore, ss_QueueCount));

// Gives the pointer as an integer so it can be compared with zero and with the 32-bit limit.
std::uintptr_t address(const void *pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// Each thread gets its own task, the same one on every call; the whole Task record must lie below
// four gigabytes.
TEST(Tasks, EveryThreadHasOneStableTaskBelowFourGigabytes)
{
    Task *self = FindTask(nullptr);
    EXPECT_EQ(FindTask(nullptr), self);
    constexpr int count = 16;
    std::vector<Task *> tasks(count);
    // The count equals the number of threads, so arrive_and_wait returns only once all sixteen
    // have stored their task.
    std::latch all_found(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            tasks[i] = FindTask(nullptr);
            EXPECT_EQ(FindTask(nullptr), tasks[i]);
            all_found.arrive_and_wait(); // every task is alive while the others look
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    // Sixteen thread tasks plus the main one give 17 entries only if no two threads shared a task;
    // a duplicate shrinks the set.
    std::set<Task *> distinct(tasks.begin(), tasks.end());
    distinct.insert(self);
    EXPECT_EQ(distinct.size(), count + 1u);
    for (Task *task : distinct) {
        EXPECT_NE(address(task), 0u);
        // The check uses the record's last byte, so a Task that starts below the limit but runs
        // past it still fails.
        EXPECT_LE(address(task) + sizeof(Task) - 1, std::uintptr_t{0xFFFFFFFF});
    }
    // A name that no task was given finds nothing.
    EXPECT_EQ(FindTask("somebody"), nullptr);
}

TEST(Signals, WaitTakesOnlyTheBitsOfItsMask)
{
    // Clears every signal bit of the calling task, so bits left over from earlier tests cannot
    // satisfy the waits below.
    SetSignal(0, 0xFFFFFFFF);
    Signal(FindTask(nullptr), SIGBREAKF_CTRL_C | SIGBREAKF_CTRL_E);
    // C and E are pending and the mask is C|F, so Wait returns and clears only C; F was never
    // sent, and E stays pending.
    EXPECT_EQ(Wait(SIGBREAKF_CTRL_C | SIGBREAKF_CTRL_F), SIGBREAKF_CTRL_C);
    // A zero mask changes nothing and only reports the current bits: E, left over from the Wait
    // above.
    EXPECT_EQ(SetSignal(0, 0), SIGBREAKF_CTRL_E);
    // Within the mask D|E, D is set and E is cleared; the call returns the old bits, which were
    // just E.
    EXPECT_EQ(SetSignal(SIGBREAKF_CTRL_D, SIGBREAKF_CTRL_D | SIGBREAKF_CTRL_E), SIGBREAKF_CTRL_E);
    // Clears everything and reports D, the bit set by the call before.
    EXPECT_EQ(SetSignal(0, 0xFFFFFFFF), SIGBREAKF_CTRL_D);
    // An empty mask returns 0 at once rather than blocking.
    EXPECT_EQ(Wait(0), 0u);
}

TEST(Signals, WaitBlocksUntilAnotherTaskSignals)
{
    SetSignal(0, 0xFFFFFFFF);
    Task *self = FindTask(nullptr);
    // The signal may arrive before or after Wait starts to sleep; either way, only F is returned.
    std::thread signaller([self] { Signal(self, SIGBREAKF_CTRL_F); });
    EXPECT_EQ(Wait(SIGBREAKF_CTRL_C | SIGBREAKF_CTRL_F), SIGBREAKF_CTRL_F);
    signaller.join();
}

// Two tasks answer each other's signals; the waits are sometimes met at once and sometimes
// only after the waiter has gone to sleep. A lost wake-up ends in the watchdog.
TEST(Signals, NoSignalIsLostBetweenTwoTasksTakingTurns)
{
    Watchdog watchdog("signal turns");
    constexpr int turns = 3000;
    SetSignal(0, 0xFFFFFFFF);
    Task *self = FindTask(nullptr);
    // The partner publishes its own task from its thread; the main thread spins below until the
    // pointer is set.
    std::atomic<Task *> partner{nullptr};
    std::thread other([&] {
        partner.store(FindTask(nullptr));
        // With a fixed seed, the mix of short and long busy spells is the same on every run.
        std::minstd_rand random(7);
        for (int i = 0; i < turns; ++i) {
            Wait(SIGBREAKF_CTRL_C);
            // Busy for a short or a long while, so that the next wait may or may not sleep.
            const unsigned work = random() % 4 == 0 ? random() % 100000 : random() % 100;
            for (unsigned k = 0; k < work; ++k) {
                std::atomic_signal_fence(std::memory_order_seq_cst);
            }
            Signal(self, SIGBREAKF_CTRL_D);
        }
    });
    while (partner.load() == nullptr) {
        std::this_thread::yield();
    }
    for (int i = 0; i < turns; ++i) {
        // The partner sends D only after it receives a C, so at most one D is ever outstanding,
        // and each Wait consumes exactly that one.
        Signal(partner.load(), SIGBREAKF_CTRL_C);
        ASSERT_EQ(Wait(SIGBREAKF_CTRL_D), SIGBREAKF_CTRL_D);
    }
    other.join();
    // Every C was consumed by the partner and every D by the main task, so no bit is left over.
    EXPECT_EQ(SetSignal(0, 0), 0u);
}

// A wait met at once does not sleep; one that has to wait sleeps once and is woken once.
TEST(Signals, EverySleepInWaitIsCountedWithItsWakeUp)
{
    Watchdog watchdog("counted sleeps");
    SetSignal(0, 0xFFFFFFFF);
    Task *self = FindTask(nullptr);
    // The counters are taken before the test, and only the changes made after that point are
    // checked.
    AmigaSleepCount before = amiga_SleepCount();
    Signal(self, SIGBREAKF_CTRL_E);
    EXPECT_EQ(Wait(SIGBREAKF_CTRL_E), SIGBREAKF_CTRL_E);
    EXPECT_EQ(amiga_SleepCount().sleeps, before.sleeps);
    EXPECT_EQ(amiga_SleepCount().wakes, before.wakes);
    // A Wait that returned without sleeping leaves no mask recorded for the task.
    EXPECT_EQ(amiga_SignalsSleptFor(self), 0u);
    std::thread signaller([self] {
        // The signaller holds off until the main task is asleep in Wait with the mask C|F, which
        // forces exactly one sleep.
        while (amiga_SignalsSleptFor(self) != (SIGBREAKF_CTRL_C | SIGBREAKF_CTRL_F)) {
            std::this_thread::yield();
        }
        Signal(self, SIGBREAKF_CTRL_D); // not waited for: wakes nobody
        Signal(self, SIGBREAKF_CTRL_F);
    });
    EXPECT_EQ(Wait(SIGBREAKF_CTRL_C | SIGBREAKF_CTRL_F), SIGBREAKF_CTRL_F);
    signaller.join();
    // Exactly one sleep and one wake-up: the D signal sent before F did not wake the task.
    EXPECT_EQ(amiga_SleepCount().sleeps, before.sleeps + 1);
    EXPECT_EQ(amiga_SleepCount().wakes, before.wakes + 1);
    // D was never waited for, so it is still pending; this call reports it and clears it.
    EXPECT_EQ(SetSignal(0, 0xFFFFFFFF), SIGBREAKF_CTRL_D);
}

struct Semaphore {
    SignalSemaphore platform;
    Semaphore()
    {
        // The whole record starts zeroed, so nothing left in its storage reaches InitSemaphore.
        std::memset(static_cast<void *>(&platform), 0, sizeof platform);
        InitSemaphore(&platform);
    }
    // Read while no other task changes the semaphore.
    WORD nest() const
    {
        return platform.ss_NestCount;
    }
    Task *owner() const
    {
        return platform.ss_Owner;
    }
    // The number of tasks queued for the semaphore, as reported by the testing interface.
    int queued()
    {
        return amiga_SemaphoreWaiters(&platform);
    }
    // Whether another task could obtain it now (and then gives it back).
    bool free_for_another()
    {
        // The attempt runs on a new thread, which has its own task; the join comes before taken is
        // read, so the read sees the thread's write.
        bool taken = false;
        std::thread other([&] {
            taken = AttemptSemaphore(&platform) != 0;
            if (taken) {
                // A successful attempt is released at once, so the check leaves the semaphore as
                // it found it.
                ReleaseSemaphore(&platform);
            }
        });
        other.join();
        return taken;
    }
};

TEST(SignalSemaphores, NestForTheHolderAndExcludeOthers)
{
    Semaphore semaphore;
    EXPECT_EQ(semaphore.nest(), 0);
    ObtainSemaphore(&semaphore.platform);
    // The holder's attempt succeeds and nests instead of failing, which brings the count to 2.
    EXPECT_EQ(AttemptSemaphore(&semaphore.platform), static_cast<ULONG>(TRUE));
    EXPECT_EQ(semaphore.nest(), 2);
    EXPECT_EQ(semaphore.owner(), FindTask(nullptr));
    EXPECT_FALSE(semaphore.free_for_another());
    ReleaseSemaphore(&semaphore.platform);
    // One release leaves one level, so the semaphore is still held.
    EXPECT_FALSE(semaphore.free_for_another());
    ReleaseSemaphore(&semaphore.platform);
    EXPECT_EQ(semaphore.nest(), 0);
    // The owner is cleared only when the count reaches zero.
    EXPECT_EQ(semaphore.owner(), nullptr);
    EXPECT_TRUE(semaphore.free_for_another());
}

TEST(SignalSemaphores, AReleaseByAnotherTaskCountsAgainstTheHolder)
{
    Semaphore semaphore;
    ObtainSemaphore(&semaphore.platform);
    ObtainSemaphore(&semaphore.platform);
    // A release by a task that does not hold the semaphore still takes one level off the holder's
    // count.
    std::thread other([&] { ReleaseSemaphore(&semaphore.platform); });
    other.join();
    // One release by the other thread takes the holder's two levels down to one, and the holder
    // keeps ownership.
    EXPECT_EQ(semaphore.nest(), 1);
    EXPECT_EQ(semaphore.owner(), FindTask(nullptr));
    std::thread last([&] { ReleaseSemaphore(&semaphore.platform); });
    last.join();
    // The second foreign release removes the last level and frees the semaphore.
    EXPECT_EQ(semaphore.owner(), nullptr);
}

TEST(SignalSemaphores, AReleaseOfAFreeSemaphoreDoesNothing)
{
    Semaphore semaphore;
    ReleaseSemaphore(&semaphore.platform);
    ReleaseSemaphore(&semaphore.platform);
    // Extra releases of a free semaphore do not drive the count below zero: the next obtain gives
    // exactly 1.
    EXPECT_EQ(semaphore.nest(), 0);
    EXPECT_EQ(semaphore.owner(), nullptr);
    ObtainSemaphore(&semaphore.platform);
    EXPECT_EQ(semaphore.nest(), 1);
    EXPECT_FALSE(semaphore.free_for_another());
    ReleaseSemaphore(&semaphore.platform);
    EXPECT_TRUE(semaphore.free_for_another());
}

TEST(SignalSemaphores, NestingPast32767IsCountedAndUnwoundExactly)
{
    Semaphore semaphore;
    constexpr int depth = 40000;
    for (int i = 0; i < depth; ++i) {
        ObtainSemaphore(&semaphore.platform);
    }
    // ss_NestCount is a WORD, so after 40000 obtains it shows 32767 while the test still requires
    // the full depth to be tracked.
    EXPECT_EQ(semaphore.nest(), 32767);
    std::latch waiting(1);
    bool obtained = false;
    std::thread waiter([&] {
        // The count-down comes before the obtain, so the main thread knows the waiter has started;
        // the poll below then waits until it is actually queued.
        waiting.count_down();
        ObtainSemaphore(&semaphore.platform);
        obtained = true;
        ReleaseSemaphore(&semaphore.platform);
    });
    waiting.wait();
    while (semaphore.queued() == 0) {
        std::this_thread::yield();
    }
    // 39999 releases must leave exactly one level, which shows the depth beyond 32767 was tracked.
    for (int i = 0; i < depth - 1; ++i) {
        ReleaseSemaphore(&semaphore.platform);
    }
    EXPECT_EQ(semaphore.nest(), 1);
    EXPECT_EQ(semaphore.owner(), FindTask(nullptr));
    // The waiter cannot get in while any level is still held.
    EXPECT_FALSE(obtained);
    ReleaseSemaphore(&semaphore.platform); // the last level wakes the waiter
    waiter.join();
    EXPECT_TRUE(obtained);
    EXPECT_EQ(semaphore.nest(), 0);
}

TEST(SignalSemaphores, WaitersAreServedFirstComeFirstServed)
{
    Semaphore semaphore;
    ObtainSemaphore(&semaphore.platform);
    std::vector<int> order;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&, i] {
            ObtainSemaphore(&semaphore.platform);
            // The push happens while the semaphore is held, so only one waiter touches the vector
            // at a time.
            order.push_back(i);
            ReleaseSemaphore(&semaphore.platform);
        });
        // Each thread starts only after the one before it is queued, so queue position i belongs
        // to waiter i.
        while (semaphore.queued() != i + 1) { // queue them in a known order
            std::this_thread::yield();
        }
    }
    // This release hands the semaphore to waiter 0, and each waiter's own release then passes it
    // to the next.
    ReleaseSemaphore(&semaphore.platform);
    for (std::thread &waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

// A queued task sleeps once; the release that hands the semaphore over wakes it once.
TEST(SignalSemaphores, AWaiterSleepsOnceAndIsWokenByTheHandOver)
{
    Watchdog watchdog("counted hand-over");
    Semaphore semaphore;
    ObtainSemaphore(&semaphore.platform);
    AmigaSleepCount before = amiga_SleepCount();
    // Atomic because the waiter thread writes it and the main thread reads it.
    std::atomic<Task *> waiter_task{nullptr};
    std::thread waiter([&] {
        waiter_task = FindTask(nullptr);
        ObtainSemaphore(&semaphore.platform);
        ReleaseSemaphore(&semaphore.platform);
    });
    while (semaphore.queued() != 1) {
        std::this_thread::yield();
    }
    // Once the waiter is queued, it has slept exactly once.
    EXPECT_EQ(amiga_SleepCount().sleeps, before.sleeps + 1);
    EXPECT_EQ(amiga_SignalsSleptFor(waiter_task), 0u); // asleep, but not in Wait
    ReleaseSemaphore(&semaphore.platform);
    waiter.join();
    // The hand-over wakes the waiter once, and it does not sleep again before it returns.
    EXPECT_EQ(amiga_SleepCount().sleeps, before.sleeps + 1);
    EXPECT_EQ(amiga_SleepCount().wakes, before.wakes + 1);
    EXPECT_EQ(semaphore.queued(), 0);
    // The waiter released the semaphore before the join, so no task holds it.
    EXPECT_EQ(semaphore.owner(), nullptr);
}

TEST(SignalSemaphores, ManyTasksExcludeEachOtherUnderLoad)
{
    Semaphore semaphore;
    constexpr int tasks = 4;
    constexpr int rounds = 5000;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < tasks; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                // Even rounds block in Obtain, and odd rounds poll Attempt with yields, so both
                // ways of entering compete with each other.
                if (i % 2 == 0) {
                    ObtainSemaphore(&semaphore.platform);
                } else {
                    while (AttemptSemaphore(&semaphore.platform) == 0) {
                        std::this_thread::yield();
                    }
                }
                // The task already holds the semaphore, so this nested obtain never blocks.
                ObtainSemaphore(&semaphore.platform); // nested
                // A plain long, so the total below comes out right only if no two tasks were ever
                // inside at once.
                ++counter;
                ReleaseSemaphore(&semaphore.platform);
                ReleaseSemaphore(&semaphore.platform);
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    // 4 tasks × 5000 rounds = 20000 increments.
    EXPECT_EQ(counter, long{tasks} * rounds);
    EXPECT_EQ(semaphore.nest(), 0);
}

TEST(Libraries, GraphicsVersion37OrLater)
{
    Library *graphics = OpenLibrary("graphics.library", 37);
    ASSERT_NE(graphics, nullptr);
    EXPECT_GE(graphics->lib_Version, 37);
    // Opening the same library again, with version 0, gives the same base.
    EXPECT_EQ(OpenLibrary("graphics.library", 0), graphics);
    // A version request above what is available gives null.
    EXPECT_EQ(OpenLibrary("graphics.library", 99), nullptr);
    EXPECT_EQ(OpenLibrary("nonesuch.library", 0), nullptr);
    EXPECT_NE(OpenLibrary("intuition.library", 37), nullptr);
}

} // namespace
