// Threads that hand work to each other through a mutex and a condition variable, and a
// timer that fires a few times from the timer thread.
#include <cstdio>
#include <string>

#include "ZEPT.h"
#include "tour.h"

namespace {

// A one-slot mailbox: the worker squares what the main thread posts.
struct Mailbox {
    // The mutex guards request and answer; changed is signalled in both directions, by the main
    // thread and by the worker.
    ZEPT_Mutex *mutex;
    ZEPT_Cond *changed;
    // A positive request is a number to square, and a negative one tells the worker to stop.
    int request; // 0: none
    int answer;  // 0: none
};

// Holds the mutex except while inside CondWait, answers every positive request, and returns the
// count it handled as the thread's result.
int squarer(void *data)
{
    auto *box = static_cast<Mailbox *>(data);
    int handled = 0;
    ZEPT_mutexP(box->mutex);
    for (;;) {
        // The while loop re-checks after each wake-up, and it also covers a request that was
        // posted before the worker began to wait.
        while (box->request == 0) {
            ZEPT_CondWait(box->changed, box->mutex);
        }
        if (box->request < 0) {
            break;
        }
        box->answer = box->request * box->request;
        box->request = 0;
        ++handled;
        // One condition variable serves both sides, so the main thread waits on it until answer is
        // non-zero.
        ZEPT_CondSignal(box->changed);
    }
    ZEPT_mutexV(box->mutex);
    return handled;
}

struct Ticker {
    ZEPT_Mutex *mutex;
    ZEPT_Cond *fired;
    int count;
};

uint32_t tick(uint32_t interval, void *param)
{
    auto *ticker = static_cast<Ticker *>(param);
    ZEPT_mutexP(ticker->mutex);
    ++ticker->count;
    ZEPT_CondSignal(ticker->fired);
    // Returning 0 after the third call stops the timer; returning interval keeps it firing.
    uint32_t next = ticker->count < 3 ? interval : 0;
    ZEPT_mutexV(ticker->mutex);
    return next;
}

bool hand_work_over()
{
    Mailbox box{ZEPT_CreateMutex(), ZEPT_CreateCond(), 0, 0};
    ZEPT_Thread *worker = ZEPT_CreateThread(squarer, &box);
    if (box.mutex == nullptr || box.changed == nullptr || worker == nullptr) {
        return fail(std::string("starting the worker: ") + ZEPT_GetError());
    }
    std::printf(
        "Threads: a worker squares numbers handed over through a mutex and a condition variable\n");
    // The main thread holds the mutex while posting requests; CondWait lets go of it while
    // waiting.
    ZEPT_mutexP(box.mutex);
    for (int n = 2; n <= 5; ++n) {
        box.request = n;
        ZEPT_CondSignal(box.changed);
        // The answers are squares of 2 to 5 and are never 0, so 0 means no answer yet.
        while (box.answer == 0) {
            ZEPT_CondWait(box.changed, box.mutex);
        }
        std::printf("  %d -> %d\n", n, box.answer);
        box.answer = 0;
    }
    // -1 makes the worker leave its loop and return.
    box.request = -1;
    ZEPT_CondSignal(box.changed);
    ZEPT_mutexV(box.mutex);
    uint32_t id = ZEPT_GetThreadID(worker);
    int handled = 0;
    // handled receives squarer's return value, the number of requests answered.
    ZEPT_WaitThread(worker, &handled);
    std::printf("  the worker (thread %08x) handled %d requests\n", static_cast<unsigned>(id),
                handled);
    ZEPT_DestroyCond(box.changed);
    ZEPT_DestroyMutex(box.mutex);
    // Requests 2 to 5 were posted, so exactly 4 must have been handled.
    return handled == 4 ||
           fail("the worker handled " + std::to_string(handled) + " requests, not 4");
}

bool run_a_timer()
{
    Ticker ticker{ZEPT_CreateMutex(), ZEPT_CreateCond(), 0};
    uint32_t start = ZEPT_GetTicks();
    ZEPT_TimerID timer = ZEPT_AddTimer(100, tick, &ticker);
    if (ticker.mutex == nullptr || ticker.fired == nullptr || timer == nullptr) {
        return fail(std::string("starting the timer: ") + ZEPT_GetError());
    }
    std::printf("Timer: every 100 ms, three times\n");
    ZEPT_mutexP(ticker.mutex);
    for (int seen = 0; seen < 3; ++seen) {
        // The loop waits until count moves past seen; if several ticks have already come, the
        // later passes print without waiting.
        while (ticker.count == seen) {
            ZEPT_CondWait(ticker.fired, ticker.mutex);
        }
        std::printf("  fired, about %u ms after it was added\n",
                    static_cast<unsigned>(ZEPT_GetTicks() - start));
    }
    ZEPT_mutexV(ticker.mutex);
    ZEPT_DestroyCond(ticker.fired);
    ZEPT_DestroyMutex(ticker.mutex);
    return true;
}

} // namespace

bool tour_threads()
{
    return hand_work_over() && run_a_timer();
}
