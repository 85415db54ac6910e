// exec.library: tasks, signals, signal semaphores and libraries, on POSIX threads.
// The records carry the fields the library uses, in the platform's order and with its types;
// what the stand-in needs beyond them follows, marked as its own.
#ifndef AMIGA_EXEC_H
#define AMIGA_EXEC_H

#include <condition_variable>

#include "amiga/types.h"

constexpr ULONG SIGF_SINGLE = 0x00000010;
constexpr ULONG SIGBREAKF_CTRL_C = 0x00001000;
constexpr ULONG SIGBREAKF_CTRL_D = 0x00002000;
constexpr ULONG SIGBREAKF_CTRL_E = 0x00004000;
constexpr ULONG SIGBREAKF_CTRL_F = 0x00008000;

constexpr UBYTE NT_TASK = 1;
constexpr UBYTE NT_PROCESS = 13;

// Task states.
constexpr UBYTE TS_RUN = 2;
constexpr UBYTE TS_READY = 3; // woken, not yet running again
constexpr UBYTE TS_WAIT = 4;

struct Node {
    UBYTE ln_Type;
    CONST_STRPTR ln_Name;
};

// A task record exists for every thread from its first FindTask(nullptr) to its end, at an
// address below 4 GiB on every host, so that the address serves as a 32-bit identifier.
// Its fields change only under exec's one lock.
struct Task {
    Node tc_Node;
    UBYTE tc_State;
    ULONG tc_SigWait;  // signals the task sleeps for in Wait
    ULONG tc_SigRecvd; // signals received and not yet taken
    // stand-in
    std::condition_variable tc_Wake; // the task sleeps on it in state TS_WAIT
};

// The calling task for a null name; other names are not looked up by this stand-in.
Task *FindTask(CONST_STRPTR name);
// Sets signals in a task and wakes it if it waits for one of them.
void Signal(Task *task, ULONG signals);
// Blocks until a signal of the mask is set; returns and clears the received bits of the mask.
// An empty mask returns 0 at once.
ULONG Wait(ULONG mask);
// Sets the calling task's signals named in mask to newSignals; returns the old signals.
ULONG SetSignal(ULONG newSignals, ULONG mask);

namespace amiga {
struct SemaphoreWaiter;
}

// A lock with a holder, a nesting count and a first-come queue of waiters. It must be
// filled with zeros and made ready by InitSemaphore before use; it needs no clean-up.
// Its fields change only under exec's one lock; ss_NestCount may be read without it, as a
// snapshot (through std::atomic_ref, as the stand-in writes it).
struct SignalSemaphore {
    Node ss_Link;
    WORD ss_NestCount;  // 0 when free
    Task *ss_Owner;     // null when free
    WORD ss_QueueCount; // waiters minus one, as exec keeps it
    // stand-in
    LONG ss_Overflow; // levels held beyond the 32767 that ss_NestCount can show
    amiga::SemaphoreWaiter *ss_First;
    amiga::SemaphoreWaiter *ss_Last;
};

void InitSemaphore(SignalSemaphore *semaphore);
// Holds the semaphore one level deeper, waiting while another task holds it.
void ObtainSemaphore(SignalSemaphore *semaphore);
// As ObtainSemaphore without waiting: TRUE when the caller now holds it, FALSE otherwise.
ULONG AttemptSemaphore(SignalSemaphore *semaphore);
// Releases one level of the holder's nesting, whichever task calls it; at 0 the semaphore
// passes to the first waiter or becomes free. A release of a free semaphore does nothing.
void ReleaseSemaphore(SignalSemaphore *semaphore);

struct Library {
    Node lib_Node;
    UWORD lib_Version;
};

// graphics.library and intuition.library, version 40; null for other names or versions.
Library *OpenLibrary(CONST_STRPTR name, ULONG version);
void CloseLibrary(Library *library);

#endif
