// Millisecond ticks and delays on the platform's 100 Hz clock and dos.library Delay, and the
// timer thread.
#include "timer/ZEPT_timer_c.h"

#include "amiga/clock.h"
#include "amiga/debug.h"
#include "amiga/dos.h"
#include "amiga/graphics.h"
#include "core/ZEPT_error_c.h"
#include "thread/ZEPT_thread_c.h"

namespace {
uint32_t start = 0; // the clock at ZEPT_StartTicks
}

extern "C" void ZEPT_StartTicks(void)
{
    start = amiga_clock();
}

extern "C" uint32_t ZEPT_GetTicks(void)
{
    return (amiga_clock() - start) * 10u;
}

extern "C" void ZEPT_Delay(uint32_t ms)
{
    if (ms >= 50) {
        Delay(static_cast<LONG>(ms / 20));
        return;
    }
    // Short requests spin on the clock, in the units of ZEPT_GetTicks.
    uint32_t then = amiga_clock();
    while ((amiga_clock() - then) * 10u < ms) {
    }
}

// The timer thread: once per vertical blank (or fiftieth of a second without
// graphics.library) it lets the timer core run the timers that are due.
namespace {
std::atomic<int32_t> timer_alive{0}; // a plain flag; atomic only so that the race is defined
std::atomic<ZEPT_Thread *> timer_thread{nullptr};
std::atomic<uint32_t> timer_thread_id{0}; // of the thread inside RunTimer; 0 when none is
Library *GfxBase = nullptr;               // opened once by a timer thread and kept

// Whether the caller is the timer thread, that is, inside one of the timer callbacks (or a
// crash handler that interrupted one): it must never wait for itself.
bool on_timer_thread()
{
    uint32_t id = timer_thread_id.load(std::memory_order_acquire);
    return id != 0 && id == ZEPT_ThreadID();
}

int RunTimer(void *)
{
    uint32_t self = ZEPT_ThreadID();
    timer_thread_id.store(self, std::memory_order_release);
    kprintf("SYSTimer: Entering RunTimer loop...");
    if (GfxBase == nullptr) {
        GfxBase = OpenLibrary("graphics.library", 37);
    }
    while (timer_alive.load(std::memory_order_relaxed) != 0) {
        if (ZEPT_timer_running.load(std::memory_order_relaxed) != 0) {
            ZEPT_ThreadedTimerCheck();
        }
        if (GfxBase != nullptr) {
            WaitTOF();
        } else {
            Delay(1);
        }
    }
    kprintf("SYSTimer: EXITING RunTimer loop...");
    timer_thread_id.compare_exchange_strong(self, 0, std::memory_order_acq_rel);
    return 0;
}

// A timer thread stopped from one of its own callbacks ends by itself once the callback has
// returned; whoever starts or stops the timer next waits for it.
void wait_for_stopped_thread()
{
    if (ZEPT_Thread *thread = timer_thread.load(std::memory_order_acquire); thread != nullptr) {
        ZEPT_WaitThread(thread, nullptr);
        timer_thread.store(nullptr, std::memory_order_release);
    }
}
} // namespace

extern "C" int ZEPT_SYS_TimerInit(void)
{
    kprintf("Creating thread for the timer (NOITIMER)...\n");
    if (on_timer_thread()) { // started again from the callback that stopped it: it goes on
        timer_alive.store(1, std::memory_order_relaxed);
        return ZEPT_SetTimerThreaded(1);
    }
    wait_for_stopped_thread();
    timer_alive.store(1, std::memory_order_relaxed);
    ZEPT_Thread *thread = ZEPT_CreateThread(RunTimer, nullptr);
    timer_thread.store(thread, std::memory_order_release);
    if (thread == nullptr) {
        kprintf("Creazione del thread fallita...\n");
        return -1;
    }
    return ZEPT_SetTimerThreaded(1);
}

extern "C" void ZEPT_SYS_TimerQuit(void)
{
    timer_alive.store(0, std::memory_order_relaxed);
    if (!on_timer_thread()) {
        wait_for_stopped_thread();
    }
}

extern "C" int ZEPT_SYS_StartTimer(void)
{
    ZEPT_SetError("Internal logic error: AmigaOS uses threaded timer");
    return -1;
}

extern "C" void ZEPT_SYS_StopTimer(void) {}
