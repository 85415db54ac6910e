// Many threads at once: producers and consumers on condition variables, contention on one
// recursive mutex, and many threads created and waited for. Every item must be accounted for.
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <random>
#include <vector>

#include "ZEPT.h"
#include "thread/ZEPT_thread_c.h"
#include "thread/watchdog.h"

namespace {

#if defined(__powerpc__)
// Multiplies the work in two tests: each producer sends 150 * scale items, and each contending
// thread runs 1000 * scale rounds.
constexpr int scale = 1; // under qemu
#else
constexpr int scale = 2;
#endif

// A bounded queue of numbers, guarded by one mutex with two condition variables.
struct Channel {
    // With only four slots, producers often find the queue full and have to wait on not_full, so
    // both condition variables see waits and wakes.
    static constexpr int capacity = 4;
    // Each primitive is created with the Channel and freed by its destructor, so the Channel must
    // outlive every thread that uses it.
    ZEPT_Mutex *mutex = ZEPT_CreateMutex();
    ZEPT_Cond *not_empty = ZEPT_CreateCond();
    ZEPT_Cond *not_full = ZEPT_CreateCond();
    // A ring of count entries starting at head, taken modulo capacity; with head 3 and count 2,
    // the entries sit in slots 3 and 0.
    int items[capacity] = {};
    int head = 0;
    int count = 0;
    // Producers that have not finished yet. The test sets it before any thread starts, and
    // consumers stop once it is zero and the queue is empty.
    int producers_left = 0;
    ~Channel()
    {
        ZEPT_DestroyCond(not_full);
        ZEPT_DestroyCond(not_empty);
        ZEPT_DestroyMutex(mutex);
    }
};

// Waits in a predicate loop, with or without a limit, as the worker's number says.
template <typename Predicate>
void wait_until(ZEPT_Cond *cond, ZEPT_Mutex *mutex, int worker, Predicate ready)
{
    // The predicate is checked again after every return from a wait, because a wake or an expired
    // limit does not mean the condition holds. The caller must hold the mutex.
    while (!ready()) {
        // Even workers wait with no limit. Odd workers use limit 10 when worker % 4 is 1 (worker
        // 5) and limit 50 when it is 3 (worker 3).
        if (worker % 2 == 0) {
            ZEPT_CondWait(cond, mutex);
        } else {
            ZEPT_CondWaitTimeout(cond, mutex, worker % 4 == 1 ? 10 : 50);
        }
    }
}

// One record per thread. Producers read number and items, and consumers fill total and received.
// The vector holds the producers first.
struct Worker {
    Channel *channel;
    int number;
    int items;       // producers: how many to send
    long long total; // consumers: the sum received
    int received;
};

// Sends number * 100000 + i for i from 1 to items, so a value shows its sender; producer 2's
// seventh item is 200007.
int produce(void *data)
{
    auto *worker = static_cast<Worker *>(data);
    Channel &c = *worker->channel;
    for (int i = 1; i <= worker->items; ++i) {
        // The second lock by the same thread must not block, which only a recursive mutex allows.
        ZEPT_mutexP(c.mutex);
        ZEPT_mutexP(c.mutex); // a nested level, given back before the wait
        ZEPT_mutexV(c.mutex);
        wait_until(c.not_full, c.mutex, worker->number,
                   [&] { return c.count < Channel::capacity; });
        // The free slot after the last entry is head + count modulo capacity.
        c.items[(c.head + c.count) % Channel::capacity] = worker->number * 100000 + i;
        ++c.count;
        // Signal and broadcast by turns.
        i % 3 == 0 ? ZEPT_CondBroadcast(c.not_empty) : ZEPT_CondSignal(c.not_empty);
        ZEPT_mutexV(c.mutex);
    }
    // A broadcast rather than a signal, so that every consumer rechecks producers_left. An
    // even-numbered consumer waits with no limit and would otherwise never learn the producers are
    // done.
    ZEPT_mutexP(c.mutex);
    --c.producers_left;
    ZEPT_CondBroadcast(c.not_empty);
    ZEPT_mutexV(c.mutex);
    return 0;
}

int consume(void *data)
{
    auto *worker = static_cast<Worker *>(data);
    Channel &c = *worker->channel;
    // The mutex is held for the whole loop and is given up only inside the condition waits.
    ZEPT_mutexP(c.mutex);
    for (;;) {
        wait_until(c.not_empty, c.mutex, worker->number,
                   [&] { return c.count > 0 || c.producers_left == 0; });
        // The predicate passes with an empty queue only when no producer is left, so nothing more
        // can arrive.
        if (c.count == 0) {
            break;
        }
        worker->total += c.items[c.head];
        ++worker->received;
        c.head = (c.head + 1) % Channel::capacity;
        --c.count;
        worker->received % 2 == 0 ? ZEPT_CondSignal(c.not_full) : ZEPT_CondBroadcast(c.not_full);
    }
    ZEPT_mutexV(c.mutex);
    return 0;
}

TEST(Stress, ProducersAndConsumersAccountForEveryItem)
{
    // Aborts the process if the test is still running after 240 seconds, for example on a
    // deadlock.
    Watchdog watchdog("producers and consumers", std::chrono::seconds(240));
    constexpr int producers = 3;
    constexpr int consumers = 3;
    const int items = 150 * scale;
    Channel channel;
    channel.producers_left = producers;
    // All workers are pushed before any thread starts, so the &workers[i] pointers handed out
    // below never move through reallocation.
    std::vector<Worker> workers;
    for (int i = 0; i < producers + consumers; ++i) {
        workers.push_back(Worker{&channel, i, items, 0, 0});
    }
    std::vector<ZEPT_Thread *> threads;
    for (int i = 0; i < producers + consumers; ++i) {
        // Workers 0 to 2 produce and workers 3 to 5 consume; consumers ignore their items field.
        threads.push_back(ZEPT_CreateThread(i < producers ? produce : consume, &workers[i]));
        ASSERT_NE(threads.back(), nullptr);
    }
    for (ZEPT_Thread *thread : threads) {
        ZEPT_WaitThread(thread, nullptr);
    }
    // Producer p sends p * 100000 * items plus 1 + 2 + ... + items. With items = 300, producer 1
    // adds 30000000 + 45150.
    long long expected = 0;
    for (int p = 0; p < producers; ++p) {
        expected += static_cast<long long>(p) * 100000 * items +
                    static_cast<long long>(items) * (items + 1) / 2;
    }
    long long total = 0;
    int received = 0;
    for (int i = producers; i < producers + consumers; ++i) {
        total += workers[i].total;
        received += workers[i].received;
    }
    // The count shows that no item was lost or taken twice, and the sum shows that the values
    // arrived unchanged.
    EXPECT_EQ(received, producers * items);
    EXPECT_EQ(total, expected);
    EXPECT_EQ(channel.count, 0);
}

// All threads share one record, and counter is a plain long, so only the mutex keeps increments
// from being lost.
struct Contention {
    ZEPT_Mutex *mutex;
    long counter;
    int rounds;
};

int contend(void *data)
{
    auto *c = static_cast<Contention *>(data);
    for (int i = 0; i < c->rounds; ++i) {
        // The counter is read at depth 2 and written at depth 3. If any nested lock or unlock let
        // another thread in, an update would be lost and the final count would fall short.
        ZEPT_mutexP(c->mutex);
        ZEPT_mutexP(c->mutex);
        long seen = c->counter;
        ZEPT_mutexP(c->mutex);
        c->counter = seen + 1;
        ZEPT_mutexV(c->mutex);
        ZEPT_mutexV(c->mutex);
        ZEPT_mutexV(c->mutex);
    }
    return 0;
}

TEST(Stress, ManyThreadsContendOnOneRecursiveMutex)
{
    Watchdog watchdog("mutex contention", std::chrono::seconds(240));
    constexpr int count = 6;
    Contention contention{ZEPT_CreateMutex(), 0, 1000 * scale};
    ZEPT_Thread *threads[count];
    for (ZEPT_Thread *&thread : threads) {
        thread = ZEPT_CreateThread(contend, &contention);
        ASSERT_NE(thread, nullptr);
    }
    for (ZEPT_Thread *thread : threads) {
        ZEPT_WaitThread(thread, nullptr);
    }
    // Six threads each add rounds, so any lost update shows as a smaller counter.
    EXPECT_EQ(contention.counter, long{count} * contention.rounds);
    // Once every level of every lock has been released, the mutex records no owner.
    EXPECT_EQ(contention.mutex->owner.load(), 0u);
    ZEPT_DestroyMutex(contention.mutex);
}

// Each thread gets its own Gate. Its index comes back as the thread's exit status.
struct Gate {
    std::latch *all_started; // null: return at once
    int index;
};

int pass_gate(void *data)
{
    auto *gate = static_cast<Gate *>(data);
    if (gate->all_started != nullptr) {
        // Holds every thread until all count of them have arrived, so in late rounds all threads
        // are alive at once and then end together.
        gate->all_started->arrive_and_wait();
    }
    return gate->index;
}

// Threads that end at once (mostly before they are waited for) and threads that end
// together late, waited for in creation order, in reverse and in a shuffled order.
TEST(Stress, ManyThreadsCreatedAndWaitedForInEveryOrder)
{
    Watchdog watchdog("many threads", std::chrono::seconds(240));
    constexpr int count = 24;
    // A fixed seed makes the shuffled wait order the same on every run.
    std::mt19937 random(20240605);
    for (int order = 0; order < 3; ++order) {
        for (bool late : {false, true}) {
            // A new latch each round, sized to the number of threads. The gates vector is filled
            // before threads start, so the addresses passed stay valid.
            std::latch all_started(count);
            std::vector<Gate> gates;
            for (int i = 0; i < count; ++i) {
                gates.push_back(Gate{late ? &all_started : nullptr, i + 1});
            }
            std::vector<ZEPT_Thread *> threads;
            for (Gate &gate : gates) {
                threads.push_back(ZEPT_CreateThread(pass_gate, &gate));
                ASSERT_NE(threads.back(), nullptr);
            }
            std::vector<int> indices(count);
            for (int i = 0; i < count; ++i) {
                // Order 0 waits in creation order and order 1 in reverse (i = 0 waits for thread
                // 23). Order 2 starts in creation order and is shuffled below.
                indices[i] = order == 1 ? count - 1 - i : i;
            }
            if (order == 2) {
                std::shuffle(indices.begin(), indices.end(), random);
            }
            for (int i : indices) {
                int status = 0;
                ZEPT_WaitThread(threads[i], &status);
                // Thread i's gate has index i + 1, which pass_gate returns as the status.
                EXPECT_EQ(status, i + 1);
            }
        }
    }
}

} // namespace
