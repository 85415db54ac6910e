// The thread core: thread records, and waiting that holds each thread's end notice.
#include <cstdlib>
#include <new>
#include <thread>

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
    if (fn == nullptr) {
        ZEPT_SetError("Passed a NULL thread function");
        return nullptr;
    }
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

// In the new thread. The end is marked before the end notices go out, so that a task woken
// by one finds the mark.
extern "C" void ZEPT_RunThread(void *data)
{
    auto *args = static_cast<ZEPT_ThreadArgs *>(data);
    ZEPT_Thread *thread = args->info;
    Task *waiter = args->waiter;
    thread->status = args->func(args->data);
    std::uintptr_t before = thread->state.exchange(thread_ended, std::memory_order_acq_rel);
    if (before != 0 && reinterpret_cast<Task *>(before) != waiter) {
        Signal(reinterpret_cast<Task *>(before), SIGBREAKF_CTRL_F);
    }
}

// In the new thread, after the system layer's end notice to `waiter`.
extern "C" void ZEPT_LeaveThread(void *data)
{
    ZEPT_Thread *thread = static_cast<ZEPT_ThreadArgs *>(data)->info;
    if (thread->one_side_gone.exchange(true, std::memory_order_acq_rel)) {
        free_thread(thread); // given up
    }
}

extern "C" uint32_t ZEPT_GetThreadID(ZEPT_Thread *thread)
{
    return thread != nullptr ? thread->threadid : 0;
}

// The end notice is one signal bit without identity: wake-ups for other threads, stale
// notices and breaks only lead to another look at this thread's own end mark. A task other
// than the creator registers itself, so that the thread core tells it too.
//
// The mark comes just before the notices, so a wait may see it while a notice is still on
// its way. Once the thread has left, every notice about its end has arrived; the one still
// pending (unless the wait took it) is cleared then, so that none of ours stays behind for a
// task that waits for that signal itself. Clearing before the wait instead would lose a
// notice sent between the look at the mark and the clearing, and the wake-up with it.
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
    while (!thread->one_side_gone.load(std::memory_order_acquire)) {
        std::this_thread::yield(); // a few steps away: the notices and the return
    }
    SetSignal(0, SIGBREAKF_CTRL_F);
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
    if (thread->one_side_gone.exchange(true, std::memory_order_acq_rel)) {
        free_thread(thread);
    }
}
