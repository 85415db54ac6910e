// Semaphores on the platform's signal semaphores: to wait is to obtain, to post is to
// release one level. Condition variables also get a counting kind, whose posts are kept.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ZEPT_timer.h"
#include "amiga/exec.h"
#include "core/ZEPT_error_c.h"
#include "core/ZEPT_memory_c.h"
#include "thread/ZEPT_thread_c.h"

// A task waiting for a unit of a counting semaphore; lives on its stack.
struct SemaphoreWaiter {
    SemaphoreWaiter *next;
    Task *task;
    std::atomic<bool> granted;
};

namespace {

// The signal that tells a waiting task that a unit was handed to it.
constexpr ULONG unit_signal = SIGF_SINGLE;

int refuse_null()
{
    ZEPT_SetError("Passed a NULL semaphore");
    return -1;
}

ZEPT_Semaphore *new_semaphore(bool counting)
{
    void *memory = ZEPT_malloc(sizeof(ZEPT_Semaphore));
    if (memory == nullptr) {
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
        return nullptr;
    }
    std::memset(memory, 0, sizeof(ZEPT_Semaphore));
    auto *sem = new (memory) ZEPT_Semaphore{};
    InitSemaphore(&sem->sem);
    sem->counting = counting;
    return sem;
}

// The platform's attempt for the public kind; for the counting kind, a unit if one is there.
bool attempt(ZEPT_Semaphore *sem)
{
    if (!sem->counting) {
        return AttemptSemaphore(&sem->sem) != 0;
    }
    int32_t units = sem->units.load(std::memory_order_relaxed);
    while (units > 0) {
        if (sem->units.compare_exchange_weak(units, units - 1, std::memory_order_acquire)) {
            return true;
        }
    }
    return false;
}

// Waits until a unit has been taken or handed over.
void counting_obtain(ZEPT_Semaphore *sem)
{
    if (attempt(sem)) {
        return;
    }
    ObtainSemaphore(&sem->sem);
    if (attempt(sem)) { // a post came before the queue was locked
        ReleaseSemaphore(&sem->sem);
        return;
    }
    SemaphoreWaiter self{nullptr, FindTask(nullptr), false};
    if (sem->last != nullptr) {
        sem->last->next = &self;
    } else {
        sem->first = &self;
    }
    sem->last = &self;
    ReleaseSemaphore(&sem->sem);
    // Stale signals of an earlier hand-over only lead to another look.
    while (!self.granted.load(std::memory_order_acquire)) {
        Wait(unit_signal);
    }
}

// Hands a unit to the first waiter, or keeps it.
void counting_release(ZEPT_Semaphore *sem)
{
    ObtainSemaphore(&sem->sem);
    SemaphoreWaiter *waiter = sem->first;
    if (waiter == nullptr) {
        sem->units.fetch_add(1, std::memory_order_release);
    } else {
        sem->first = waiter->next;
        if (sem->first == nullptr) {
            sem->last = nullptr;
        }
        Task *task = waiter->task;
        waiter->granted.store(true, std::memory_order_release); // the record may go now
        Signal(task, unit_signal);
    }
    ReleaseSemaphore(&sem->sem);
}

// What ZEPT_SemWait and ZEPT_SemPost do with a semaphore that is not null.
void semaphore_obtain(ZEPT_Semaphore *sem)
{
    if (sem->counting) {
        counting_obtain(sem);
    } else {
        ObtainSemaphore(&sem->sem);
    }
}

void semaphore_release(ZEPT_Semaphore *sem)
{
    if (sem->counting) {
        counting_release(sem);
    } else {
        ReleaseSemaphore(&sem->sem);
    }
}

} // namespace

extern "C" ZEPT_Semaphore *ZEPT_CreateSemaphore(uint32_t)
{
    return new_semaphore(false);
}

extern "C" ZEPT_Semaphore *ZEPT_CreateCountingSemaphore(void)
{
    return new_semaphore(true);
}

extern "C" void ZEPT_DestroySemaphore(ZEPT_Semaphore *sem)
{
    if (sem != nullptr) {
        sem->~ZEPT_Semaphore();
        std::free(sem);
    }
}

extern "C" int ZEPT_SemTryWait(ZEPT_Semaphore *sem)
{
    if (sem == nullptr) {
        return refuse_null();
    }
    semaphore_obtain(sem);
    return 1;
}

extern "C" int ZEPT_SemAttempt(ZEPT_Semaphore *sem)
{
    if (sem == nullptr) {
        return refuse_null();
    }
    return attempt(sem) ? TRUE : FALSE;
}

extern "C" int ZEPT_SemWaitTimeout(ZEPT_Semaphore *sem, uint32_t timeout)
{
    if (sem == nullptr) {
        return refuse_null();
    }
    if (timeout == 0) {
        return ZEPT_SemTryWait(sem);
    }
    if (attempt(sem)) {
        return TRUE;
    }
    ZEPT_Delay(timeout);
    return attempt(sem) ? TRUE : FALSE;
}

extern "C" int ZEPT_SemWait(ZEPT_Semaphore *sem)
{
    if (sem == nullptr) {
        return refuse_null();
    }
    semaphore_obtain(sem);
    return 0;
}

extern "C" uint32_t ZEPT_SemValue(ZEPT_Semaphore *sem)
{
    if (sem == nullptr) {
        return 0;
    }
    if (sem->counting) {
        return static_cast<uint32_t>(sem->units.load(std::memory_order_relaxed));
    }
    // A snapshot without a lock: an atomic read, since the holder may change it meanwhile.
    WORD nest = std::atomic_ref<WORD>(sem->sem.ss_NestCount).load(std::memory_order_relaxed);
    return static_cast<uint32_t>(static_cast<int32_t>(nest));
}

extern "C" int ZEPT_SemPost(ZEPT_Semaphore *sem)
{
    if (sem == nullptr) {
        return refuse_null();
    }
    semaphore_release(sem);
    return 0;
}
