// Millisecond ticks and delays on the platform's 100 Hz clock and dos.library Delay.
#include "timer/ZEPT_timer_c.h"

#include "amiga/clock.h"
#include "amiga/dos.h"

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
