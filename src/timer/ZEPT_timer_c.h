// Ticks and the timer core, as the library's modules see them.
#ifndef ZEPT_TIMER_C_H
#define ZEPT_TIMER_C_H

#include <atomic>

#include "ZEPT_timer.h"

extern "C" {

// Sets the zero point of ZEPT_GetTicks.
void ZEPT_StartTicks(void);

// The timer core: negative when the timer subsystem did not come up.
int ZEPT_TimerInit(void);
void ZEPT_TimerQuit(void);
// Non-zero while timers are added; read by the timer thread on every pass.
extern std::atomic<int> ZEPT_timer_running;
// Runs the callbacks of the timers that are due; called from the timer thread.
void ZEPT_ThreadedTimerCheck(void);
// Switches the timer core to threaded mode (or out of it): 0.
int ZEPT_SetTimerThreaded(int value);

// The timer system layer: the timer thread's start (the result of ZEPT_SetTimerThreaded(1),
// or -1) and stop, and the timer driven by other means, which this platform lacks.
int ZEPT_SYS_TimerInit(void);
void ZEPT_SYS_TimerQuit(void);
int ZEPT_SYS_StartTimer(void);
void ZEPT_SYS_StopTimer(void);
}

#endif
