// ZEPT's locks, condition variables and threads side by side with pthread and std
// primitives in one process; prints the ratio of each pair.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "ZEPT.h"

namespace {

void ZEPT_mutex_pair(benchmark::State &state)
{
    ZEPT_Mutex *mutex = ZEPT_CreateMutex();
    for (auto _ : state) {
        ZEPT_mutexP(mutex);
        ZEPT_mutexV(mutex);
    }
    ZEPT_DestroyMutex(mutex);
}

void ZEPT_mutex_pair_nested(benchmark::State &state)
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

pthread_mutex_t *new_pthread_mutex(int type)
{
    static pthread_mutex_t mutex;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, type);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return &mutex;
}

template <int type>
void pthread_pair(benchmark::State &state)
{
    pthread_mutex_t *mutex = new_pthread_mutex(type);
    for (auto _ : state) {
        pthread_mutex_lock(mutex);
        pthread_mutex_unlock(mutex);
    }
    pthread_mutex_destroy(mutex);
}

void pthread_recursive_pair_nested(benchmark::State &state)
{
    pthread_mutex_t *mutex = new_pthread_mutex(PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_lock(mutex);
    for (auto _ : state) {
        pthread_mutex_lock(mutex);
        pthread_mutex_unlock(mutex);
    }
    pthread_mutex_unlock(mutex);
    pthread_mutex_destroy(mutex);
}

void ZEPT_sem_pair(benchmark::State &state)
{
    ZEPT_Semaphore *sem = ZEPT_CreateSemaphore(0);
    for (auto _ : state) {
        ZEPT_SemWait(sem);
        ZEPT_SemPost(sem);
    }
    ZEPT_DestroySemaphore(sem);
}

// Voluntary context switches of the whole process so far: the sleeps of its threads.
double sleeps()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_nvcsw);
}

// Counts the sleeps per round trip, which decide its time on an idle machine.
struct SleepCounter {
    benchmark::State &state;
    double start = sleeps();
    ~SleepCounter()
    {
        state.counters["sleeps"] =
            benchmark::Counter(sleeps() - start, benchmark::Counter::kAvgIterations);
    }
};

// Ping-pong: the partner answers every turn; a round trip is two hand-overs.
struct ZeptTable {
    ZEPT_Mutex *mutex = ZEPT_CreateMutex();
    ZEPT_Cond *changed = ZEPT_CreateCond();
    int turn = 0; // 1: the partner's, 0: the caller's, -1: stop
};

int ZEPT_partner(void *data)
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

void ZEPT_cond_ping_pong(benchmark::State &state)
{
    ZeptTable table;
    ZEPT_Thread *partner = ZEPT_CreateThread(ZEPT_partner, &table);
    ZEPT_mutexP(table.mutex);
    SleepCounter counter{state};
    for (auto _ : state) {
        table.turn = 1;
        ZEPT_CondSignal(table.changed);
        while (table.turn != 0) {
            ZEPT_CondWait(table.changed, table.mutex);
        }
    }
    table.turn = -1;
    ZEPT_CondSignal(table.changed);
    ZEPT_mutexV(table.mutex);
    ZEPT_WaitThread(partner, nullptr);
    ZEPT_DestroyCond(table.changed);
    ZEPT_DestroyMutex(table.mutex);
}

void std_cond_ping_pong(benchmark::State &state)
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
    {
        std::unique_lock lock(mutex);
        SleepCounter counter{state};
        for (auto _ : state) {
            turn = 1;
            changed.notify_one();
            changed.wait(lock, [&] { return turn == 0; });
        }
        turn = -1;
        changed.notify_one();
    }
    partner.join();
}

// A pair once another thread has run. While a process has one thread, the C library's
// mutexes and ZEPT's semaphores leave out their bus-locked instructions; this shows the cost
// that every program with threads pays.
template <void (*pair)(benchmark::State &)>
void after_a_thread(benchmark::State &state)
{
    std::thread([] {}).join();
    pair(state);
}

int return_at_once(void *)
{
    return 0;
}
void *return_at_once_pthread(void *)
{
    return nullptr;
}

void ZEPT_create_wait(benchmark::State &state)
{
    for (auto _ : state) {
        ZEPT_WaitThread(ZEPT_CreateThread(return_at_once, nullptr), nullptr);
    }
}

void pthread_create_join(benchmark::State &state)
{
    for (auto _ : state) {
        pthread_t thread;
        pthread_create(&thread, nullptr, return_at_once_pthread, nullptr);
        pthread_join(thread, nullptr);
    }
}

// Keeps each run's time per iteration, to print the ratios afterwards.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> nanoseconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    struct Pair {
        const char *what;
        const char *zept;
        void (*zept_fn)(benchmark::State &);
        const char *peer;
        void (*peer_fn)(benchmark::State &);
    };
    const Pair pairs[] = {
        {"mutex pair, outermost", "ZEPT_mutexP/V", ZEPT_mutex_pair, "pthread recursive",
         pthread_pair<PTHREAD_MUTEX_RECURSIVE>},
        {"mutex pair, nested", "ZEPT_mutexP/V nested", ZEPT_mutex_pair_nested,
         "pthread recursive nested", pthread_recursive_pair_nested},
        {"semaphore pair", "ZEPT_SemWait/Post", ZEPT_sem_pair, "pthread plain",
         pthread_pair<PTHREAD_MUTEX_NORMAL>},
        {"cond ping-pong round trip", "ZEPT_Cond", ZEPT_cond_ping_pong, "std::condition_variable",
         std_cond_ping_pong},
        {"thread create and wait", "ZEPT_CreateThread/WaitThread", ZEPT_create_wait,
         "pthread_create/join", pthread_create_join},
        {"mutex pair, after a thread", "ZEPT_mutexP/V after a thread",
         after_a_thread<ZEPT_mutex_pair>, "pthread recursive after a thread",
         after_a_thread<pthread_pair<PTHREAD_MUTEX_RECURSIVE>>},
        {"semaphore pair, after a thread", "ZEPT_SemWait/Post after a thread",
         after_a_thread<ZEPT_sem_pair>, "pthread plain after a thread",
         after_a_thread<pthread_pair<PTHREAD_MUTEX_NORMAL>>},
    };
    constexpr int repetitions = 5;
    const std::string median = "/repeats:" + std::to_string(repetitions) + "/real_time_median";
    // The median of several runs: where the scheduler places two threads that hand over to
    // each other differs from run to run, for ZEPT and its peer alike.
    for (const Pair &pair : pairs) {
        benchmark::RegisterBenchmark(pair.zept, pair.zept_fn)
            ->UseRealTime()
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly();
        benchmark::RegisterBenchmark(pair.peer, pair.peer_fn)
            ->UseRealTime()
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly();
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-32s %14s %14s %8s\n", "case", "ZEPT (ns)", "peer (ns)", "ratio");
    for (const Pair &pair : pairs) {
        double zept = reporter.nanoseconds[pair.zept + median];
        double peer = reporter.nanoseconds[pair.peer + median];
        std::printf("%-32s %14.1f %14.1f %7.2fx\n", pair.what, zept, peer,
                    peer > 0 ? zept / peer : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
