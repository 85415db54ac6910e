// Condition variables: counters under their own mutex, wake-ups counted on wait_sem and
// answered on wait_done.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "ZEPT.h"
#include "amiga/testing.h"
#include "core/ZEPT_memory_c.h"
#include "thread/ZEPT_thread_c.h"
#include "thread/watchdog.h"

namespace {

std::atomic<std::latch *> delay_gate{nullptr}; // held up in Delay until the test lets go
std::atomic<bool> in_delay{false};
void hold_up_delay(const char *call, IPTR)
{
    if (std::string(call) == "Delay") {
        in_delay = true;
        if (std::latch *gate = delay_gate.load(); gate != nullptr) {
            gate->wait();
        }
    }
}

class Conds : public ::testing::Test {
  protected:
    void SetUp() override
    {
        in_delay = false;
        cond = ZEPT_CreateCond();
        mutex = ZEPT_CreateMutex();
        ASSERT_NE(cond, nullptr);
        ASSERT_NE(mutex, nullptr);
    }
    void TearDown() override
    {
        amiga_SetCallHook(nullptr);
        ZEPT_DestroyCond(cond);
        ZEPT_DestroyMutex(mutex);
    }
    // The counters, read under the condition variable's lock.
    std::pair<int32_t, int32_t> counters()
    {
        ZEPT_mutexP(cond->lock);
        std::pair<int32_t, int32_t> both{cond->waiting, cond->signals};
        ZEPT_mutexV(cond->lock);
        return both;
    }
    void wait_until_waiting(int32_t count)
    {
        while (counters().first != count) {
            std::this_thread::yield();
        }
    }
    ZEPT_Cond *cond = nullptr;
    ZEPT_Mutex *mutex = nullptr;
};

TEST_F(Conds, SignalAndBroadcastWithNobodyWaitingPostNothing)
{
    EXPECT_EQ(ZEPT_CondSignal(cond), 0);
    EXPECT_EQ(ZEPT_CondBroadcast(cond), 0);
    EXPECT_EQ(ZEPT_SemValue(cond->wait_sem), 0u);
    EXPECT_EQ(counters(), std::make_pair(0, 0));
    EXPECT_EQ(cond->lock->owner.load(), 0u);
}

TEST_F(Conds, ABroadcastPostsOnlyTheMissingWakeUpsAndWaitsForAsManyAnswers)
{
    Watchdog watchdog("broadcast");
    cond->waiting = 3; // three counted, one wake-up still pending
    cond->signals = 1;
    ZEPT_SemPost(cond->wait_done); // the answers, given in advance
    ZEPT_SemPost(cond->wait_done);
    EXPECT_EQ(ZEPT_CondBroadcast(cond), 0);
    EXPECT_EQ(ZEPT_SemValue(cond->wait_sem), 2u);
    EXPECT_EQ(ZEPT_SemValue(cond->wait_done), 0u);
    EXPECT_EQ(counters(), std::make_pair(3, 3));
}

TEST_F(Conds, AnUnsignalledWaitWaitsAndATimedOneRunsOutHoldingTheMutex)
{
    amiga_SetCallHook(hold_up_delay);
    ZEPT_mutexP(mutex);
    EXPECT_EQ(ZEPT_CondWaitTimeout(cond, mutex, 100), 0);
    EXPECT_TRUE(in_delay);
    EXPECT_EQ(mutex->owner.load(), ZEPT_ThreadID());
    EXPECT_EQ(mutex->recursive, 0);
    EXPECT_EQ(counters(), std::make_pair(0, 0));
    ZEPT_mutexV(mutex);
}

TEST_F(Conds, FourWaitersReleasedByOneBroadcastAllReturn)
{
    Watchdog watchdog("four waiters and a broadcast");
    bool go = false;
    std::atomic<int> returned{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&, i] {
            ZEPT_mutexP(mutex);
            while (!go) {
                int result =
                    i % 2 == 0 ? ZEPT_CondWait(cond, mutex) : ZEPT_CondWaitTimeout(cond, mutex, 0);
                EXPECT_EQ(result, i % 2 == 0 ? 0 : 1);
                EXPECT_EQ(mutex->owner.load(), ZEPT_ThreadID());
            }
            ++returned;
            ZEPT_mutexV(mutex);
        });
    }
    wait_until_waiting(4);
    ZEPT_mutexP(mutex);
    go = true;
    EXPECT_EQ(ZEPT_CondBroadcast(cond), 0); // returns once all four answered
    ZEPT_mutexV(mutex);
    for (std::thread &waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(returned, 4);
    EXPECT_EQ(counters(), std::make_pair(0, 0));
}

TEST_F(Conds, AWakeUpPostedDuringATimedSleepIsKept)
{
    Watchdog watchdog("an early wake-up");
    std::latch gate(1);
    delay_gate = &gate;
    amiga_SetCallHook(hold_up_delay);
    std::atomic<int> result{-5};
    std::thread waiter([&] {
        ZEPT_mutexP(mutex);
        result = ZEPT_CondWaitTimeout(cond, mutex, 100); // held up inside its sleep
        ZEPT_mutexV(mutex);
    });
    while (!in_delay) {
        std::this_thread::yield();
    }
    std::thread signaller([&] { ZEPT_CondSignal(cond); });
    while (ZEPT_SemValue(cond->wait_sem) == 0) { // posted; the signaller awaits the answer
        std::this_thread::yield();
    }
    gate.count_down();
    signaller.join();
    waiter.join();
    delay_gate = nullptr;
    EXPECT_NE(result, 0);
    EXPECT_EQ(counters(), std::make_pair(0, 0));
}

// The wait whose time ran out finds a counted wake-up: it eats it and answers.
TEST_F(Conds, ATimedOutWaitEatsAWakeUpCountedMeanwhile)
{
    Watchdog watchdog("eating a wake-up");
    std::latch gate(1);
    delay_gate = &gate;
    amiga_SetCallHook(hold_up_delay);
    std::atomic<int> result{-5};
    std::thread waiter([&] {
        ZEPT_mutexP(mutex);
        result = ZEPT_CondWaitTimeout(cond, mutex, 100);
        ZEPT_mutexV(mutex);
    });
    while (!in_delay) {
        std::this_thread::yield();
    }
    ZEPT_mutexP(cond->lock); // the waiter will find the lock taken after its last try
    gate.count_down();
    while (amiga_SemaphoreWaiters(&cond->lock->sem->sem) == 0) {
        std::this_thread::yield();
    }
    ++cond->signals; // a signal counted between the waiter's last try and its lock
    ZEPT_SemPost(cond->wait_sem);
    ZEPT_mutexV(cond->lock);
    waiter.join();
    delay_gate = nullptr;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ZEPT_SemValue(cond->wait_sem), 0u);
    EXPECT_EQ(ZEPT_SemValue(cond->wait_done), 1u); // the answer
    EXPECT_EQ(counters(), std::make_pair(0, 0));
}

// Another waiter took the only wake-up: the one whose time ran out must not wait for
// another while it holds the lock that the other needs to answer.
TEST_F(Conds, ATimedOutWaitLeavesAWakeUpThatAnotherWaiterTook)
{
    Watchdog watchdog("a wake-up taken by another");
    cond->waiting = 1; // the other waiter, which holds the one posted wake-up
    cond->signals = 1;
    ZEPT_mutexP(mutex);
    EXPECT_EQ(ZEPT_CondWaitTimeout(cond, mutex, 60), 0);
    ZEPT_mutexV(mutex);
    EXPECT_EQ(counters(), std::make_pair(1, 1)); // its answer is still to come
    EXPECT_EQ(ZEPT_SemValue(cond->wait_done), 0u);
}

TEST_F(Conds, NullIsRefusedAndANullMutexIsReportedButWaitedWith)
{
    using Operation = int (*)(ZEPT_Cond *);
    const Operation operations[] = {
        ZEPT_CondSignal,
        ZEPT_CondBroadcast,
        [](ZEPT_Cond *c) { return ZEPT_CondWait(c, nullptr); },
        [](ZEPT_Cond *c) { return ZEPT_CondWaitTimeout(c, nullptr, 10); },
    };
    for (Operation operation : operations) {
        ZEPT_ClearError();
        EXPECT_EQ(operation(nullptr), -1);
        EXPECT_STREQ(ZEPT_GetError(), "Passed a NULL condition variable");
    }
    ZEPT_DestroyCond(nullptr);
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_CondWaitTimeout(cond, nullptr, 60), 0);
    EXPECT_STREQ(ZEPT_GetError(), "Passed a NULL mutex");
}

TEST_F(Conds, AFailedPartDestroysTheRestAndReturnsNull)
{
    for (int successes = 0; successes < 5; ++successes) {
        ZEPT_ClearError();
        ZEPT_FailAllocationAfter(successes);
        EXPECT_EQ(ZEPT_CreateCond(), nullptr) << successes;
        EXPECT_STREQ(ZEPT_GetError(), "Out of memory");
    }
    ZEPT_FailAllocationAfter(-1);
}

} // namespace
