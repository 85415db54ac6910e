#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "amiga/standin.h"
#include "amiga/testing.h"

// Exec's one lock: every task's signals and state and every semaphore change under it, as
// exec keeps them under Forbid. A task sleeps on its own condition variable, in state
// TS_WAIT, until a signal or a semaphore hand-over makes it TS_READY.
namespace {

std::mutex exec_lock;
unsigned long sleeps = 0; // under exec_lock
unsigned long wakes = 0;  // under exec_lock

using Guard = std::unique_lock<std::mutex>;

// Sleeps until another task wakes the caller; the caller holds exec_lock.
void sleep(Task *self, Guard &guard)
{
    self->tc_State = TS_WAIT;
    ++sleeps;
    self->tc_Wake.wait(guard, [self] { return self->tc_State != TS_WAIT; });
    self->tc_State = TS_RUN;
}

// Wakes a sleeping task: marks it under exec_lock, then, with the lock given up so that the
// task need not wait for it, rouses it. Task records are never unmapped.
void wake(Task *task, Guard &guard)
{
    task->tc_State = TS_READY;
    ++wakes;
    guard.unlock();
    task->tc_Wake.notify_one();
}

} // namespace

// Task records come from memory below 4 GiB, so that their addresses fit the 32-bit
// identifiers of the target on a 64-bit host too. Records are recycled, never unmapped:
// a late Signal to an ended task touches a valid record.
namespace {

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
    if (memory == MAP_FAILED ||
        reinterpret_cast<std::uintptr_t>(memory) + chunk_size - 1 > std::uintptr_t{0xFFFFFFFF}) {
        return nullptr;
    }
#if defined(__SANITIZE_ADDRESS__)
    // The records hold the copies of a process's name and arguments: the leak checker must
    // see them as reachable while a process is still ending when the program exits.
    __lsan_register_root_region(memory, chunk_size);
#endif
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
    std::size_t step =
        (sizeof(Process) + alignof(Process) - 1) / alignof(Process) * alignof(Process);
    if (chunk_left < step) {
        chunk = static_cast<unsigned char *>(map_low_chunk());
        if (chunk == nullptr) {
            return nullptr;
        }
        chunk_left = chunk_size;
    }
    auto *record = new (chunk) Process{};
    chunk += step;
    chunk_left -= step;
    return record;
}

void give_back(Process *record)
{
    record->pr_Task.tc_Node = Node{0, nullptr};
    std::lock_guard guard(pool_lock);
    std::free(record->pr_Arguments);
    std::free(record->pr_NameCopy);
    record->pr_Arguments = nullptr;
    record->pr_NameCopy = nullptr;
    record->pr_PoolNext = free_records;
    free_records = record;
}

// The calling thread's task, null until its first lookup.
thread_local constinit Task *current_task = nullptr;

// Gives the calling thread's record back when the thread ends.
struct RecordReturn {
    Process *record = nullptr;
    ~RecordReturn()
    {
        if (record != nullptr) {
            current_task = nullptr;
            give_back(record);
        }
    }
};
thread_local RecordReturn record_return;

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
    record->pr_Task.tc_Node = Node{NT_TASK, nullptr};
    {
        std::lock_guard guard(exec_lock); // a late Signal to the record's last task may come
        record->pr_Task.tc_State = TS_RUN;
        record->pr_Task.tc_SigWait = 0;
        record->pr_Task.tc_SigRecvd = 0;
    }
    record->pr_CIS = 0;
    record->pr_COS = 0;
    record->pr_StackSize = 0;
    record->pr_Flags = 0;
    return record;
}

void recycle(Process *process)
{
    give_back(process);
}

void adopt(Process *process)
{
    record_return.record = process;
    current_task = &process->pr_Task;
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
    if (current_task == nullptr) {
        Process *record = amiga::new_process_record();
        if (record == nullptr) {
            std::abort(); // no memory below 4 GiB: no task can exist
        }
        amiga::adopt(record);
    }
    return current_task;
}

void Signal(Task *task, ULONG signals)
{
    Guard guard(exec_lock);
    task->tc_SigRecvd |= signals;
    if (task->tc_State == TS_WAIT && (task->tc_SigWait & signals) != 0) {
        wake(task, guard);
    }
}

ULONG Wait(ULONG mask)
{
    if (mask == 0) {
        return 0;
    }
    Task *self = FindTask(nullptr);
    Guard guard(exec_lock);
    self->tc_SigWait = mask;
    while ((self->tc_SigRecvd & mask) == 0) {
        sleep(self, guard);
    }
    self->tc_SigWait = 0;
    ULONG received = self->tc_SigRecvd & mask;
    self->tc_SigRecvd &= ~mask;
    return received;
}

ULONG SetSignal(ULONG newSignals, ULONG mask)
{
    Task *self = FindTask(nullptr);
    std::lock_guard guard(exec_lock);
    ULONG old = self->tc_SigRecvd;
    self->tc_SigRecvd = (old & ~mask) | (newSignals & mask);
    return old;
}

// A task queued for a semaphore; lives on its stack until the semaphore passes to it.
struct amiga::SemaphoreWaiter {
    SemaphoreWaiter *next;
    Task *task;
    bool granted; // the semaphore passed to the task (which may have lost it again since)
};

namespace {

constexpr WORD nest_limit = 32767;

// ss_NestCount is written under the lock but may be read without it.
void set_nest(SignalSemaphore *semaphore, WORD nest)
{
    std::atomic_ref<WORD>(semaphore->ss_NestCount).store(nest, std::memory_order_relaxed);
}

// Under exec_lock: takes a free semaphore or nests one level deeper in the caller's own.
bool take(SignalSemaphore *semaphore, Task *self)
{
    if (semaphore->ss_Owner == nullptr) {
        semaphore->ss_Owner = self;
        set_nest(semaphore, 1);
        return true;
    }
    if (semaphore->ss_Owner != self) {
        return false;
    }
    if (semaphore->ss_NestCount == nest_limit) {
        ++semaphore->ss_Overflow;
    } else {
        set_nest(semaphore, static_cast<WORD>(semaphore->ss_NestCount + 1));
    }
    return true;
}

} // namespace

void InitSemaphore(SignalSemaphore *semaphore)
{
    std::lock_guard guard(exec_lock);
    set_nest(semaphore, 0);
    semaphore->ss_Owner = nullptr;
    semaphore->ss_QueueCount = -1;
    semaphore->ss_Overflow = 0;
    semaphore->ss_First = nullptr;
    semaphore->ss_Last = nullptr;
}

void ObtainSemaphore(SignalSemaphore *semaphore)
{
    Task *self = FindTask(nullptr);
    Guard guard(exec_lock);
    if (take(semaphore, self)) {
        return;
    }
    amiga::SemaphoreWaiter waiter{nullptr, self, false};
    if (semaphore->ss_Last != nullptr) {
        semaphore->ss_Last->next = &waiter;
    } else {
        semaphore->ss_First = &waiter;
    }
    semaphore->ss_Last = &waiter;
    ++semaphore->ss_QueueCount;
    while (!waiter.granted) {
        sleep(self, guard);
    }
}

ULONG AttemptSemaphore(SignalSemaphore *semaphore)
{
    Task *self = FindTask(nullptr);
    std::lock_guard guard(exec_lock);
    return take(semaphore, self) ? TRUE : FALSE;
}

void ReleaseSemaphore(SignalSemaphore *semaphore)
{
    Guard guard(exec_lock);
    if (semaphore->ss_Overflow > 0) {
        --semaphore->ss_Overflow;
        return;
    }
    if (semaphore->ss_NestCount == 0) {
        return; // free: nothing to release
    }
    set_nest(semaphore, static_cast<WORD>(semaphore->ss_NestCount - 1));
    if (semaphore->ss_NestCount > 0) {
        return;
    }
    amiga::SemaphoreWaiter *first = semaphore->ss_First;
    if (first == nullptr) {
        semaphore->ss_Owner = nullptr;
        return;
    }
    semaphore->ss_First = first->next;
    if (semaphore->ss_First == nullptr) {
        semaphore->ss_Last = nullptr;
    }
    --semaphore->ss_QueueCount;
    semaphore->ss_Owner = first->task;
    set_nest(semaphore, 1);
    first->granted = true;
    wake(first->task, guard);
}

int amiga_SemaphoreWaiters(SignalSemaphore *semaphore)
{
    std::lock_guard guard(exec_lock);
    return semaphore->ss_QueueCount + 1;
}

ULONG amiga_SignalsSleptFor(Task *task)
{
    std::lock_guard guard(exec_lock);
    return task->tc_State == TS_WAIT ? task->tc_SigWait : 0;
}

AmigaSleepCount amiga_SleepCount(void)
{
    std::lock_guard guard(exec_lock);
    return AmigaSleepCount{sleeps, wakes};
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
    if (name != nullptr && std::strcmp(name, "graphics.library") == 0 &&
        graphics_available.load()) {
        library = &graphics_library;
    } else if (name != nullptr && std::strcmp(name, "intuition.library") == 0) {
        library = &intuition_library;
    }
    return library != nullptr && version <= library->lib_Version ? library : nullptr;
}

void CloseLibrary(Library *) {}
