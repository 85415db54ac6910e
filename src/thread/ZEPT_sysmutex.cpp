// Recursive mutexes: one semaphore obtained per outermost lock, the owner's thread
// identifier and the depth of nested locks beside it.
#include <cstdlib>
#include <new>

#include "core/ZEPT_error_c.h"
#include "core/ZEPT_memory_c.h"
#include "thread/ZEPT_thread_c.h"

namespace {

int refuse_null()
{
    ZEPT_SetError("Passed a NULL mutex");
    return -1;
}

} // namespace

extern "C" ZEPT_Mutex *ZEPT_CreateMutex(void)
{
    void *memory = ZEPT_malloc(sizeof(ZEPT_Mutex));
    if (memory == nullptr) {
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
        return nullptr;
    }
    auto *mutex = new (memory) ZEPT_Mutex{};
    mutex->sem = ZEPT_CreateSemaphore(1);
    mutex->owner.store(0, std::memory_order_relaxed);
    mutex->recursive = 0;
    if (mutex->sem == nullptr) {
        std::free(mutex);
        return nullptr;
    }
    return mutex;
}

extern "C" void ZEPT_DestroyMutex(ZEPT_Mutex *mutex)
{
    if (mutex == nullptr) {
        return;
    }
    if (mutex->sem != nullptr) {
        ZEPT_DestroySemaphore(mutex->sem);
    }
    std::free(mutex);
}

// Only the owner ever writes its own identifier into `owner`, so comparing it with the
// caller's identifier is reliable without a lock.
extern "C" int ZEPT_mutexP(ZEPT_Mutex *mutex)
{
    if (mutex == nullptr) {
        return refuse_null();
    }
    uint32_t self = thread_id();
    if (mutex->owner.load(std::memory_order_relaxed) == self) {
        ++mutex->recursive;
    } else {
        ObtainSemaphore(&mutex->sem->sem); // a semaphore of the public kind: ZEPT_SemWait
        mutex->owner.store(self, std::memory_order_relaxed);
        mutex->recursive = 0;
    }
    return 0;
}

extern "C" int ZEPT_mutexV(ZEPT_Mutex *mutex)
{
    if (mutex == nullptr) {
        return refuse_null();
    }
    if (thread_id() != mutex->owner.load(std::memory_order_relaxed)) {
        ZEPT_SetError("mutex not owned by this thread");
        return -1;
    }
    if (mutex->recursive != 0) {
        --mutex->recursive;
    } else {
        mutex->owner.store(0, std::memory_order_relaxed); // cleared before the release
        ReleaseSemaphore(&mutex->sem->sem);               // ZEPT_SemPost
    }
    return 0;
}
