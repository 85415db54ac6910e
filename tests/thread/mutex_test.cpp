// Mutexes: recursive locks with an owner, on one semaphore obtained per outermost lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ZEPT.h"
#include "amiga/testing.h"
#include "core/ZEPT_memory_c.h"
#include "thread/ZEPT_thread_c.h"
#include "thread/watchdog.h"

namespace {

class Mutexes : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mutex = ZEPT_CreateMutex();
        ASSERT_NE(mutex, nullptr);
    }
    void TearDown() override
    {
        ZEPT_DestroyMutex(mutex);
    }
    ZEPT_Mutex *mutex = nullptr;
};

// Three locks leave recursive at 2, counting the levels beyond the first; a semaphore value of 1
// shows the semaphore was obtained only once.
TEST_F(Mutexes, NestedLocksObtainTheSemaphoreOnceAndHandOverAtTheEnd)
{
    Watchdog watchdog("nested locks");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ZEPT_mutexP(mutex), 0);
    }
    EXPECT_EQ(mutex->owner.load(), ZEPT_ThreadID());
    EXPECT_EQ(mutex->recursive, 2);
    EXPECT_EQ(ZEPT_SemValue(mutex->sem), 1u);
    std::atomic<bool> got_it{false};
    std::thread other([&] {
        ZEPT_mutexP(mutex);
        got_it = true;
        ZEPT_mutexV(mutex);
    });
    // The unlocks below start only after the other thread is blocked on the underlying semaphore.
    while (amiga_SemaphoreWaiters(&mutex->sem->sem) == 0) { // until the other thread waits
        std::this_thread::yield();
    }
    for (int i = 0; i < 3; ++i) {
        // Checked before each unlock: the other thread gets in only after the outermost one.
        EXPECT_FALSE(got_it);
        EXPECT_EQ(ZEPT_mutexV(mutex), 0);
    }
    other.join();
    EXPECT_TRUE(got_it);
    EXPECT_EQ(mutex->owner.load(), 0u);
    // The other thread has since unlocked, so the mutex has no owner and its semaphore is free.
    EXPECT_EQ(ZEPT_SemValue(mutex->sem), 0u);
    EXPECT_EQ(ZEPT_mutexV(mutex), -1); // a fourth unlock
    EXPECT_STREQ(ZEPT_GetError(), "mutex not owned by this thread");
}

TEST_F(Mutexes, OnlyTheOwnerUnlocks)
{
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_mutexV(mutex), -1); // never locked
    EXPECT_STREQ(ZEPT_GetError(), "mutex not owned by this thread");
    ZEPT_mutexP(mutex);
    ZEPT_mutexP(mutex);
    // A thread that does not own the mutex cannot unlock it, and its failed unlock leaves the
    // owner and the nesting count unchanged.
    std::thread([&] {
        EXPECT_EQ(ZEPT_mutexV(mutex), -1);
        EXPECT_STREQ(ZEPT_GetError(), "mutex not owned by this thread");
    }).join();
    EXPECT_EQ(mutex->owner.load(), ZEPT_ThreadID());
    EXPECT_EQ(mutex->recursive, 1);
    EXPECT_EQ(ZEPT_mutexV(mutex), 0);
    EXPECT_EQ(ZEPT_mutexV(mutex), 0);
}

TEST_F(Mutexes, NullIsRefusedAndIgnored)
{
    EXPECT_EQ(ZEPT_mutexP(nullptr), -1);
    EXPECT_STREQ(ZEPT_GetError(), "Passed a NULL mutex");
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_mutexV(nullptr), -1);
    EXPECT_STREQ(ZEPT_GetError(), "Passed a NULL mutex");
    // Destroying null is accepted, with no effect.
    ZEPT_DestroyMutex(nullptr);
}

TEST_F(Mutexes, OutOfMemoryForTheRecordOrTheSemaphore)
{
    // With 0, the first allocation fails; with 1, the second fails. Either way creation returns
    // null and reports out of memory.
    for (int successes : {0, 1}) {
        ZEPT_ClearError();
        ZEPT_FailAllocationAfter(successes);
        EXPECT_EQ(ZEPT_CreateMutex(), nullptr);
        EXPECT_STREQ(ZEPT_GetError(), "Out of memory");
    }
    // -1 is set after the loop so that the tests that follow can allocate again.
    ZEPT_FailAllocationAfter(-1);
}

} // namespace
