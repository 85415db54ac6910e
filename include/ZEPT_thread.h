#ifndef ZEPT_THREAD_H
#define ZEPT_THREAD_H

#include <stdint.h>

#include "ZEPT_begin.h"

typedef struct ZEPT_Thread ZEPT_Thread;

/* Starts fn(data) in a new thread: the thread record, or null with a message.
 * REQUIRES: the task that creates a thread is the one that waits for it or kills it. */
ZEPT_Thread *ZEPT_CreateThread(int (*fn)(void *), void *data);
/* The calling thread's identifier: the address of its platform task, never 0. */
uint32_t ZEPT_ThreadID(void);
/* The identifier of the given thread; 0 for null. */
uint32_t ZEPT_GetThreadID(ZEPT_Thread *thread);
/* Returns once the thread's function has returned, stores its result in *status
 * (unless status is null) and frees the record; a null thread is ignored. */
void ZEPT_WaitThread(ZEPT_Thread *thread, int *status);
/* Sends the thread a break and gives up the record, which the thread frees when it ends;
 * the thread is not stopped by force. A null thread is ignored. */
void ZEPT_KillThread(ZEPT_Thread *thread);

#include "ZEPT_end.h"

#endif
