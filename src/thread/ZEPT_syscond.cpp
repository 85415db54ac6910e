// Condition variables: a mutex over two counters, a semaphore on which waiters wait and one
// on which a signaller waits for the answer of the thread it woke. Both semaphores are of
// the counting kind, so that a wake-up posted before its waiter arrives is kept.
#include <cstdlib>
#include <new>

#include "core/ZEPT_error_c.h"
#include "core/ZEPT_memory_c.h"
#include "thread/ZEPT_thread_c.h"

namespace {

constexpr uint32_t no_limit = 0xFFFFFFFF;

int refuse_null()
{
    ZEPT_SetError("Passed a NULL condition variable");
    return -1;
}

// Posts the missing wake-ups, at most one per counted waiter not yet signalled (all of them
// or one), then waits for as many answers without holding `lock`. A waiter answers while it
// holds `lock` and leaves the condition variable alone once it has let `lock` go, so taking
// `lock` once more after the answers means that every waiter woken here is out: the caller
// may destroy the condition variable as soon as this returns.
int wake(ZEPT_Cond *cond, bool all)
{
    if (cond == nullptr) {
        return refuse_null();
    }
    ZEPT_mutexP(cond->lock);
    if (cond->waiting > cond->signals) {
        int32_t wakeups = all ? cond->waiting - cond->signals : 1;
        cond->signals += wakeups;
        for (int32_t i = 0; i < wakeups; ++i) {
            ZEPT_SemPost(cond->wait_sem);
        }
        ZEPT_mutexV(cond->lock);
        for (int32_t i = 0; i < wakeups; ++i) {
            ZEPT_SemWait(cond->wait_done);
        }
        ZEPT_mutexP(cond->lock);
        ZEPT_mutexV(cond->lock);
    } else {
        ZEPT_mutexV(cond->lock);
    }
    return 0;
}

} // namespace

extern "C" ZEPT_Cond *ZEPT_CreateCond(void)
{
    void *memory = ZEPT_malloc(sizeof(ZEPT_Cond));
    if (memory == nullptr) {
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
        return nullptr;
    }
    auto *cond = new (memory) ZEPT_Cond{};
    cond->lock = ZEPT_CreateMutex();
    cond->wait_sem = ZEPT_CreateCountingSemaphore();
    cond->wait_done = ZEPT_CreateCountingSemaphore();
    cond->waiting = 0;
    cond->signals = 0;
    if (cond->lock == nullptr || cond->wait_sem == nullptr || cond->wait_done == nullptr) {
        ZEPT_DestroyCond(cond);
        return nullptr;
    }
    return cond;
}

extern "C" void ZEPT_DestroyCond(ZEPT_Cond *cond)
{
    if (cond == nullptr) {
        return;
    }
    if (cond->wait_sem != nullptr) {
        ZEPT_DestroySemaphore(cond->wait_sem);
    }
    if (cond->wait_done != nullptr) {
        ZEPT_DestroySemaphore(cond->wait_done);
    }
    if (cond->lock != nullptr) {
        ZEPT_DestroyMutex(cond->lock);
    }
    std::free(cond);
}

extern "C" int ZEPT_CondSignal(ZEPT_Cond *cond)
{
    return wake(cond, false);
}

extern "C" int ZEPT_CondBroadcast(ZEPT_Cond *cond)
{
    return wake(cond, true);
}

extern "C" int ZEPT_CondWaitTimeout(ZEPT_Cond *cond, ZEPT_Mutex *mutex, uint32_t ms)
{
    if (cond == nullptr) {
        return refuse_null();
    }
    ZEPT_mutexP(cond->lock);
    ++cond->waiting;
    ZEPT_mutexV(cond->lock);

    ZEPT_mutexV(mutex);
    int retval =
        ms == no_limit ? ZEPT_SemWait(cond->wait_sem) : ZEPT_SemWaitTimeout(cond->wait_sem, ms);

    ZEPT_mutexP(cond->lock);
    if (cond->signals > 0) {
        // A wait whose time ran out eats a wake-up counted meanwhile, if one is still there;
        // when none is, another waiter took it and answers for it. Waiting for one here,
        // while holding `lock`, would block that waiter's answer for good.
        bool answer = ms == no_limit || retval != 0 || ZEPT_SemAttempt(cond->wait_sem) > 0;
        if (answer) {
            ZEPT_SemPost(cond->wait_done);
            --cond->signals;
        }
    }
    --cond->waiting;
    ZEPT_mutexV(cond->lock); // the last touch of the condition variable

    ZEPT_mutexP(mutex);
    return retval;
}

extern "C" int ZEPT_CondWait(ZEPT_Cond *cond, ZEPT_Mutex *mutex)
{
    return ZEPT_CondWaitTimeout(cond, mutex, no_limit);
}
