#ifndef ZEPT_MUTEX_H
#define ZEPT_MUTEX_H

#include <stdint.h>

#include "ZEPT_begin.h"

/* A condition-variable time limit that means none. */
#define ZEPT_MUTEX_MAXWAIT UINT32_C(0xFFFFFFFF)

/* Semaphores: locks with a holder and a nesting count. A new one is free whatever the
 * initial value; to wait is to obtain it, to post is to release one level. */
typedef struct ZEPT_Semaphore ZEPT_Semaphore;

ZEPT_Semaphore *ZEPT_CreateSemaphore(uint32_t initial_value);
/* REQUIRES: no thread holds or waits for the semaphore. */
void ZEPT_DestroySemaphore(ZEPT_Semaphore *sem);
/* Waits for the semaphore: 1, or -1 for null. */
int ZEPT_SemTryWait(ZEPT_Semaphore *sem);
/* Tries, sleeps timeout ms, tries once more: non-zero when obtained, 0 when not, -1 for null;
 * a timeout of 0 waits as ZEPT_SemTryWait does. */
int ZEPT_SemWaitTimeout(ZEPT_Semaphore *sem, uint32_t timeout);
/* Waits for the semaphore: 0, or -1 for null. */
int ZEPT_SemWait(ZEPT_Semaphore *sem);
/* Releases one level: 0, or -1 for null. */
int ZEPT_SemPost(ZEPT_Semaphore *sem);
/* The nesting count (a snapshot); 0 for null. */
uint32_t ZEPT_SemValue(ZEPT_Semaphore *sem);

/* Recursive mutexes with an owner. */
typedef struct ZEPT_Mutex ZEPT_Mutex;

ZEPT_Mutex *ZEPT_CreateMutex(void);
/* REQUIRES: no thread holds or waits for the mutex. */
void ZEPT_DestroyMutex(ZEPT_Mutex *mutex);
/* Locks, waiting while another thread owns it: 0, or -1 for null. */
int ZEPT_mutexP(ZEPT_Mutex *mutex);
/* Unlocks one level: 0, or -1 for null or when the caller is not the owner. */
int ZEPT_mutexV(ZEPT_Mutex *mutex);

/* Condition variables. */
typedef struct ZEPT_Cond ZEPT_Cond;

ZEPT_Cond *ZEPT_CreateCond(void);
/* REQUIRES: no thread waits on the condition variable or signals it. A thread woken by a
 * signal or broadcast that has returned counts as gone, also while it takes its mutex back. */
void ZEPT_DestroyCond(ZEPT_Cond *cond);
/* Wakes one waiting thread and waits for its answer: 0, or -1 for null. */
int ZEPT_CondSignal(ZEPT_Cond *cond);
/* Wakes every waiting thread and waits for their answers: 0, or -1 for null. */
int ZEPT_CondBroadcast(ZEPT_Cond *cond);
/* REQUIRES: the caller holds mutex. Waits for a signal for at most ms milliseconds
 * (ZEPT_MUTEX_MAXWAIT: without limit) and holds mutex again on return: non-zero when
 * signalled, 0 when the time ran out; 1 for a limit of 0; -1 for null. */
int ZEPT_CondWaitTimeout(ZEPT_Cond *cond, ZEPT_Mutex *mutex, uint32_t ms);
/* REQUIRES: the caller holds mutex. Waits for a signal: 0, or -1 for null. */
int ZEPT_CondWait(ZEPT_Cond *cond, ZEPT_Mutex *mutex);

#include "ZEPT_end.h"

#endif
