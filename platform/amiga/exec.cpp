#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "amiga/standin.h"
#include "amiga/testing.h"

namespace {

// Task records come from memory below 4 GiB, so that their addresses fit the 32-bit
// identifiers of the target on a 64-bit host too. Records are recycled, never unmapped:
// a late Signal to an ended task touches a valid record.
constexpr std::size_t chunk_size = 64 * 1024;

std::mutex pool_lock;
unsigned char *chunk = nullptr;
std::size_t chunk_left = 0;
Process *free_records = nullptr;

void *map_low_chunk()
{
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#if defined(MAP_32BIT)
    if (sizeof(void *) > 4) {
        flags |= MAP_32BIT;
    }
#endif
    void *memory = mmap(nullptr, chunk_size, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (memory == MAP_FAILED || reinterpret_cast<std::uintptr_t>(memory) + chunk_size - 1 >
                                    std::uintptr_t{0xFFFFFFFF}) {
        return nullptr;
    }
    return memory;
}

Process *take_record()
{
    std::lock_guard guard(pool_lock);
    if (free_records != nullptr) {
        Process *record = free_records;
        free_records = record->pr_PoolNext;
        return record;
    }
    if (chunk_left < sizeof(Process)) {
        chunk = static_cast<unsigned char *>(map_low_chunk());
        if (chunk == nullptr) {
            return nullptr;
        }
        chunk_left = chunk_size;
    }
    auto *record = reinterpret_cast<Process *>(chunk);
    std::size_t step = (sizeof(Process) + alignof(Process) - 1) / alignof(Process) * alignof(Process);
    chunk += step;
    chunk_left -= step < chunk_left ? step : chunk_left;
    pthread_mutex_init(&record->pr_Task.tc_Lock, nullptr);
    pthread_cond_init(&record->pr_Task.tc_Wake, nullptr);
    return record;
}

void give_back(Process *record)
{
    pthread_mutex_lock(&record->pr_Task.tc_Lock);
    record->pr_Task.tc_Node = Node{0, nullptr};
    pthread_mutex_unlock(&record->pr_Task.tc_Lock);
    std::lock_guard guard(pool_lock);
    std::free(record->pr_Arguments);
    std::free(record->pr_Name);
    record->pr_Arguments = nullptr;
    record->pr_Name = nullptr;
    record->pr_PoolNext = free_records;
    free_records = record;
}

// The calling thread's record; given back when the thread ends.
struct CurrentTask {
    Process *record = nullptr;
    ~CurrentTask()
    {
        if (record != nullptr) {
            give_back(record);
        }
    }
};
thread_local CurrentTask current;

std::atomic<AmigaCallHook> call_hook{nullptr};

} // namespace

namespace amiga {

void report(const char *call, IPTR argument)
{
    if (AmigaCallHook hook = call_hook.load(); hook != nullptr) {
        hook(call, argument);
    }
}

Process *new_process_record()
{
    Process *record = take_record();
    if (record == nullptr) {
        return nullptr;
    }
    pthread_mutex_lock(&record->pr_Task.tc_Lock);
    record->pr_Task.tc_Node = Node{NT_TASK, nullptr};
    record->pr_Task.tc_SigWait = 0;
    record->pr_Task.tc_SigRecvd = 0;
    pthread_mutex_unlock(&record->pr_Task.tc_Lock);
    record->pr_CIS = 0;
    record->pr_COS = 0;
    record->pr_StackSize = 0;
    record->pr_CloseInput = FALSE;
    record->pr_CloseOutput = FALSE;
    return record;
}

void recycle(Process *process)
{
    give_back(process);
}

void adopt(Process *process)
{
    current.record = process;
}

} // namespace amiga

void amiga_SetCallHook(AmigaCallHook hook)
{
    call_hook.store(hook);
}

Task *FindTask(CONST_STRPTR name)
{
    if (name != nullptr) {
        return nullptr;
    }
    if (current.record == nullptr) {
        current.record = amiga::new_process_record();
        if (current.record == nullptr) {
            std::abort(); // no memory below 4 GiB: no task can exist
        }
    }
    return &current.record->pr_Task;
}

void Signal(Task *task, ULONG signals)
{
    pthread_mutex_lock(&task->tc_Lock);
    task->tc_SigRecvd |= signals;
    if ((task->tc_SigRecvd & task->tc_SigWait) != 0) {
        pthread_cond_signal(&task->tc_Wake);
    }
    pthread_mutex_unlock(&task->tc_Lock);
}

ULONG Wait(ULONG mask)
{
    if (mask == 0) {
        return 0;
    }
    Task *self = FindTask(nullptr);
    pthread_mutex_lock(&self->tc_Lock);
    self->tc_SigWait = mask;
    while ((self->tc_SigRecvd & mask) == 0) {
        pthread_cond_wait(&self->tc_Wake, &self->tc_Lock);
    }
    ULONG received = self->tc_SigRecvd & mask;
    self->tc_SigRecvd &= ~received;
    self->tc_SigWait = 0;
    pthread_mutex_unlock(&self->tc_Lock);
    return received;
}

ULONG SetSignal(ULONG newSignals, ULONG mask)
{
    Task *self = FindTask(nullptr);
    pthread_mutex_lock(&self->tc_Lock);
    ULONG old = self->tc_SigRecvd;
    self->tc_SigRecvd = (old & ~mask) | (newSignals & mask);
    pthread_mutex_unlock(&self->tc_Lock);
    return old;
}

// A waiter in a semaphore's queue; lives on the waiting task's stack.
struct SemaphoreRequest {
    SemaphoreRequest *next;
    Task *task;
    bool granted;
};

namespace {

// One level deeper for the holder; levels past 32767 are kept in ss_Overflow so that
// every obtain is matched by its release.
void nest_deeper(SignalSemaphore *semaphore)
{
    WORD nest = semaphore->ss_NestCount.load(std::memory_order_relaxed);
    if (nest == 32767) {
        ++semaphore->ss_Overflow;
    } else {
        semaphore->ss_NestCount.store(static_cast<WORD>(nest + 1), std::memory_order_relaxed);
    }
}

// Takes the semaphore for the caller when it is free or already the caller's.
bool try_take(SignalSemaphore *semaphore, Task *self)
{
    Task *owner = semaphore->ss_Owner.load(std::memory_order_relaxed);
    if (owner == nullptr) {
        semaphore->ss_Owner.store(self, std::memory_order_relaxed);
        semaphore->ss_NestCount.store(1, std::memory_order_relaxed);
        return true;
    }
    if (owner == self) {
        nest_deeper(semaphore);
        return true;
    }
    return false;
}

} // namespace

void InitSemaphore(SignalSemaphore *semaphore)
{
    semaphore->ss_NestCount.store(0);
    semaphore->ss_Owner.store(nullptr);
    semaphore->ss_QueueCount = -1; // as exec keeps it: waiters minus one
    semaphore->ss_Overflow = 0;
    semaphore->ss_Head = nullptr;
    semaphore->ss_Tail = nullptr;
    pthread_mutex_init(&semaphore->ss_Lock, nullptr);
    pthread_cond_init(&semaphore->ss_Granted, nullptr);
}

void ObtainSemaphore(SignalSemaphore *semaphore)
{
    Task *self = FindTask(nullptr);
    pthread_mutex_lock(&semaphore->ss_Lock);
    if (!try_take(semaphore, self)) {
        SemaphoreRequest request{nullptr, self, false};
        if (semaphore->ss_Tail != nullptr) {
            semaphore->ss_Tail->next = &request;
        } else {
            semaphore->ss_Head = &request;
        }
        semaphore->ss_Tail = &request;
        ++semaphore->ss_QueueCount;
        while (!request.granted) {
            pthread_cond_wait(&semaphore->ss_Granted, &semaphore->ss_Lock);
        }
    }
    pthread_mutex_unlock(&semaphore->ss_Lock);
}

ULONG AttemptSemaphore(SignalSemaphore *semaphore)
{
    Task *self = FindTask(nullptr);
    pthread_mutex_lock(&semaphore->ss_Lock);
    bool taken = try_take(semaphore, self);
    pthread_mutex_unlock(&semaphore->ss_Lock);
    return taken ? TRUE : FALSE;
}

void ReleaseSemaphore(SignalSemaphore *semaphore)
{
    pthread_mutex_lock(&semaphore->ss_Lock);
    WORD nest = semaphore->ss_NestCount.load(std::memory_order_relaxed);
    if (semaphore->ss_Overflow > 0) {
        --semaphore->ss_Overflow;
    } else if (nest > 1) {
        semaphore->ss_NestCount.store(static_cast<WORD>(nest - 1), std::memory_order_relaxed);
    } else if (nest == 1) {
        SemaphoreRequest *next = semaphore->ss_Head;
        if (next == nullptr) {
            semaphore->ss_Owner.store(nullptr, std::memory_order_relaxed);
            semaphore->ss_NestCount.store(0, std::memory_order_relaxed);
        } else {
            semaphore->ss_Head = next->next;
            if (semaphore->ss_Head == nullptr) {
                semaphore->ss_Tail = nullptr;
            }
            --semaphore->ss_QueueCount;
            semaphore->ss_Owner.store(next->task, std::memory_order_relaxed);
            next->granted = true;
            pthread_cond_broadcast(&semaphore->ss_Granted);
        }
    }
    pthread_mutex_unlock(&semaphore->ss_Lock);
}

namespace {

Library graphics_library{{0, "graphics.library"}, 40};
Library intuition_library{{0, "intuition.library"}, 40};
std::atomic<bool> graphics_available{true};

} // namespace

void amiga_SetGraphicsAvailable(bool available)
{
    graphics_available.store(available);
}

Library *OpenLibrary(CONST_STRPTR name, ULONG version)
{
    amiga::report("OpenLibrary", version);
    Library *library = nullptr;
    if (name != nullptr && std::strcmp(name, "graphics.library") == 0 && graphics_available.load()) {
        library = &graphics_library;
    } else if (name != nullptr && std::strcmp(name, "intuition.library") == 0) {
        library = &intuition_library;
    }
    return library != nullptr && version <= library->lib_Version ? library : nullptr;
}

void CloseLibrary(Library *)
{
}
