// exec.library: tasks, signals, signal semaphores and libraries, on POSIX threads.
#ifndef AMIGA_EXEC_H
#define AMIGA_EXEC_H

#include <pthread.h>

#include <atomic>
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

#include "amiga/types.h"

constexpr ULONG SIGF_SINGLE = 0x00000010; // used by the stand-in's semaphore hand-over
constexpr ULONG SIGBREAKF_CTRL_C = 0x00001000;
constexpr ULONG SIGBREAKF_CTRL_D = 0x00002000;
constexpr ULONG SIGBREAKF_CTRL_E = 0x00004000;
constexpr ULONG SIGBREAKF_CTRL_F = 0x00008000;

constexpr UBYTE NT_TASK = 1;
constexpr UBYTE NT_PROCESS = 13;

struct Node {
    UBYTE ln_Type;
    CONST_STRPTR ln_Name;
};

// A task record exists for every thread from its first FindTask(nullptr) to its end, at an
// address below 4 GiB on every host, so that the address serves as a 32-bit identifier.
struct Task {
    Node tc_Node;
    std::atomic<ULONG> tc_SigWait;  // signals the task sleeps for
    std::atomic<ULONG> tc_SigRecvd; // signals received and not yet taken; the task sleeps on it
    // stand-in
    std::atomic<int> tc_WakerCpu; // the processor of the last task that woke this one
};

namespace amiga {
// The calling thread's task, null until its first lookup: finding it is one thread-local load.
extern thread_local constinit Task *current_task;
// Gives the calling thread its task record on its first lookup.
Task *first_lookup();
} // namespace amiga

// The calling task for a null name; other names are not looked up by this stand-in.
inline Task *FindTask(CONST_STRPTR name)
{
    if (name != nullptr) {
        return nullptr;
    }
    Task *self = amiga::current_task;
    if (self == nullptr) [[unlikely]] {
        self = amiga::first_lookup();
    }
    return self;
}
// Sets signals in a task and wakes it if it waits for one of them.
void Signal(Task *task, ULONG signals);
// Blocks until a signal of the mask is set; returns and clears the received bits of the mask.
// An empty mask returns 0 at once.
ULONG Wait(ULONG mask);
// Sets the calling task's signals named in mask to newSignals; returns the old signals.
ULONG SetSignal(ULONG newSignals, ULONG mask);

struct SemaphoreRequest;

// A lock with a holder, a nesting count and a first-come queue of waiters. It must be
// filled with zeros and made ready by InitSemaphore before use. Taking a free semaphore,
// nesting and releasing without waiters are lock-free; waiting and hand-over use ss_Lock.
struct SignalSemaphore {
    std::atomic<WORD> ss_NestCount; // readable without the lock, as a snapshot
    std::atomic<Task *> ss_Owner;
    std::atomic<WORD> ss_QueueCount; // waiters minus one, as exec keeps it; changed under ss_Lock
    // stand-in
    std::atomic<LONG> ss_Overflow; // levels held beyond the 32767 that ss_NestCount can show
    SemaphoreRequest *ss_Head;
    SemaphoreRequest *ss_Tail;
    pthread_mutex_t ss_Lock;
};

namespace amiga {
// The paths of the semaphore calls below that nest, wait, hand over or take the lock.
void obtain_other(SignalSemaphore *semaphore, Task *self);
ULONG attempt_other(SignalSemaphore *semaphore, Task *self);
void release_other(SignalSemaphore *semaphore);
void pass_on_freed(SignalSemaphore *semaphore);

// Whether the calling thread is the process's only thread. Nobody else can touch a
// semaphore then, so the uncontended paths leave out the bus-locked instructions, as the
// C library's own mutexes do; once a second thread has started, it stays false.
inline bool lone_thread()
{
#if __has_include(<sys/single_threaded.h>)
    return __libc_single_threaded != 0;
#else
    return false;
#endif
}

// Takes a free semaphore with nobody queued for the caller: one compare-and-swap.
inline bool take_free_unqueued(SignalSemaphore *semaphore, Task *self)
{
    if (semaphore->ss_Owner.load(std::memory_order_relaxed) != nullptr ||
        semaphore->ss_QueueCount.load(std::memory_order_relaxed) >= 0) {
        return false;
    }
    Task *owner = nullptr;
    if (lone_thread()) {
        semaphore->ss_Owner.store(self, std::memory_order_relaxed);
    } else if (!semaphore->ss_Owner.compare_exchange_strong(owner, self, std::memory_order_acquire,
                                                            std::memory_order_relaxed)) {
        return false;
    }
    semaphore->ss_NestCount.store(1, std::memory_order_relaxed);
    return true;
}
} // namespace amiga

void InitSemaphore(SignalSemaphore *semaphore);

// Holds the semaphore one level deeper, waiting while another task holds it.
inline void ObtainSemaphore(SignalSemaphore *semaphore)
{
    Task *self = FindTask(nullptr);
    if (!amiga::take_free_unqueued(semaphore, self)) {
        amiga::obtain_other(semaphore, self);
    }
}

// As ObtainSemaphore without waiting: TRUE when the caller now holds it, FALSE otherwise.
inline ULONG AttemptSemaphore(SignalSemaphore *semaphore)
{
    Task *self = FindTask(nullptr);
    return amiga::take_free_unqueued(semaphore, self) ? TRUE
                                                      : amiga::attempt_other(semaphore, self);
}

// Releases one level of the holder's nesting, whichever task calls it; at 0 the semaphore
// passes to the first waiter or becomes free. A release of a free semaphore does nothing.
inline void ReleaseSemaphore(SignalSemaphore *semaphore)
{
    // The last level with nobody queued: one compare-and-swap frees it.
    if (semaphore->ss_Overflow.load(std::memory_order_relaxed) == 0 &&
        semaphore->ss_QueueCount.load(std::memory_order_relaxed) < 0 &&
        semaphore->ss_NestCount.load(std::memory_order_relaxed) == 1) {
        if (amiga::lone_thread()) {
            semaphore->ss_NestCount.store(0, std::memory_order_relaxed);
            semaphore->ss_Owner.store(nullptr, std::memory_order_relaxed);
            return;
        }
        WORD last = 1;
        if (semaphore->ss_NestCount.compare_exchange_strong(last, 0, std::memory_order_seq_cst,
                                                            std::memory_order_relaxed)) {
            semaphore->ss_Owner.store(nullptr, std::memory_order_release);
            if (semaphore->ss_QueueCount.load(std::memory_order_seq_cst) >= 0) {
                amiga::pass_on_freed(semaphore); // a waiter came meanwhile
            }
            return;
        }
    }
    amiga::release_other(semaphore);
}

struct Library {
    Node lib_Node;
    UWORD lib_Version;
};

// graphics.library and intuition.library, version 40; null for other names or versions.
Library *OpenLibrary(CONST_STRPTR name, ULONG version);
void CloseLibrary(Library *library);

#endif
