// dos.library: processes, their streams and arguments, and Delay.
#ifndef AMIGA_DOS_H
#define AMIGA_DOS_H

#include "amiga/exec.h"

constexpr ULONG NP_Dummy = TAG_USER + 1000;
constexpr ULONG NP_Entry = NP_Dummy + 3;       // 0x800003EB
constexpr ULONG NP_Input = NP_Dummy + 4;       // 0x800003EC
constexpr ULONG NP_Output = NP_Dummy + 5;      // 0x800003ED
constexpr ULONG NP_CloseInput = NP_Dummy + 6;  // 0x800003EE
constexpr ULONG NP_CloseOutput = NP_Dummy + 7; // 0x800003EF
constexpr ULONG NP_StackSize = NP_Dummy + 11;  // 0x800003F3
constexpr ULONG NP_Name = NP_Dummy + 12;       // 0x800003F4
constexpr ULONG NP_Arguments = NP_Dummy + 21;  // 0x800003FD

// The record through which process start-up enters a native function.
constexpr UWORD TRAP_LIB = 0xFF00;
struct EmulLibEntry {
    UWORD Trap;      // TRAP_LIB
    UWORD Extension; // 0
    void (*Func)(void);
};

// Bits of pr_Flags: the streams that dos closes when the process ends.
constexpr LONG PRF_CLOSEINPUT = 1 << 3;
constexpr LONG PRF_CLOSEOUTPUT = 1 << 4;

struct Process {
    Task pr_Task;
    LONG pr_StackSize; // as requested; the host thread may get more
    BPTR pr_CIS;       // input stream
    BPTR pr_COS;       // output stream
    LONG pr_Flags;
    STRPTR pr_Arguments; // the process's own copy
    // stand-in
    char *pr_NameCopy;    // behind pr_Task.tc_Node.ln_Name
    Process *pr_PoolNext; // the free list of records
};

// Creates and starts a process as the tags say: NP_Entry must be an EmulLibEntry with
// TRAP_LIB and extension 0. Null on failure or for any other entry.
Process *CreateNewProc(const TagItem *tags);
// The running process's argument text; null for a task that has none.
STRPTR GetArgStr(void);
BPTR Input(void);
BPTR Output(void);
// Sleeps for the given number of fiftieths of a second.
void Delay(LONG ticks);

#endif
