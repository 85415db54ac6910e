// The records of threads and locks, and the thread system layer, as the library's modules
// (the thread core, the timer thread and the locks) share them.
#ifndef ZEPT_THREAD_C_H
#define ZEPT_THREAD_C_H

#include <atomic>
#include <cstdint>

#include "ZEPT_mutex.h"
#include "ZEPT_thread.h"
#include "amiga/dos.h"

// What travels to a new thread: its address is the thread's only argument.
struct ZEPT_ThreadArgs {
    int (*func)(void *);
    void *data;
    ZEPT_Thread *info;
    Task *waiter; // told by the end notice when func has returned
};

struct ZEPT_Thread {
    uint32_t threadid;
    Process *handle; // the process that runs the thread; null when creation failed
    int status;      // func's result
    // The thread core's waiting protocol, which alone gives it meaning; 0 at creation.
    std::atomic<std::uintptr_t> state;
    // Set by the first of the thread (once its end notices are out) and the task that gives
    // it up to be done with the record; the second frees it. A waiting task lets the thread
    // go first.
    std::atomic<bool> one_side_gone;
    ZEPT_ThreadArgs args; // lives as long as the record
};

// The public kind is exactly the platform's signal semaphore. The counting kind, made only
// for condition variables, uses it as a lock over a count of units and a queue of waiters.
struct SemaphoreWaiter;
struct ZEPT_Semaphore {
    SignalSemaphore sem;
    bool counting;
    std::atomic<int32_t> units; // counting kind: posts not yet taken
    SemaphoreWaiter *first;
    SemaphoreWaiter *last;
};

struct ZEPT_Mutex {
    int32_t recursive;
    std::atomic<uint32_t> owner; // written only by the owner; others compare it with their own
    ZEPT_Semaphore *sem;
};

struct ZEPT_Cond {
    ZEPT_Mutex *lock;
    int32_t waiting;
    int32_t signals;
    ZEPT_Semaphore *wait_sem;
    ZEPT_Semaphore *wait_done;
};

extern "C" {

// The thread system layer.
int ZEPT_SYS_CreateThread(ZEPT_Thread *thread, ZEPT_ThreadArgs *args);
void ZEPT_SYS_SetupThread(void);
void ZEPT_SYS_WaitThread(ZEPT_Thread *thread);
void ZEPT_SYS_KillThread(ZEPT_Thread *thread);
// Where every new thread's process starts; the entry record leads to it.
int RunTheThread(void);
extern const EmulLibEntry RunThreadStruct;
extern const EmulLibEntry *const RunThread;

// The thread core: runs args->func in the new thread and returns when it has returned.
void ZEPT_RunThread(void *args);
// The thread core, called by the new thread once the end notice is out: from then on the
// thread touches neither record.
void ZEPT_LeaveThread(void *args);

// A counting semaphore with no units: a post is kept until a wait takes it.
ZEPT_Semaphore *ZEPT_CreateCountingSemaphore(void);
// Takes the semaphore without waiting: non-zero when taken, 0 when not, -1 for null.
int ZEPT_SemAttempt(ZEPT_Semaphore *sem);
}

// The calling thread's identifier, as ZEPT_ThreadID gives it, without a call.
inline uint32_t thread_id()
{
    return static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(FindTask(nullptr)));
}

#endif
