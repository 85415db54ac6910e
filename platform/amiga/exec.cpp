#include <linux/futex.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <chrono>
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
    if (chunk_left < sizeof(Process)) {
        chunk = static_cast<unsigned char *>(map_low_chunk());
        if (chunk == nullptr) {
            return nullptr;
        }
        chunk_left = chunk_size;
    }
    auto *record = reinterpret_cast<Process *>(chunk);
    std::size_t step =
        (sizeof(Process) + alignof(Process) - 1) / alignof(Process) * alignof(Process);
    chunk += step;
    chunk_left -= step < chunk_left ? step : chunk_left;
    return record;
}

void give_back(Process *record)
{
    record->pr_Task.tc_Node = Node{0, nullptr};
    std::lock_guard guard(pool_lock);
    std::free(record->pr_Arguments);
    std::free(record->pr_Name);
    record->pr_Arguments = nullptr;
    record->pr_Name = nullptr;
    record->pr_PoolNext = free_records;
    free_records = record;
}

// Gives the calling thread's record back when the thread ends.
struct RecordReturn {
    Process *record = nullptr;
    ~RecordReturn()
    {
        if (record != nullptr) {
            amiga::current_task = nullptr;
            give_back(record);
        }
    }
};
thread_local RecordReturn record_return;

void make_current(Process *record)
{
    amiga::current_task = &record->pr_Task;
    record_return.record = record;
}

std::atomic<AmigaCallHook> call_hook{nullptr};

} // namespace

namespace amiga {

thread_local constinit Task *current_task = nullptr;

Task *first_lookup()
{
    Process *record = new_process_record();
    if (record == nullptr) {
        std::abort(); // no memory below 4 GiB: no task can exist
    }
    make_current(record);
    return current_task;
}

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
    record->pr_Task.tc_SigWait.store(0, std::memory_order_relaxed);
    record->pr_Task.tc_SigRecvd.store(0, std::memory_order_relaxed);
    record->pr_Task.tc_WakerCpu.store(-1, std::memory_order_relaxed);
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
    make_current(process);
}

} // namespace amiga

void amiga_SetCallHook(AmigaCallHook hook)
{
    call_hook.store(hook);
}

namespace {

// A task sleeps on its own signal word: the kernel lets it sleep only while the word still
// holds what the task last saw, and a signaller wakes it after changing the word.
static_assert(sizeof(std::atomic<ULONG>) == sizeof(uint32_t));

void sleep_while_unchanged(std::atomic<ULONG> &word, ULONG seen)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr,
            nullptr, 0);
}

void wake_sleeper(std::atomic<ULONG> &word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
            0);
}

// Before a task sleeps it watches for a moment whether what it waits for comes: a hand-over
// between two threads running on two processors then costs no sleep and no wake-up. Each
// thread keeps its own budget of rounds. It grows while a signal that a watch missed came
// from another processor soon after the task fell asleep, so that a longer watch would have
// caught it, and shrinks otherwise: when the signaller ran on the task's own processor (or
// came while the task gave that processor up), or only much later, watching was wasted.
constexpr int spin_rounds_least = 16;
constexpr int spin_rounds_most = 1024;
constexpr auto soon = std::chrono::microseconds(50);
thread_local constinit int spin_rounds = spin_rounds_most;

// Whether the task's last sleep ended by a signal from its own processor. The two threads
// of a hand-over then take turns on one processor, and rather than sleep at once, a task
// gives the processor up a few times to the thread it waits for.
thread_local constinit bool woken_from_own_processor = false;
constexpr int yields_most = 4;

template <class Ready>
bool spin_until(Ready ready)
{
    for (int round = 0; round < spin_rounds; ++round) {
        if (ready()) {
            return true;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    return false;
}

template <class Ready>
bool yield_until(Ready ready)
{
    for (int yields = 0; woken_from_own_processor && yields < yields_most; ++yields) {
        sched_yield();
        if (ready()) {
            return true;
        }
    }
    return false;
}

void adapt_spin_rounds(bool worth_watching)
{
    if (worth_watching) {
        spin_rounds = spin_rounds < spin_rounds_most / 2 ? spin_rounds * 2 : spin_rounds_most;
    } else {
        spin_rounds = spin_rounds > 2 * spin_rounds_least ? spin_rounds / 2 : spin_rounds_least;
    }
}

} // namespace

// A task about to sleep publishes its mask in tc_SigWait and then looks at tc_SigRecvd; a
// signaller sets tc_SigRecvd and then looks at tc_SigWait. One of them sees the other, so
// either the task finds the signal or the signaller wakes it.
void Signal(Task *task, ULONG signals)
{
    task->tc_SigRecvd.fetch_or(signals, std::memory_order_seq_cst);
    if ((task->tc_SigWait.load(std::memory_order_seq_cst) & signals) != 0) {
        task->tc_WakerCpu.store(sched_getcpu(), std::memory_order_relaxed);
        wake_sleeper(task->tc_SigRecvd);
    }
}

ULONG Wait(ULONG mask)
{
    if (mask == 0) {
        return 0;
    }
    Task *self = FindTask(nullptr);
    auto arrived = [&] { return (self->tc_SigRecvd.load(std::memory_order_acquire) & mask) != 0; };
    bool worth_watching = spin_until(arrived);
    if (!worth_watching && !yield_until(arrived)) {
        const auto sleep_start = std::chrono::steady_clock::now();
        const int cpu = sched_getcpu();
        self->tc_SigWait.store(mask, std::memory_order_seq_cst);
        for (;;) {
            ULONG seen = self->tc_SigRecvd.load(std::memory_order_seq_cst);
            if ((seen & mask) != 0) {
                break;
            }
            sleep_while_unchanged(self->tc_SigRecvd, seen);
        }
        self->tc_SigWait.store(0, std::memory_order_relaxed);
        woken_from_own_processor = self->tc_WakerCpu.load(std::memory_order_relaxed) == cpu;
        worth_watching =
            !woken_from_own_processor && std::chrono::steady_clock::now() - sleep_start < soon;
    }
    adapt_spin_rounds(worth_watching);
    return self->tc_SigRecvd.fetch_and(~mask, std::memory_order_acquire) & mask;
}

ULONG SetSignal(ULONG newSignals, ULONG mask)
{
    Task *self = FindTask(nullptr);
    ULONG old = self->tc_SigRecvd.load(std::memory_order_relaxed);
    while (!self->tc_SigRecvd.compare_exchange_weak(old, (old & ~mask) | (newSignals & mask),
                                                    std::memory_order_acq_rel)) {
    }
    return old;
}

// A waiter in a semaphore's queue; lives on the waiting task's stack.
struct SemaphoreRequest {
    SemaphoreRequest *next;
    Task *task;
    std::atomic<bool> granted;
};

// How the semaphore stays consistent without a lock on its fast paths:
// - ss_Owner goes from null to a task only by compare-and-swap, so one task wins a free
//   semaphore; ss_NestCount is then set to 1 by the winner (or by the granting releaser).
// - ss_NestCount changes by compare-and-swap, because a release by another task may count
//   against the holder's nesting at any moment. The last level is claimed by swapping
//   1 for 0; whoever claims it frees the semaphore or hands it to the first waiter.
// - A waiter counts itself in ss_QueueCount and then looks at ss_NestCount; a releaser
//   swaps ss_NestCount to 0 and then looks at ss_QueueCount. One of them sees the other:
//   the releaser wakes the waiter, or the waiter, seeing a semaphore on its way to free,
//   tries again instead of sleeping. So a waiter is never left asleep on a free semaphore,
//   and the uncontended release needs no second read-modify-write. Only these four
//   accesses need sequential consistency; taking ss_Owner acquires what the release of
//   the last holder, which clears it, published.
// The uncontended calls are inline in exec.h; what they cannot finish comes here.
namespace {

constexpr WORD nest_limit = 32767;

// One level deeper for the holder; false when a release is taking its last level right now.
bool nest_deeper(SignalSemaphore *semaphore)
{
    WORD nest = semaphore->ss_NestCount.load(std::memory_order_relaxed);
    while (nest != 0) {
        if (nest == nest_limit) {
            semaphore->ss_Overflow.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        if (semaphore->ss_NestCount.compare_exchange_weak(nest, static_cast<WORD>(nest + 1),
                                                          std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

// Takes a free semaphore for the caller.
bool take_free(SignalSemaphore *semaphore, Task *self)
{
    Task *expected = nullptr;
    if (semaphore->ss_Owner.compare_exchange_strong(expected, self, std::memory_order_acquire,
                                                    std::memory_order_relaxed)) {
        semaphore->ss_NestCount.store(1, std::memory_order_relaxed);
        return true;
    }
    return false;
}

// Under ss_Lock: takes the semaphore when it is the caller's or free with nobody queued.
bool take_locked(SignalSemaphore *semaphore, Task *self)
{
    if (semaphore->ss_Owner.load(std::memory_order_relaxed) == self && nest_deeper(semaphore)) {
        return true;
    }
    return semaphore->ss_Head == nullptr && take_free(semaphore, self);
}

// Under ss_Lock: passes the semaphore from `from` to the first waiter, unless another task
// has taken it meanwhile.
void grant_first(SignalSemaphore *semaphore, Task *from)
{
    SemaphoreRequest *next = semaphore->ss_Head;
    if (next == nullptr ||
        !semaphore->ss_Owner.compare_exchange_strong(from, next->task, std::memory_order_seq_cst)) {
        return;
    }
    semaphore->ss_NestCount.store(1, std::memory_order_relaxed);
    semaphore->ss_Head = next->next;
    if (semaphore->ss_Head == nullptr) {
        semaphore->ss_Tail = nullptr;
    }
    semaphore->ss_QueueCount.fetch_sub(1, std::memory_order_seq_cst);
    Task *task = next->task;
    next->granted.store(true, std::memory_order_release); // the request may go now
    Signal(task, SIGF_SINGLE);
}

} // namespace

void InitSemaphore(SignalSemaphore *semaphore)
{
    semaphore->ss_NestCount.store(0);
    semaphore->ss_Owner.store(nullptr);
    semaphore->ss_QueueCount.store(-1);
    semaphore->ss_Overflow.store(0);
    semaphore->ss_Head = nullptr;
    semaphore->ss_Tail = nullptr;
    pthread_mutex_init(&semaphore->ss_Lock, nullptr);
}

void amiga::obtain_other(SignalSemaphore *semaphore, Task *self)
{
    if (semaphore->ss_Owner.load(std::memory_order_relaxed) != self &&
        spin_until([&] { return take_free_unqueued(semaphore, self); })) {
        return;
    }
    for (;;) {
        if (semaphore->ss_Owner.load(std::memory_order_relaxed) == self
                ? nest_deeper(semaphore)
                : take_free_unqueued(semaphore, self)) {
            return;
        }
        pthread_mutex_lock(&semaphore->ss_Lock);
        semaphore->ss_QueueCount.fetch_add(1, std::memory_order_seq_cst);
        if (take_locked(semaphore, self)) {
            semaphore->ss_QueueCount.fetch_sub(1, std::memory_order_seq_cst);
            pthread_mutex_unlock(&semaphore->ss_Lock);
            return;
        }
        if (semaphore->ss_NestCount.load(std::memory_order_seq_cst) != 0) {
            break; // held: a later release will see this waiter
        }
        // Being freed or being taken right now: look again in a moment.
        semaphore->ss_QueueCount.fetch_sub(1, std::memory_order_seq_cst);
        pthread_mutex_unlock(&semaphore->ss_Lock);
        sched_yield();
    }
    SemaphoreRequest request{nullptr, self, false};
    if (semaphore->ss_Tail != nullptr) {
        semaphore->ss_Tail->next = &request;
    } else {
        semaphore->ss_Head = &request;
    }
    semaphore->ss_Tail = &request;
    pthread_mutex_unlock(&semaphore->ss_Lock);
    // Stale signals of an earlier hand-over only lead to another look.
    while (!request.granted.load(std::memory_order_acquire)) {
        Wait(SIGF_SINGLE);
    }
}

ULONG amiga::attempt_other(SignalSemaphore *semaphore, Task *self)
{
    Task *owner = semaphore->ss_Owner.load(std::memory_order_relaxed);
    if (owner == self ? nest_deeper(semaphore) : take_free_unqueued(semaphore, self)) {
        return TRUE;
    }
    if (owner != nullptr && owner != self) {
        return FALSE;
    }
    pthread_mutex_lock(&semaphore->ss_Lock);
    bool taken = take_locked(semaphore, self);
    pthread_mutex_unlock(&semaphore->ss_Lock);
    return taken ? TRUE : FALSE;
}

void amiga::pass_on_freed(SignalSemaphore *semaphore)
{
    pthread_mutex_lock(&semaphore->ss_Lock);
    grant_first(semaphore, nullptr);
    pthread_mutex_unlock(&semaphore->ss_Lock);
}

void amiga::release_other(SignalSemaphore *semaphore)
{
    LONG overflow = semaphore->ss_Overflow.load(std::memory_order_relaxed);
    while (overflow > 0) {
        if (semaphore->ss_Overflow.compare_exchange_weak(overflow, overflow - 1,
                                                         std::memory_order_relaxed)) {
            return;
        }
    }
    WORD nest = semaphore->ss_NestCount.load(std::memory_order_relaxed);
    for (;;) {
        if (nest <= 0) {
            return; // free: nothing to release
        }
        if (nest > 1) {
            if (semaphore->ss_NestCount.compare_exchange_weak(nest, static_cast<WORD>(nest - 1),
                                                              std::memory_order_relaxed)) {
                return;
            }
            continue;
        }
        if (semaphore->ss_QueueCount.load(std::memory_order_relaxed) < 0) {
            // Nobody waits: free it, then look again for a waiter that came meanwhile.
            if (!semaphore->ss_NestCount.compare_exchange_weak(nest, 0,
                                                               std::memory_order_seq_cst)) {
                continue;
            }
            semaphore->ss_Owner.store(nullptr, std::memory_order_release);
            if (semaphore->ss_QueueCount.load(std::memory_order_seq_cst) >= 0) {
                pass_on_freed(semaphore);
            }
            return;
        }
        // Waiters: the semaphore passes straight to the first of them.
        pthread_mutex_lock(&semaphore->ss_Lock);
        bool claimed =
            semaphore->ss_NestCount.compare_exchange_strong(nest, 0, std::memory_order_relaxed);
        if (claimed) {
            Task *holder = semaphore->ss_Owner.load(std::memory_order_relaxed);
            if (semaphore->ss_Head != nullptr) {
                grant_first(semaphore, holder);
            } else {
                semaphore->ss_Owner.store(nullptr, std::memory_order_seq_cst);
            }
        }
        pthread_mutex_unlock(&semaphore->ss_Lock);
        if (claimed) {
            return;
        }
    }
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
