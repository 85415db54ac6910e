// The timer core: a list of timers whose callbacks the timer thread runs when they are due.
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "ZEPT_mutex.h"
#include "core/ZEPT_error_c.h"
#include "core/ZEPT_memory_c.h"
#include "timer/ZEPT_timer_c.h"

namespace {

// A timer's identifier is a serial number, never an address, so that the identifier of a
// timer that has ended never names a later one.
using Serial = std::uintptr_t;

struct Timer {
    Serial id;
    uint32_t interval;
    uint32_t due; // in ticks
    ZEPT_NewTimerCallback callback;
    void *param;
    Timer *next;
};

// Guards everything below. Made by the first ZEPT_TimerInit and kept for the rest of the
// program, so that an add or a remove racing with ZEPT_TimerQuit always finds it. Recursive,
// so that callbacks may add and remove timers.
std::atomic<ZEPT_Mutex *> timer_lock{nullptr};
Timer *timers = nullptr;
bool list_changed = false;
Serial last_id = 0;
std::atomic<int> threaded{0}; // timers are taken while non-zero

Timer *find(Serial id)
{
    for (Timer *t = timers; t != nullptr; t = t->next) {
        if (t->id == id) {
            return t;
        }
    }
    return nullptr;
}

void unlink_timer(Timer *timer)
{
    for (Timer **link = &timers; *link != nullptr; link = &(*link)->next) {
        if (*link == timer) {
            *link = timer->next;
            break;
        }
    }
    list_changed = true;
    ZEPT_timer_running.store(timers != nullptr, std::memory_order_relaxed);
}

Serial id_of(ZEPT_TimerID id)
{
    return reinterpret_cast<Serial>(id);
}

} // namespace

std::atomic<int> ZEPT_timer_running{0};

extern "C" int ZEPT_SetTimerThreaded(int value)
{
    threaded.store(value, std::memory_order_release);
    return 0;
}

extern "C" int ZEPT_TimerInit(void)
{
    if (timer_lock.load(std::memory_order_acquire) == nullptr) {
        ZEPT_Mutex *lock = ZEPT_CreateMutex();
        if (lock == nullptr) {
            return -1;
        }
        timer_lock.store(lock, std::memory_order_release);
    }
    if (ZEPT_SYS_TimerInit() < 0) {
        ZEPT_SYS_TimerQuit();
        return -1;
    }
    return 0;
}

// Refuses new timers first, then stops the timer thread (without waiting when called from
// one of its callbacks), then frees the timers under the lock that adds and removes take.
extern "C" void ZEPT_TimerQuit(void)
{
    ZEPT_SetTimerThreaded(0);
    ZEPT_SYS_TimerQuit();
    ZEPT_Mutex *lock = timer_lock.load(std::memory_order_acquire);
    if (lock == nullptr) {
        return;
    }
    ZEPT_mutexP(lock);
    while (timers != nullptr) {
        Timer *timer = timers;
        timers = timer->next;
        std::free(timer);
    }
    list_changed = true;
    ZEPT_timer_running.store(0, std::memory_order_relaxed);
    ZEPT_mutexV(lock);
}

// A callback may add and remove timers, its own among them, and even stop the timer
// subsystem; afterwards its timer is looked up again by its identifier, and the rest of
// the list waits for the next pass.
extern "C" void ZEPT_ThreadedTimerCheck(void)
{
    ZEPT_Mutex *lock = timer_lock.load(std::memory_order_acquire);
    ZEPT_mutexP(lock);
    uint32_t now = ZEPT_GetTicks();
    for (Timer *timer = timers; timer != nullptr;) {
        if (static_cast<int32_t>(now - timer->due) < 0) {
            timer = timer->next;
            continue;
        }
        Serial id = timer->id;
        list_changed = false;
        uint32_t interval = timer->callback(timer->interval, timer->param);
        bool changed = list_changed;
        if (changed) {
            timer = find(id);
        }
        Timer *next = nullptr;
        if (timer != nullptr) {
            next = timer->next;
            if (interval == 0) {
                unlink_timer(timer);
                std::free(timer);
            } else {
                timer->interval = interval;
                timer->due = now + interval;
            }
        }
        if (changed) {
            break;
        }
        timer = next;
    }
    ZEPT_mutexV(lock);
}

extern "C" ZEPT_TimerID ZEPT_AddTimer(uint32_t interval, ZEPT_NewTimerCallback callback,
                                      void *param)
{
    if (callback == nullptr) {
        ZEPT_SetError("Passed a NULL timer callback");
        return nullptr;
    }
    ZEPT_Mutex *lock = timer_lock.load(std::memory_order_acquire);
    if (lock == nullptr) {
        ZEPT_SetError("You must call ZEPT_Init(ZEPT_INIT_TIMER) first");
        return nullptr;
    }
    auto *timer = static_cast<Timer *>(ZEPT_malloc(sizeof(Timer)));
    if (timer == nullptr) {
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
        return nullptr;
    }
    ZEPT_mutexP(lock);
    bool down = threaded.load(std::memory_order_acquire) == 0;
    bool exhausted = last_id == UINTPTR_MAX; // after 2^32 - 1 timers on a 32-bit machine
    if (down || exhausted) {
        ZEPT_mutexV(lock);
        std::free(timer);
        if (down) {
            ZEPT_SetError("You must call ZEPT_Init(ZEPT_INIT_TIMER) first");
        } else {
            ZEPT_SetError("No timer identifiers left");
        }
        return nullptr;
    }
    Serial id = ++last_id;
    *timer = Timer{id, interval, ZEPT_GetTicks() + interval, callback, param, timers};
    timers = timer;
    list_changed = true;
    ZEPT_timer_running.store(1, std::memory_order_relaxed);
    ZEPT_mutexV(lock);
    return reinterpret_cast<ZEPT_TimerID>(id);
}

extern "C" int ZEPT_RemoveTimer(ZEPT_TimerID id)
{
    ZEPT_Mutex *lock = timer_lock.load(std::memory_order_acquire);
    if (lock == nullptr || id == nullptr) {
        return 0;
    }
    ZEPT_mutexP(lock);
    Timer *timer = find(id_of(id));
    if (timer != nullptr) {
        unlink_timer(timer);
        std::free(timer);
    }
    ZEPT_mutexV(lock);
    return timer != nullptr ? 1 : 0;
}
