#ifndef ZEPT_TIMER_H
#define ZEPT_TIMER_H

#include <stdint.h>

#include "ZEPT_begin.h"

/* Milliseconds since the library was first initialised, in steps of 10; wraps modulo 2^32. */
uint32_t ZEPT_GetTicks(void);
/* Waits about ms milliseconds. */
void ZEPT_Delay(uint32_t ms);

/* Called from the timer thread with its interval; returns the next interval, 0 to stop. */
typedef uint32_t (*ZEPT_NewTimerCallback)(uint32_t interval, void *param);
typedef struct ZEPT_TimerRecord *ZEPT_TimerID;

/* Runs callback(interval, param) every interval ms (at a resolution of 20 ms) from the timer
 * thread: the timer, or null with a message when the timer subsystem is down. */
ZEPT_TimerID ZEPT_AddTimer(uint32_t interval, ZEPT_NewTimerCallback callback, void *param);
/* Stops a timer: 1, or 0 when there is no such timer. No callback of it runs afterwards. */
int ZEPT_RemoveTimer(ZEPT_TimerID id);

#include "ZEPT_end.h"

#endif
