// Seams through which tests watch and steer the platform stand-in.
#ifndef AMIGA_TESTING_H
#define AMIGA_TESTING_H

#include <string>

#include "amiga/types.h"

struct Task;
struct SignalSemaphore;

// Sees every Delay (argument: the ticks), WaitTOF, OpenLibrary (the version asked for),
// SetWindowTitles, SetPointer, ClearPointer (the window) and CreateNewProc (the process or 0).
// Null removes the hook.
using AmigaCallHook = void (*)(const char *call, IPTR argument);
void amiga_SetCallHook(AmigaCallHook hook);

// Replaces the 100 Hz clock; null restores the real one.
using AmigaClockSource = ULONG (*)(void);
void amiga_SetClockSource(AmigaClockSource source);

// Makes the next CreateNewProc fail.
void amiga_FailNextCreateNewProc(void);
// Makes graphics.library unavailable (or available again).
void amiga_SetGraphicsAvailable(bool available);

// Keeps kprintf output in memory instead of writing it to the debug sink.
void amiga_CaptureDebug(bool capture);
// The captured output so far, which is then forgotten.
std::string amiga_TakeDebugOutput(void);
// Closes the debug sink; the next line that is not captured reads ZEPT_AMIGA_DEBUG again.
void amiga_ChooseDebugSinkAgain(void);

// What tests may know of exec's tasks and semaphores, read under exec's lock.
// How many tasks are queued for the semaphore.
int amiga_SemaphoreWaiters(SignalSemaphore *semaphore);
// The signals the task sleeps for in Wait; 0 while it is not asleep there.
ULONG amiga_SignalsSleptFor(Task *task);
// How often tasks fell asleep (in Wait or queued for a semaphore) and how often a signal or a
// semaphore hand-over woke one, since the program started.
struct AmigaSleepCount {
    unsigned long sleeps;
    unsigned long wakes;
};
AmigaSleepCount amiga_SleepCount(void);

#endif
