#ifndef ZEPT_THREAD_H
#define ZEPT_THREAD_H

#include <stdint.h>

#include "ZEPT_begin.h"

typedef struct ZEPT_Thread ZEPT_Thread;

/* Starts fn(data) in a new thread: the thread record, or null with a message (also for a
 * null fn). The record is given back by exactly one ZEPT_WaitThread or ZEPT_KillThread.
 * REQUIRES: the task that creates a thread is the one that waits for it or kills it (another
 * task may wait for it, but then the creator's end notice is not cleared). */
ZEPT_Thread *ZEPT_CreateThread(int (*fn)(void *), void *data);
/* The calling thread's identifier: the address of its platform task, never 0. */
uint32_t ZEPT_ThreadID(void);
/* The identifier of the given thread; 0 for null. */
uint32_t ZEPT_GetThreadID(ZEPT_Thread *thread);
/* Returns once the thread's function has returned, stores its result in *status
 * (unless status is null) and frees the record; a null thread is ignored. The thread's end
 * notice (the CTRL-F signal) is not left pending on the caller, nor any other CTRL-F that
 * arrived meanwhile. REQUIRES: not called by the thread itself. */
void ZEPT_WaitThread(ZEPT_Thread *thread, int *status);
/* Sends the thread a break and gives up the record, which the thread frees when it ends;
 * the thread is not stopped by force. A null thread is ignored. */
void ZEPT_KillThread(ZEPT_Thread *thread);

#include "ZEPT_end.h"

#endif
