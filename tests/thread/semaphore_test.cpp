// Semaphores: locks with a holder and a nesting count; and the counting kind that condition
// variables use.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ZEPT.h"
#include "amiga/testing.h"
#include "core/ZEPT_memory_c.h"
#include "thread/ZEPT_thread_c.h"
#include "thread/watchdog.h"

namespace {

// Collects the argument of each Delay call that the hook sees.
std::vector<IPTR> delays;
void record_delay(const char *call, IPTR argument)
{
    if (std::string(call) == "Delay") {
        delays.push_back(argument);
    }
}

class Semaphores : public ::testing::Test {
  protected:
    void SetUp() override
    {
        delays.clear();
        // The hook records the Delay calls made during the test, and TearDown removes it again.
        amiga_SetCallHook(record_delay);
        sem = ZEPT_CreateSemaphore(0);
        ASSERT_NE(sem, nullptr);
    }
    void TearDown() override
    {
        amiga_SetCallHook(nullptr);
        ZEPT_DestroySemaphore(sem);
    }
    ZEPT_Semaphore *sem = nullptr;
};

// Another task holds the semaphore until told to let go.
struct Holder {
    ZEPT_Semaphore *sem;
    // Atomic because each flag is polled from the other thread.
    std::atomic<bool> holding{false};
    std::atomic<bool> let_go{false};
    std::thread thread;
    explicit Holder(ZEPT_Semaphore *s) : sem(s)
    {
        thread = std::thread([this] {
            ZEPT_SemWait(sem);
            holding = true;
            while (!let_go) {
                std::this_thread::yield();
            }
            ZEPT_SemPost(sem);
        });
        while (!holding) {
            std::this_thread::yield();
        }
    }
    ~Holder()
    {
        let_go = true;
        thread.join();
    }
};

TEST_F(Semaphores, StartFreeWhateverTheInitialValue)
{
    // The initial value is ignored: both semaphores report 0, which means not held.
    ZEPT_Semaphore *five = ZEPT_CreateSemaphore(5);
    EXPECT_EQ(ZEPT_SemValue(sem), 0u);
    EXPECT_EQ(ZEPT_SemValue(five), 0u);
    ZEPT_DestroySemaphore(five);
}

TEST_F(Semaphores, NestForTheirHolder)
{
    EXPECT_EQ(ZEPT_SemWait(sem), 0);
    EXPECT_EQ(ZEPT_SemValue(sem), 1u);
    // The holder's try-wait succeeds (returning 1) and nests, which brings the value to 2.
    EXPECT_EQ(ZEPT_SemTryWait(sem), 1);
    EXPECT_EQ(ZEPT_SemValue(sem), 2u);
    EXPECT_EQ(ZEPT_SemPost(sem), 0);
    EXPECT_EQ(ZEPT_SemPost(sem), 0);
    EXPECT_EQ(ZEPT_SemValue(sem), 0u);
    EXPECT_EQ(ZEPT_SemPost(sem), 0); // a free semaphore: nothing happens
    EXPECT_EQ(ZEPT_SemValue(sem), 0u);
}

TEST_F(Semaphores, ATimedWaitOnAFreeSemaphoreTakesItWithoutSleeping)
{
    // A free semaphore is taken at once: nonzero is returned and no Delay is made.
    EXPECT_NE(ZEPT_SemWaitTimeout(sem, 100), 0);
    EXPECT_EQ(ZEPT_SemValue(sem), 1u);
    EXPECT_TRUE(delays.empty());
    // Another thread's timed wait fails with 0, because the calling thread holds the semaphore.
    std::thread([&] { EXPECT_EQ(ZEPT_SemWaitTimeout(sem, 1), 0) << "the caller holds it"; }).join();
    ZEPT_SemPost(sem);
}

TEST_F(Semaphores, ATimedWaitOnAKeptSemaphoreSleepsOnceAndFails)
{
    Holder holder(sem);
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_SemWaitTimeout(sem, 100), 0);
    // A 100 ms timeout becomes a single Delay of 5 ticks (Delay counts 1/50 s ticks). A timeout is
    // not an error, so the error text stays empty.
    EXPECT_EQ(delays, std::vector<IPTR>{5});
    EXPECT_STREQ(ZEPT_GetError(), "");
}

// A timeout of 0 means waiting with no limit: the waiter stays blocked, so result is still -5,
// until the holder lets go; it then returns 1 without any Delay.
TEST_F(Semaphores, AWaitWithTimeoutZeroWaitsForTheHolder)
{
    Watchdog watchdog("timeout 0");
    std::atomic<int> result{-5};
    {
        Holder holder(sem);
        std::thread waiter([&] {
            result = ZEPT_SemWaitTimeout(sem, 0);
            // The waiter releases what it took, so the semaphore is free before the fixture
            // destroys it.
            ZEPT_SemPost(sem);
        });
        while (amiga_SemaphoreWaiters(&sem->sem) == 0) { // until the waiter is queued
            std::this_thread::yield();
        }
        EXPECT_EQ(result, -5);
        holder.let_go = true;
        waiter.join();
    }
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(delays.empty());
}

TEST_F(Semaphores, NullIsRefused)
{
    using Operation = int (*)(ZEPT_Semaphore *);
    // Every entry point rejects a null semaphore with -1 and the same message.
    const Operation operations[] = {
        ZEPT_SemTryWait,
        ZEPT_SemWait,
        ZEPT_SemPost,
        [](ZEPT_Semaphore *s) { return ZEPT_SemWaitTimeout(s, 0); },
        [](ZEPT_Semaphore *s) { return ZEPT_SemWaitTimeout(s, 10); },
    };
    for (Operation operation : operations) {
        ZEPT_ClearError();
        EXPECT_EQ(operation(nullptr), -1);
        EXPECT_STREQ(ZEPT_GetError(), "Passed a NULL semaphore");
    }
    ZEPT_ClearError();
    // The value of null is 0, and asking for it sets no error.
    EXPECT_EQ(ZEPT_SemValue(nullptr), 0u);
    EXPECT_STREQ(ZEPT_GetError(), "");
    ZEPT_DestroySemaphore(nullptr);
}

TEST_F(Semaphores, OutOfMemoryIsReported)
{
    // The first allocation fails, so creation returns null.
    ZEPT_FailAllocationAfter(0);
    EXPECT_EQ(ZEPT_CreateSemaphore(0), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "Out of memory");
    ZEPT_FailAllocationAfter(-1);
}

TEST_F(Semaphores, TheCountingKindKeepsPostsUntilTheyAreTaken)
{
    Watchdog watchdog("counting semaphore");
    ZEPT_Semaphore *counting = ZEPT_CreateCountingSemaphore();
    ASSERT_NE(counting, nullptr);
    EXPECT_EQ(ZEPT_SemAttempt(counting), 0);
    // 60 ms becomes one Delay of 3 ticks; no post arrives, so the wait fails with 0.
    EXPECT_EQ(ZEPT_SemWaitTimeout(counting, 60), 0);
    EXPECT_EQ(delays, std::vector<IPTR>{3});
    ZEPT_SemPost(counting);
    ZEPT_SemPost(counting);
    // Posts on the counting kind add up instead of nesting: two posts give 2, and the wait and the
    // try-wait below each take one.
    EXPECT_EQ(ZEPT_SemValue(counting), 2u);
    EXPECT_EQ(ZEPT_SemWait(counting), 0);
    EXPECT_EQ(ZEPT_SemTryWait(counting), 1);
    EXPECT_EQ(ZEPT_SemValue(counting), 0u);
    // A post made while a waiter is queued goes straight to it.
    std::thread waiter([&] { ZEPT_SemWait(counting); });
    // The check reads the waiter queue's head while holding the semaphore that guards the queue.
    auto queued = [counting] {
        ObtainSemaphore(&counting->sem);
        bool any = counting->first != nullptr;
        ReleaseSemaphore(&counting->sem);
        return any;
    };
    while (!queued()) {
        std::this_thread::yield();
    }
    ZEPT_SemPost(counting);
    waiter.join();
    // The post went straight to the queued waiter, so no unit was left behind.
    EXPECT_EQ(ZEPT_SemValue(counting), 0u);
    EXPECT_EQ(ZEPT_SemAttempt(nullptr), -1);
    ZEPT_DestroySemaphore(counting);
}

// A post that lands after a waiter found no unit, but before it has locked the queue, must
// not be lost: the waiter looks for a unit again once it holds the lock. Here the test holds
// the lock while the waiter queues for it, and posts (nesting on the lock) in that window.
TEST_F(Semaphores, APostBeforeTheWaiterLocksTheQueueIsNotLost)
{
    Watchdog watchdog("a post in the waiter's window", std::chrono::seconds(60));
    ZEPT_Semaphore *counting = ZEPT_CreateCountingSemaphore();
    ASSERT_NE(counting, nullptr);
    // Holding the queue lock makes the waiter block on it; the poll below waits until it is queued
    // there.
    ObtainSemaphore(&counting->sem);
    std::thread waiter([&] { ZEPT_SemWait(counting); });
    while (amiga_SemaphoreWaiters(&counting->sem) == 0) {
        std::this_thread::yield();
    }
    ZEPT_SemPost(counting);
    // The waiter has not reached the queue yet, so the post must have been kept as a unit rather
    // than handed over.
    EXPECT_EQ(counting->first, nullptr);
    // Once released, the waiter takes the lock, finds the unit and returns, which leaves the value
    // at 0.
    ReleaseSemaphore(&counting->sem);
    waiter.join();
    EXPECT_EQ(ZEPT_SemValue(counting), 0u);
    ZEPT_DestroySemaphore(counting);
}

} // namespace
