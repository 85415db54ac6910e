#ifndef ZEPT_TIMER_H
#define ZEPT_TIMER_H

#include <stdint.h>

#include "ZEPT_begin.h"

/* Milliseconds since the library was first initialised, in steps of 10; wraps modulo 2^32. */
uint32_t ZEPT_GetTicks(void);
/* Waits about ms milliseconds. */
void ZEPT_Delay(uint32_t ms);

/* Called from the timer thread with its interval; returns the next interval, 0 to stop. A
 * callback may add and remove timers, its own among them, and may take the timer subsystem
 * down (ZEPT_QuitSubSystem, ZEPT_Quit): the timer thread then ends once the callback has
 * returned, without anybody waiting for it there.
 * REQUIRES: the callback does not wait for a thread that is adding or removing a timer (the
 * timers stay locked while a callback runs). */
typedef uint32_t (*ZEPT_NewTimerCallback)(uint32_t interval, void *param);
/* Identifies a timer; never null for a timer, never dereferenced, and never given to another
 * timer while the program runs. */
typedef struct ZEPT_TimerIdentifier *ZEPT_TimerID;

/* Runs callback(interval, param) every interval ms (at a resolution of 20 ms) from the timer
 * thread: the timer's identifier, or null with a message for a null callback, when the timer
 * subsystem is down (or going down), or when memory runs out. May be called from any thread. */
ZEPT_TimerID ZEPT_AddTimer(uint32_t interval, ZEPT_NewTimerCallback callback, void *param);
/* Stops a timer: 1, or 0 when there is no such timer, also for a timer that has ended or been
 * removed and when the timer subsystem is down. No callback of it starts afterwards. May be
 * called from any thread. */
int ZEPT_RemoveTimer(ZEPT_TimerID id);

#include "ZEPT_end.h"

#endif
