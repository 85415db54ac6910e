// What ZEPT's threads and locks add to the platform calls they make, on the same stand-in:
// each ZEPT call against the exec or dos call it wraps, timed; and the condition variable's
// ping-pong round trip in sleeps and wake-ups, counted, against std::condition_variable.
// The counts carry over to the real platform, where a sleep and a wake-up are what a round
// trip costs; the stand-in's times do not.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "ZEPT.h"
#include "amiga/dos.h"
#include "amiga/testing.h"
#include "best_time.h"

namespace {

constexpr double goal = 1.5; // most that a ZEPT call may take, in times the platform call

// The platform calls, on a semaphore of their own.
struct PlatformSemaphore {
    SignalSemaphore semaphore;
    PlatformSemaphore()
    {
        std::memset(static_cast<void *>(&semaphore), 0, sizeof semaphore);
        InitSemaphore(&semaphore);
    }
};

void obtain_release(benchmark::State &state)
{
    PlatformSemaphore s;
    for (auto _ : state) {
        ObtainSemaphore(&s.semaphore);
        ReleaseSemaphore(&s.semaphore);
    }
}

void obtain_release_nested(benchmark::State &state)
{
    PlatformSemaphore s;
    ObtainSemaphore(&s.semaphore);
    for (auto _ : state) {
        ObtainSemaphore(&s.semaphore);
        ReleaseSemaphore(&s.semaphore);
    }
    ReleaseSemaphore(&s.semaphore);
}

void attempt_release(benchmark::State &state)
{
    PlatformSemaphore s;
    for (auto _ : state) {
        AttemptSemaphore(&s.semaphore);
        ReleaseSemaphore(&s.semaphore);
    }
}

Task *creator;
void end_at_once()
{
    Signal(creator, SIGBREAKF_CTRL_F);
}
const EmulLibEntry end_at_once_entry = {TRAP_LIB, 0, end_at_once};

// A process that tells its creator when it ends, as a library thread does.
void create_new_proc_wait(benchmark::State &state)
{
    creator = FindTask(nullptr);
    const TagItem tags[] = {
        {NP_Name, reinterpret_cast<IPTR>("bench")},
        {NP_StackSize, 20000},
        {NP_Entry, reinterpret_cast<IPTR>(&end_at_once_entry)},
        {NP_Arguments, reinterpret_cast<IPTR>("0")},
        {TAG_DONE, 0},
    };
    for (auto _ : state) {
        CreateNewProc(tags);
        Wait(SIGBREAKF_CTRL_F);
    }
}

// ZEPT's calls.
void mutex_pair(benchmark::State &state)
{
    ZEPT_Mutex *mutex = ZEPT_CreateMutex();
    for (auto _ : state) {
        ZEPT_mutexP(mutex);
        ZEPT_mutexV(mutex);
    }
    ZEPT_DestroyMutex(mutex);
}

void mutex_pair_nested(benchmark::State &state)
{
    ZEPT_Mutex *mutex = ZEPT_CreateMutex();
    ZEPT_mutexP(mutex);
    for (auto _ : state) {
        ZEPT_mutexP(mutex);
        ZEPT_mutexV(mutex);
    }
    ZEPT_mutexV(mutex);
    ZEPT_DestroyMutex(mutex);
}

template <int (*wait)(ZEPT_Semaphore *)>
void sem_pair(benchmark::State &state)
{
    ZEPT_Semaphore *sem = ZEPT_CreateSemaphore(0);
    for (auto _ : state) {
        wait(sem);
        ZEPT_SemPost(sem);
    }
    ZEPT_DestroySemaphore(sem);
}

int wait_timeout_10(ZEPT_Semaphore *sem)
{
    return ZEPT_SemWaitTimeout(sem, 10); // free: taken by the first attempt
}

int return_at_once(void *)
{
    return 0;
}

void thread_create_wait(benchmark::State &state)
{
    for (auto _ : state) {
        ZEPT_WaitThread(ZEPT_CreateThread(return_at_once, nullptr), nullptr);
        benchmark::DoNotOptimize(amiga_TakeDebugOutput());
    }
}

// Plain text, fit for a file.
struct PlainBestTimes : BestTimes {
    PlainBestTimes()
    {
        output_options_ = OO_Tabular;
    }
};

struct Pair {
    const char *zept;
    void (*zept_fn)(benchmark::State &);
    const char *platform;
    void (*platform_fn)(benchmark::State &);
};
const Pair pairs[] = {
    {"ZEPT_mutexP + ZEPT_mutexV", mutex_pair, "ObtainSemaphore + ReleaseSemaphore", obtain_release},
    {"ZEPT_mutexP + ZEPT_mutexV, nested", mutex_pair_nested,
     "ObtainSemaphore + ReleaseSemaphore, nested", obtain_release_nested},
    {"ZEPT_SemWait + ZEPT_SemPost", sem_pair<ZEPT_SemWait>, "ObtainSemaphore + ReleaseSemaphore",
     obtain_release},
    {"ZEPT_SemTryWait + ZEPT_SemPost", sem_pair<ZEPT_SemTryWait>,
     "ObtainSemaphore + ReleaseSemaphore", obtain_release},
    {"ZEPT_SemWaitTimeout(10) + ZEPT_SemPost", sem_pair<wait_timeout_10>,
     "AttemptSemaphore + ReleaseSemaphore", attempt_release},
    {"ZEPT_CreateThread + ZEPT_WaitThread", thread_create_wait, "CreateNewProc + Wait",
     create_new_proc_wait},
};

// Sleeps and wake-ups of one round trip of a ping-pong: the caller hands the turn to its
// partner and waits for it back; each side signals while it holds the mutex.
struct Count {
    double sleeps;   // as the stand-in counts them (ZEPT only)
    double wakes;    // likewise
    double switches; // voluntary context switches of the process: its threads' real sleeps
};

double voluntary_switches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_nvcsw);
}

constexpr int round_trips = 2000;

struct ZeptTable {
    ZEPT_Mutex *mutex = ZEPT_CreateMutex();
    ZEPT_Cond *changed = ZEPT_CreateCond();
    int turn = 0; // 1: the partner's, 0: the caller's, -1: stop
};

int zept_partner(void *data)
{
    auto *table = static_cast<ZeptTable *>(data);
    ZEPT_mutexP(table->mutex);
    for (;;) {
        while (table->turn == 0) {
            ZEPT_CondWait(table->changed, table->mutex);
        }
        if (table->turn < 0) {
            break;
        }
        table->turn = 0;
        ZEPT_CondSignal(table->changed);
    }
    ZEPT_mutexV(table->mutex);
    return 0;
}

Count zept_round_trips()
{
    ZeptTable table;
    ZEPT_Thread *partner = ZEPT_CreateThread(zept_partner, &table);
    ZEPT_mutexP(table.mutex);
    auto round_trip = [&] {
        table.turn = 1;
        ZEPT_CondSignal(table.changed);
        while (table.turn != 0) {
            ZEPT_CondWait(table.changed, table.mutex);
        }
    };
    for (int i = 0; i < 10; ++i) { // until both sides are in their steady turns
        round_trip();
    }
    const AmigaSleepCount before = amiga_SleepCount();
    const double switches = voluntary_switches();
    for (int i = 0; i < round_trips; ++i) {
        round_trip();
    }
    const double switched = voluntary_switches() - switches;
    const AmigaSleepCount after = amiga_SleepCount();
    table.turn = -1;
    ZEPT_CondSignal(table.changed);
    ZEPT_mutexV(table.mutex);
    ZEPT_WaitThread(partner, nullptr);
    amiga_TakeDebugOutput();
    ZEPT_DestroyCond(table.changed);
    ZEPT_DestroyMutex(table.mutex);
    return Count{static_cast<double>(after.sleeps - before.sleeps) / round_trips,
                 static_cast<double>(after.wakes - before.wakes) / round_trips,
                 switched / round_trips};
}

Count std_round_trips()
{
    std::mutex mutex;
    std::condition_variable changed;
    int turn = 0;
    std::thread partner([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return turn != 0; });
            if (turn < 0) {
                break;
            }
            turn = 0;
            changed.notify_one();
        }
    });
    std::unique_lock lock(mutex);
    auto round_trip = [&] {
        turn = 1;
        changed.notify_one();
        changed.wait(lock, [&] { return turn == 0; });
    };
    for (int i = 0; i < 10; ++i) {
        round_trip();
    }
    const double switches = voluntary_switches();
    for (int i = 0; i < round_trips; ++i) {
        round_trip();
    }
    const double switched = voluntary_switches() - switches;
    turn = -1;
    changed.notify_one();
    lock.unlock();
    partner.join();
    return Count{0, 0, switched / round_trips};
}

// Runs a count in a thread bound to one processor at a fixed first-in-first-out priority, as
// on the target: a woken task then waits for the processor until the task that woke it
// sleeps. The threads it starts inherit both. False when the host refuses either.
bool on_one_processor(Count (*count)(), Count &result)
{
    bool bound = false;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_param priority{};
        priority.sched_priority = 1;
        bound = sched_setaffinity(0, sizeof one, &one) == 0 &&
                pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
        if (bound) {
            result = count();
        }
    }).join();
    return bound;
}

void print_counts(const char *where, const Count &zept, const Count &peer)
{
    std::printf("  %s:\n", where);
    std::printf("    %-24s %5.2f sleeps, %5.2f wake-ups in the stand-in; %5.2f voluntary "
                "context switches\n",
                "ZEPT_Cond", zept.sleeps, zept.wakes, zept.switches);
    std::printf("    %-24s %36s %5.2f voluntary context switches\n", "std::condition_variable", "",
                peer.switches);
}

} // namespace

int main(int argc, char **argv)
{
    amiga_CaptureDebug(true); // the threads' debug lines stay in memory
    for (const Pair &pair : pairs) {
        benchmark::RegisterBenchmark(pair.zept, pair.zept_fn)->Repetitions(5);
        benchmark::RegisterBenchmark(pair.platform, pair.platform_fn)->Repetitions(5);
    }
    benchmark::Initialize(&argc, argv);
    PlainBestTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);

    std::printf("\nEach ZEPT call against the platform call it makes, on the same stand-in "
                "(least time of 5 runs; goal <= %.1fx):\n",
                goal);
    for (const Pair &pair : pairs) {
        const double zept = times.seconds[pair.zept];
        const double platform = times.seconds[pair.platform];
        if (zept == 0 || platform == 0) {
            continue; // left out by a filter
        }
        const double ratio = zept / platform;
        std::printf("  %-40s %9.1f ns  ZEPT takes %5.2fx the time of %-42s %9.1f ns  %s\n",
                    pair.zept, zept * 1e9, ratio, pair.platform, platform * 1e9,
                    ratio <= goal ? "ok" : "ABOVE GOAL");
    }

    std::printf("\nCondition variable ping-pong, per round trip (two hand-overs), counted over "
                "%d round trips:\n",
                round_trips);
    Count zept{};
    Count peer{};
    if (on_one_processor(zept_round_trips, zept) && on_one_processor(std_round_trips, peer)) {
        print_counts("one processor, tasks of equal priority, as on the target", zept, peer);
    } else {
        std::printf("  one processor: the host refuses a fixed priority\n");
    }
    print_counts("free on every processor of the host", zept_round_trips(), std_round_trips());
    std::printf(
        "  On one processor a hand-over needs 3 sleeps with ZEPT_Cond: the waiter's own, the\n"
        "  signaller's wait for the woken waiter's answer, and the woken waiter's wait for the\n"
        "  caller's mutex, which the signaller holds until its own wait; 6 per round trip.\n"
        "  std::condition_variable needs the first only: 2 per round trip. On two processors a\n"
        "  woken task runs at once and may find a lock that its waker still holds (the\n"
        "  condition variable's own, for one): a sleep more. A voluntary context switch is a\n"
        "  sleep in the kernel (the futex under every lock and wait here).\n");
    benchmark::Shutdown();
    return 0;
}
