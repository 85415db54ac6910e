/*
 * Stands in for dos.library processes on host threads. CreateNewProc folds its tag list onto
 * defaults, fills a pooled process record and starts a detached pthread, which adopts the record
 * as its task and calls the entry. Input, Output and GetArgStr read the calling task's record.
 */
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "amiga/standin.h"
#include "amiga/testing.h"

namespace {

// What a process inherits when no stream is given, and what plain tasks use.
constexpr BPTR standard_input = 1;
constexpr BPTR standard_output = 2;

// The host needs more stack than a 68k-era process asks for (sanitizers most of all).
constexpr std::size_t host_stack_minimum = 1024 * 1024;

// Set by amiga_FailNextCreateNewProc and cleared by the next CreateNewProc, whose creation it
// refuses.
std::atomic<bool> fail_next_creation{false};

char *copy_text(CONST_STRPTR text)
{
    return text != nullptr ? strdup(text) : nullptr;
}

// Hand-over to the new thread, on the heap since the creator may return before the thread starts.
struct Start {
    Process *process;
    void (*entry)(void);
};

void *run_process(void *argument)
{
    Start start = *static_cast<Start *>(argument);
    std::free(argument);
    // Making the record this thread's task lets FindTask, Input and GetArgStr inside the entry see
    // it, and returns the record to the pool when the thread ends.
    amiga::adopt(start.process);
    start.entry();
    return nullptr;
}

Process *caller()
{
    return reinterpret_cast<Process *>(FindTask(nullptr));
}

} // namespace

void amiga_FailNextCreateNewProc(void)
{
    fail_next_creation.store(true);
}

Process *CreateNewProc(const TagItem *tags)
{
    const EmulLibEntry *entry = nullptr;
    CONST_STRPTR name = nullptr;
    CONST_STRPTR arguments = nullptr;
    // Streams default to the creator's own, which are 1 and 2 when the creator is a plain task.
    BPTR input = Input();
    BPTR output = Output();
    LONG stack_size = 4096;
    LONG flags = PRF_CLOSEINPUT | PRF_CLOSEOUTPUT;
    for (const TagItem *tag = tags; tag != nullptr && tag->ti_Tag != TAG_DONE; ++tag) {
        switch (tag->ti_Tag) {
        case NP_Entry:
            entry = reinterpret_cast<const EmulLibEntry *>(tag->ti_Data);
            break;
        case NP_Input:
            input = tag->ti_Data;
            break;
        case NP_Output:
            output = tag->ti_Data;
            break;
        case NP_CloseInput:
            // A nonzero value sets the close bit and zero clears it; a later tag overrides an
            // earlier one.
            flags = tag->ti_Data != 0 ? flags | PRF_CLOSEINPUT : flags & ~PRF_CLOSEINPUT;
            break;
        case NP_CloseOutput:
            flags = tag->ti_Data != 0 ? flags | PRF_CLOSEOUTPUT : flags & ~PRF_CLOSEOUTPUT;
            break;
        case NP_StackSize:
            stack_size = static_cast<LONG>(tag->ti_Data);
            break;
        case NP_Name:
            name = reinterpret_cast<CONST_STRPTR>(tag->ti_Data);
            break;
        case NP_Arguments:
            arguments = reinterpret_cast<CONST_STRPTR>(tag->ti_Data);
            break;
        default:
            break; // tags the stand-in does not know are ignored, as dos does
        }
    }
    Process *process = nullptr;
    // The pending failure is consumed even when the entry is refused for another reason.
    bool refused = fail_next_creation.exchange(false) || entry == nullptr ||
                   entry->Trap != TRAP_LIB || entry->Extension != 0 || entry->Func == nullptr;
    if (!refused) {
        process = amiga::new_process_record();
    }
    if (process != nullptr) {
        process->pr_Task.tc_Node.ln_Type = NT_PROCESS;
        process->pr_NameCopy = copy_text(name);
        process->pr_Task.tc_Node.ln_Name = process->pr_NameCopy;
        process->pr_Arguments = copy_text(arguments); // the creator's buffer may go away
        process->pr_CIS = input;
        process->pr_COS = output;
        process->pr_StackSize = stack_size;
        process->pr_Flags = flags;

        auto *start = static_cast<Start *>(std::malloc(sizeof(Start)));
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        // A request of 4096 bytes gets a 1 MiB host stack, while pr_StackSize still reads 4096.
        pthread_attr_setstacksize(
            &attributes,
            std::max<std::size_t>(static_cast<std::size_t>(stack_size), host_stack_minimum));
        pthread_t thread;
        if (start != nullptr) {
            *start = Start{process, entry->Func};
        }
        // On failure the record goes back to the pool, which frees the name and argument copies.
        if (start == nullptr || pthread_create(&thread, &attributes, run_process, start) != 0) {
            std::free(start);
            amiga::recycle(process);
            process = nullptr;
        }
        pthread_attr_destroy(&attributes);
    }
    // The hook sees the record's address, or 0 on failure.
    amiga::report("CreateNewProc", reinterpret_cast<IPTR>(process));
    return process;
}

STRPTR GetArgStr(void)
{
    return caller()->pr_Arguments;
}

BPTR Input(void)
{
    Process *self = caller();
    return self->pr_Task.tc_Node.ln_Type == NT_PROCESS ? self->pr_CIS : standard_input;
}

BPTR Output(void)
{
    Process *self = caller();
    return self->pr_Task.tc_Node.ln_Type == NT_PROCESS ? self->pr_COS : standard_output;
}

void Delay(LONG ticks)
{
    amiga::report("Delay", static_cast<IPTR>(ticks));
    if (ticks <= 0) {
        return;
    }
    // One tick is 20 ms: 3 ticks give 60,000,000 ns, a pause of 0 s and 60,000,000 ns.
    long long ns = static_cast<long long>(ticks) * 20'000'000LL;
    timespec pause{static_cast<time_t>(ns / 1'000'000'000LL),
                   static_cast<long>(ns % 1'000'000'000LL)};
    // An interrupted nanosleep leaves the remaining time in pause, so the loop sleeps only the
    // rest.
    while (nanosleep(&pause, &pause) != 0) {
    }
}
