// Threads on the platform's processes: one "ZEPT subtask" per thread, started through the
// entry record, told apart by their task addresses and ended with a signal to the waiter.
#include <cstdio>
#include <cstdlib>

#include "amiga/debug.h"
#include "core/ZEPT_error_c.h"
#include "thread/ZEPT_thread_c.h"

extern "C" {

const EmulLibEntry RunThreadStruct = {TRAP_LIB, 0, reinterpret_cast<void (*)(void)>(RunTheThread)};
const EmulLibEntry *const RunThread = &RunThreadStruct;

int ZEPT_SYS_CreateThread(ZEPT_Thread *thread, ZEPT_ThreadArgs *args)
{
    kprintf("Sending %lx to the new thread...\n", reinterpret_cast<unsigned long>(args));
    char text[sizeof(long) == 4 ? 12 : 21]; // "%ld" of an address and the terminator
    std::snprintf(text, sizeof text, "%ld",
                  static_cast<long>(reinterpret_cast<std::intptr_t>(args)));
    BPTR output = Output();
    BPTR input = Input();
    const TagItem tags[] = {
        {NP_Output, output},
        {NP_Input, input},
        {NP_Name, reinterpret_cast<IPTR>("ZEPT subtask")},
        {NP_CloseOutput, FALSE},
        {NP_CloseInput, FALSE},
        {NP_StackSize, 20000},
        {NP_Entry, reinterpret_cast<IPTR>(RunThread)},
        {NP_Arguments, reinterpret_cast<IPTR>(text)},
        {TAG_DONE, 0},
    };
    thread->handle = CreateNewProc(tags);
    if (thread->handle == nullptr) {
        ZEPT_SetError("Not enough resources to create thread");
        return -1;
    }
    return 0;
}

void ZEPT_SYS_SetupThread(void) {}

// The watched bits are not cleared before the wait: a notice that came after the caller
// looked at its thread's end mark would be thrown away, and the wait would never end.
void ZEPT_SYS_WaitThread(ZEPT_Thread *)
{
    Wait(SIGBREAKF_CTRL_C | SIGBREAKF_CTRL_F);
}

void ZEPT_SYS_KillThread(ZEPT_Thread *thread)
{
    Signal(&thread->handle->pr_Task, SIGBREAKF_CTRL_C);
}

uint32_t ZEPT_ThreadID(void)
{
    return thread_id();
}

int RunTheThread(void)
{
    // An address with the top bit set comes back through a negative number to the same bits.
    auto *args =
        reinterpret_cast<ZEPT_ThreadArgs *>(static_cast<std::intptr_t>(std::atol(GetArgStr())));
    kprintf("Received data: %lx\n", reinterpret_cast<unsigned long>(args));
    Task *waiter = args->waiter; // read once, before the thread core runs
    ZEPT_RunThread(args);
    Signal(waiter, SIGBREAKF_CTRL_F);
    ZEPT_LeaveThread(args); // the records may be gone from here on
    kprintf("Thread with data %lx ended\n", reinterpret_cast<unsigned long>(args));
    return 0;
}
}
