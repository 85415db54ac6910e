// Condition variables and their wake-ups: never more than one per counted waiter, none
// touched after a signal or broadcast has returned, none lost over long runs of hand-overs.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ZEPT.h"
#include "thread/ZEPT_thread_c.h"
#include "thread/watchdog.h"

namespace {

int32_t counted_waiters(ZEPT_Cond *cond)
{
    ZEPT_mutexP(cond->lock);
    int32_t waiting = cond->waiting;
    ZEPT_mutexV(cond->lock);
    return waiting;
}

// A signal posts a wake-up only for a counted waiter that has none yet, and then waits for
// its answer; a second one here would go to a waiter that never answers it.
TEST(CondWakeUps, ASignalWithTheOnlyWaiterAlreadySignalledPostsNothing)
{
    Watchdog watchdog("a signal with the wake-up pending");
    ZEPT_Cond *cond = ZEPT_CreateCond();
    ASSERT_NE(cond, nullptr);
    cond->waiting = 1; // one counted, its wake-up posted and not yet answered
    cond->signals = 1;
    ZEPT_SemPost(cond->wait_done); // an answer in advance, so that a wrong wait returns
    EXPECT_EQ(ZEPT_CondSignal(cond), 0);
    EXPECT_EQ(ZEPT_SemValue(cond->wait_sem), 0u);
    EXPECT_EQ(ZEPT_SemValue(cond->wait_done), 1u); // no answer was awaited
    ZEPT_mutexP(cond->lock);
    EXPECT_EQ(cond->waiting, 1);
    EXPECT_EQ(cond->signals, 1);
    ZEPT_mutexV(cond->lock);
    ZEPT_DestroyCond(cond);
}

// The waiters are woken while the signaller holds the mutex; it destroys the condition
// variable before it lets the mutex go, as a POSIX program may. A woken waiter that still
// touched the condition variable's parts after that would use freed memory.
TEST(Stress, ACondMayBeDestroyedAsSoonAsSignalOrBroadcastReturns)
{
    Watchdog watchdog("destroying after a wake-up", std::chrono::seconds(240));
    const int rounds = slow_run ? 300 : 2000;
    for (bool broadcast : {false, true}) {
        const int waiters = broadcast ? 3 : 1;
        for (int round = 0; round < rounds; ++round) {
            ZEPT_Mutex *mutex = ZEPT_CreateMutex();
            ZEPT_Cond *cond = ZEPT_CreateCond();
            ASSERT_NE(mutex, nullptr);
            ASSERT_NE(cond, nullptr);
            bool go = false;
            std::vector<std::thread> threads;
            for (int i = 0; i < waiters; ++i) {
                threads.emplace_back([&] {
                    ZEPT_mutexP(mutex);
                    while (!go) {
                        ZEPT_CondWait(cond, mutex);
                    }
                    ZEPT_mutexV(mutex);
                });
            }
            while (counted_waiters(cond) != waiters) {
                std::this_thread::yield();
            }
            ZEPT_mutexP(mutex);
            go = true;
            EXPECT_EQ(broadcast ? ZEPT_CondBroadcast(cond) : ZEPT_CondSignal(cond), 0);
            ZEPT_DestroyCond(cond);
            ZEPT_mutexV(mutex);
            for (std::thread &thread : threads) {
                thread.join();
            }
            ZEPT_DestroyMutex(mutex);
        }
    }
}

// Two threads pass a turn back and forth, each waiting for its own turn on one condition
// variable. A wake-up lost anywhere on the way stops the run for good.
struct Court {
    ZEPT_Mutex *mutex = ZEPT_CreateMutex();
    ZEPT_Cond *turn_changed = ZEPT_CreateCond();
    int turn = 0;
    ~Court()
    {
        ZEPT_DestroyCond(turn_changed);
        ZEPT_DestroyMutex(mutex);
    }
    void play(int self, int round_trips)
    {
        ZEPT_mutexP(mutex);
        for (int i = 0; i < round_trips; ++i) {
            while (turn != self) {
                ZEPT_CondWait(turn_changed, mutex);
            }
            turn = 1 - self;
            ZEPT_CondSignal(turn_changed);
        }
        ZEPT_mutexV(mutex);
    }
};

TEST(Stress, TwoThreadsHandATurnOverManyTimesOnOneCond)
{
    Watchdog watchdog("hand-overs on a condition variable", std::chrono::seconds(240));
#if defined(__powerpc__)
    const int round_trips = 2000; // every step emulated by qemu
#else
    const int round_trips = slow_run ? 20000 : 200000;
#endif
    Court court;
    ASSERT_NE(court.mutex, nullptr);
    ASSERT_NE(court.turn_changed, nullptr);
    std::thread other([&] { court.play(1, round_trips); });
    court.play(0, round_trips);
    other.join();
    EXPECT_EQ(court.turn, 0);
}

} // namespace
