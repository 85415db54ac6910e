// Ticks and the timer core, as the library's modules see them.
#ifndef ZEPT_TIMER_C_H
#define ZEPT_TIMER_C_H

#include "ZEPT_timer.h"

extern "C" {

// Sets the zero point of ZEPT_GetTicks.
void ZEPT_StartTicks(void);

// The timer core: negative when the timer subsystem did not come up.
int ZEPT_TimerInit(void);
void ZEPT_TimerQuit(void);
}

#endif
