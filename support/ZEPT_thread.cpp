// The thread core: thread records, and waiting that holds each thread's end notice.
#include <cstdlib>
#include <new>

#include "ZEPT_thread_wait.h"
#include "core/ZEPT_error_c.h"
#include "core/ZEPT_memory_c.h"
#include "thread/ZEPT_thread_c.h"

namespace {

void free_thread(ZEPT_Thread *thread)
{
    thread->~ZEPT_Thread();
    std::free(thread);
}

} // namespace

extern "C" ZEPT_Thread *ZEPT_CreateThread(int (*fn)(void *), void *data)
{
    void *memory = ZEPT_malloc(sizeof(ZEPT_Thread));
    if (memory == nullptr) {
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
        return nullptr;
    }
    auto *thread = new (memory) ZEPT_Thread{};
    thread->args = ZEPT_ThreadArgs{fn, data, thread, FindTask(nullptr)};
    ZEPT_SYS_SetupThread();
    if (ZEPT_SYS_CreateThread(thread, &thread->args) < 0) {
        free_thread(thread);
        return nullptr;
    }
    thread->threadid =
        static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(&thread->handle->pr_Task));
    return thread;
}

// In the new thread. The end is marked last: from then on the record may be freed, and the
// system layer's end notice to `waiter` uses no record.
extern "C" void ZEPT_RunThread(void *data)
{
    auto *args = static_cast<ZEPT_ThreadArgs *>(data);
    ZEPT_Thread *thread = args->info;
    Task *waiter = args->waiter;
    thread->status = args->func(args->data);
    std::uintptr_t before = thread->state.exchange(thread_ended, std::memory_order_acq_rel);
    if (before == thread_given_up) {
        free_thread(thread);
    } else if (before != 0 && reinterpret_cast<Task *>(before) != waiter) {
        Signal(reinterpret_cast<Task *>(before), SIGBREAKF_CTRL_F);
    }
}

extern "C" uint32_t ZEPT_GetThreadID(ZEPT_Thread *thread)
{
    return thread != nullptr ? thread->threadid : 0;
}

// The end notice is one signal bit without identity: wake-ups for other threads, stale
// notices and breaks only lead to another look at this thread's own end mark. A task other
// than the creator registers itself, so that the thread core tells it too.
extern "C" void ZEPT_WaitThread(ZEPT_Thread *thread, int *status)
{
    if (thread == nullptr) {
        return;
    }
    Task *self = FindTask(nullptr);
    std::uintptr_t state = 0;
    if (self != thread->args.waiter) {
        thread->state.compare_exchange_strong(state, reinterpret_cast<std::uintptr_t>(self),
                                              std::memory_order_acq_rel);
    }
    while (thread->state.load(std::memory_order_acquire) != thread_ended) {
        ZEPT_SYS_WaitThread(thread);
    }
    if (status != nullptr) {
        *status = thread->status;
    }
    free_thread(thread);
}

extern "C" void ZEPT_KillThread(ZEPT_Thread *thread)
{
    if (thread == nullptr) {
        return;
    }
    if (thread->state.load(std::memory_order_acquire) != thread_ended) {
        ZEPT_SYS_KillThread(thread);
    }
    if (thread->state.exchange(thread_given_up, std::memory_order_acq_rel) == thread_ended) {
        free_thread(thread);
    }
}
