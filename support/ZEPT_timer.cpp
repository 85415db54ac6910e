// The timer core: a list of timers whose callbacks the timer thread runs when they are due.
#include <cstdlib>

#include "ZEPT_mutex.h"
#include "core/ZEPT_error_c.h"
#include "core/ZEPT_memory_c.h"
#include "timer/ZEPT_timer_c.h"

struct ZEPT_TimerRecord {
    uint32_t interval;
    uint32_t due; // in ticks
    ZEPT_NewTimerCallback callback;
    void *param;
    ZEPT_TimerRecord *next;
};

std::atomic<int> ZEPT_timer_running{0};

namespace {

ZEPT_Mutex *timer_lock = nullptr; // guards the list; recursive, so callbacks may add and remove
ZEPT_TimerRecord *timers = nullptr;
bool list_changed = false;
std::atomic<int> threaded{0};

bool is_listed(const ZEPT_TimerRecord *timer)
{
    for (ZEPT_TimerRecord *t = timers; t != nullptr; t = t->next) {
        if (t == timer) {
            return true;
        }
    }
    return false;
}

// Under timer_lock.
void unlink_timer(ZEPT_TimerRecord *timer)
{
    for (ZEPT_TimerRecord **link = &timers; *link != nullptr; link = &(*link)->next) {
        if (*link == timer) {
            *link = timer->next;
            break;
        }
    }
    list_changed = true;
    ZEPT_timer_running.store(timers != nullptr, std::memory_order_relaxed);
}

} // namespace

extern "C" int ZEPT_SetTimerThreaded(int value)
{
    threaded.store(value, std::memory_order_relaxed);
    return 0;
}

extern "C" int ZEPT_TimerInit(void)
{
    timer_lock = ZEPT_CreateMutex();
    if (timer_lock == nullptr) {
        return -1;
    }
    if (ZEPT_SYS_TimerInit() < 0) {
        ZEPT_SYS_TimerQuit();
        ZEPT_DestroyMutex(timer_lock);
        timer_lock = nullptr;
        return -1;
    }
    return 0;
}

extern "C" void ZEPT_TimerQuit(void)
{
    ZEPT_SYS_TimerQuit();
    ZEPT_SetTimerThreaded(0);
    while (timers != nullptr) {
        ZEPT_TimerRecord *timer = timers;
        timers = timer->next;
        std::free(timer);
    }
    ZEPT_timer_running.store(0, std::memory_order_relaxed);
    ZEPT_DestroyMutex(timer_lock);
    timer_lock = nullptr;
}

extern "C" void ZEPT_ThreadedTimerCheck(void)
{
    ZEPT_mutexP(timer_lock);
    uint32_t now = ZEPT_GetTicks();
    list_changed = false;
    for (ZEPT_TimerRecord *timer = timers; timer != nullptr;) {
        ZEPT_TimerRecord *next = timer->next;
        if (static_cast<int32_t>(now - timer->due) >= 0) {
            uint32_t interval = timer->callback(timer->interval, timer->param);
            // A callback that added or removed timers may have freed this one or its successor.
            bool changed = list_changed;
            if (!changed || is_listed(timer)) {
                if (interval == 0) {
                    unlink_timer(timer);
                    std::free(timer);
                } else {
                    timer->interval = interval;
                    timer->due = now + interval;
                }
            }
            if (changed) {
                break; // the rest waits for the next pass
            }
        }
        timer = next;
    }
    ZEPT_mutexV(timer_lock);
}

extern "C" ZEPT_TimerID ZEPT_AddTimer(uint32_t interval, ZEPT_NewTimerCallback callback,
                                      void *param)
{
    if (threaded.load(std::memory_order_relaxed) == 0 || timer_lock == nullptr) {
        ZEPT_SetError("You must call ZEPT_Init(ZEPT_INIT_TIMER) first");
        return nullptr;
    }
    auto *timer = static_cast<ZEPT_TimerRecord *>(ZEPT_malloc(sizeof(ZEPT_TimerRecord)));
    if (timer == nullptr) {
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
        return nullptr;
    }
    ZEPT_mutexP(timer_lock);
    *timer = ZEPT_TimerRecord{interval, ZEPT_GetTicks() + interval, callback, param, timers};
    timers = timer;
    list_changed = true;
    ZEPT_timer_running.store(1, std::memory_order_relaxed);
    ZEPT_mutexV(timer_lock);
    return timer;
}

extern "C" int ZEPT_RemoveTimer(ZEPT_TimerID id)
{
    if (timer_lock == nullptr || id == nullptr) {
        return 0;
    }
    ZEPT_mutexP(timer_lock);
    bool found = is_listed(id);
    if (found) {
        unlink_timer(id);
        std::free(id);
    }
    ZEPT_mutexV(timer_lock);
    return found ? 1 : 0;
}
