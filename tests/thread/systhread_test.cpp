// The thread system layer and the thread core: processes, argument text, identifiers,
// end notices, breaks and waiting.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <latch>
#include <new>
#include <string>
#include <thread>

#include "ZEPT.h"
#include "ZEPT_thread_wait.h"
#include "amiga/testing.h"
#include "core/ZEPT_memory_c.h"
#include "thread/ZEPT_thread_c.h"
#include "thread/watchdog.h"

namespace {

// Formats an address as lowercase hex with no prefix, the form the tests compare against the
// thread code's debug lines; 0xa0000010 gives "a0000010".
std::string hex(const void *address)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lx", reinterpret_cast<unsigned long>(address));
    return text;
}

// Collects debug output until a line appears (the test's own bound ends a wait that fails).
class DebugLines {
  public:
    // Starts capturing and throws away anything already captured, so text() holds only output
    // produced after construction.
    DebugLines()
    {
        amiga_CaptureDebug(true);
        amiga_TakeDebugOutput(); // what earlier tests left
    }
    ~DebugLines()
    {
        amiga_CaptureDebug(false);
    }
    const std::string &text()
    {
        // Each call drains the capture into seen_ and returns everything gathered so far, so no
        // output taken is ever dropped.
        return seen_ += amiga_TakeDebugOutput();
    }
    void wait_for(const std::string &line)
    {
        // Has no limit of its own: if the line never appears, the test's Watchdog aborts the
        // process.
        while (text().find(line) == std::string::npos) {
            std::this_thread::yield();
        }
    }

  private:
    std::string seen_;
};

// SetSignal clears the current task's CTRL_C and CTRL_F bits, so a break or end notice left by an
// earlier test cannot end a wait early.
void clear_notices()
{
    SetSignal(0, SIGBREAKF_CTRL_C | SIGBREAKF_CTRL_F);
}

int return_seven(void *)
{
    return 7;
}

// Keeps the thread alive until the test counts the latch down, then ends with status 1.
int wait_at_gate(void *gate)
{
    static_cast<std::latch *>(gate)->wait();
    return 1;
}

TEST(SysThread, ACreationFailureLeavesANullHandleAndOnlyTheSendingLine)
{
    DebugLines debug;
    ZEPT_Thread thread{};
    // Preset to a non-null value so that the null checked below shows the failed creation wrote
    // it.
    thread.handle = reinterpret_cast<Process *>(&thread); // must be overwritten
    ZEPT_ThreadArgs args{return_seven, nullptr, &thread, FindTask(nullptr)};
    // Makes the next process creation fail.
    amiga_FailNextCreateNewProc();
    EXPECT_EQ(ZEPT_SYS_CreateThread(&thread, &args), -1);
    EXPECT_EQ(thread.handle, nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "Not enough resources to create thread");
    // Only the sending line appears, because no process ever started to print the others.
    EXPECT_EQ(debug.text(), "Sending " + hex(&args) + " to the new thread...\n");

    // The public call reports the same failure by returning null.
    amiga_FailNextCreateNewProc();
    EXPECT_EQ(ZEPT_CreateThread(return_seven, nullptr), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "Not enough resources to create thread");
}

TEST(SysThread, TheEntryRecordLeadsToRunTheThread)
{
    EXPECT_EQ(RunThread, &RunThreadStruct);
    EXPECT_EQ(RunThreadStruct.Trap, 0xFF00);
    EXPECT_EQ(RunThreadStruct.Extension, 0);
    EXPECT_EQ(RunThreadStruct.Func, reinterpret_cast<void (*)(void)>(RunTheThread));
}

// What a thread saw of its own process.
struct Seen {
    std::string name;
    std::string arguments;
    ULONG stack_size = 0;
    BOOL close_input = TRUE;
    BOOL close_output = TRUE;
    BPTR input = 0;
    BPTR output = 0;
    uint32_t id = 0;
    uint32_t id_again = 0;
};

int look_at_self(void *data)
{
    auto *seen = static_cast<Seen *>(data);
    // FindTask(nullptr) gives the running task, which here is the thread's own process.
    auto *self = reinterpret_cast<Process *>(FindTask(nullptr));
    seen->name = self->pr_Task.tc_Node.ln_Name;
    seen->arguments = GetArgStr();
    seen->stack_size = static_cast<ULONG>(self->pr_StackSize);
    seen->close_input = (self->pr_Flags & PRF_CLOSEINPUT) != 0 ? TRUE : FALSE;
    seen->close_output = (self->pr_Flags & PRF_CLOSEOUTPUT) != 0 ? TRUE : FALSE;
    seen->input = Input();
    seen->output = Output();
    // Read twice to show that the identifier stays the same within one thread.
    seen->id = ZEPT_ThreadID();
    seen->id_again = ZEPT_ThreadID();
    return 0;
}

TEST(SysThread, EveryThreadIsAZeptSubtaskWithTheCreatorsStreams)
{
    Seen seen;
    ZEPT_Thread *thread = ZEPT_CreateThread(look_at_self, &seen);
    ASSERT_NE(thread, nullptr);
    uint32_t id = ZEPT_GetThreadID(thread);
    // The thread's argument text is expected to be the address of its args record, written in
    // decimal as a signed long.
    std::string arguments =
        std::to_string(static_cast<long>(reinterpret_cast<std::intptr_t>(&thread->args)));
    ZEPT_WaitThread(thread, nullptr);
    EXPECT_EQ(seen.name, "ZEPT subtask");
    EXPECT_EQ(seen.arguments, arguments);
    EXPECT_EQ(seen.stack_size, 20000u);
    EXPECT_EQ(seen.close_input, FALSE);
    EXPECT_EQ(seen.close_output, FALSE);
    EXPECT_EQ(seen.input, Input());
    EXPECT_EQ(seen.output, Output());
    EXPECT_EQ(seen.id, id);
    EXPECT_EQ(seen.id_again, id);
    EXPECT_NE(seen.id, 0u);
    // The thread's identifier differs from the creator's, and the creator's own identifier is
    // stable and nonzero.
    EXPECT_NE(seen.id, ZEPT_ThreadID());
    EXPECT_EQ(ZEPT_ThreadID(), ZEPT_ThreadID());
    EXPECT_NE(ZEPT_ThreadID(), 0u);
}

// The argument record at an address with bit 31 set: on the 32-bit target its text is
// negative, and every host finds the same record again.
TEST(SysThread, AnArgumentAddressWithTheTopBitSetTravelsIntact)
{
    Watchdog watchdog("the top-bit argument test");
    // MAP_FIXED_NOREPLACE fails rather than replacing an existing mapping, and on failure the test
    // is skipped.
    void *hint = reinterpret_cast<void *>(std::uintptr_t{0xA0000000});
    void *memory = mmap(hint, 4096, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (memory == MAP_FAILED) {
        GTEST_SKIP() << "no memory at 0xA0000000 on this host";
    }
    DebugLines debug;
    // Placement new builds the record inside that page, so &thread->args has bit 31 set.
    auto *thread = new (memory) ZEPT_Thread{};
    Seen seen;
    thread->args = ZEPT_ThreadArgs{look_at_self, &seen, thread, FindTask(nullptr)};
    ASSERT_EQ(ZEPT_SYS_CreateThread(thread, &thread->args), 0);
    // A system-level wait can return before the thread has ended, as the break test shows, so the
    // loop runs until the state reads thread_ended.
    while (thread->state.load() != thread_ended) {
        ZEPT_SYS_WaitThread(thread);
    }
    // On a 32-bit long, an address such as 0xA0000000 reads as -1610612736, which is why the text
    // begins with '-'.
    long expected = static_cast<long>(reinterpret_cast<std::intptr_t>(&thread->args));
    EXPECT_EQ(seen.arguments, std::to_string(expected));
    if (sizeof(long) == 4) {
        EXPECT_EQ(seen.arguments[0], '-');
    }
    std::string address = hex(&thread->args);
    // The end line can appear after the state changes, so the test waits for it before comparing
    // the whole output.
    debug.wait_for("Thread with data " + address + " ended\n");
    EXPECT_EQ(debug.text(), "Sending " + address + " to the new thread...\nReceived data: " +
                                address + "\nThread with data " + address + " ended\n");
    // Memory from placement new is released by an explicit destructor call followed by unmapping
    // the page.
    thread->~ZEPT_Thread();
    munmap(memory, 4096);
}

TEST(SysThread, ABreakToTheWaitingTaskEndsTheWait)
{
    Watchdog watchdog("the break test");
    // A stale break bit would end the wait without proving that the breaker's signal did.
    clear_notices();
    Task *self = FindTask(nullptr);
    std::thread breaker([self] { Signal(self, SIGBREAKF_CTRL_C); });
    // A null thread is waited for until a break arrives; here the break comes from the other
    // thread.
    ZEPT_SYS_WaitThread(nullptr);
    breaker.join();
}

int wait_for_break(void *ended)
{
    Wait(SIGBREAKF_CTRL_C);
    static_cast<std::latch *>(ended)->count_down();
    return 0;
}

// gate holds the thread back, done shows whether it got past the gate, and ended tells the test it
// has finished.
struct Ignoring {
    std::latch gate{1};
    std::latch ended{1};
    std::atomic<bool> done{false};
};

int ignore_break(void *data)
{
    auto *ignoring = static_cast<Ignoring *>(data);
    ignoring->gate.wait();
    ignoring->done = true;
    ignoring->ended.count_down();
    return 0;
}

TEST(Threads, KillSendsABreakAndReturnsAtOnce)
{
    Watchdog watchdog("the kill test");
    std::latch ended(1);
    ZEPT_KillThread(ZEPT_CreateThread(wait_for_break, &ended));
    ended.wait(); // the thread saw the break and frees its record itself

    Ignoring ignoring;
    ZEPT_KillThread(ZEPT_CreateThread(ignore_break, &ignoring));
    // KillThread has already returned while the thread is still held at its gate, so it does not
    // wait.
    EXPECT_FALSE(ignoring.done);
    ignoring.gate.count_down();
    ignoring.ended.wait();
    // Null arguments to kill and wait are expected to return.
    ZEPT_KillThread(nullptr);
    ZEPT_WaitThread(nullptr, nullptr);
}

TEST(Threads, WaitingReturnsForAThreadThatEndedBeforeTheCall)
{
    Watchdog watchdog("waiting for an ended thread");
    DebugLines debug;
    ZEPT_Thread *thread = ZEPT_CreateThread(return_seven, nullptr);
    ASSERT_NE(thread, nullptr);
    debug.wait_for("Thread with data " + hex(&thread->args) + " ended\n");
    clear_notices(); // the end notice is gone; the thread core still knows
    int status = 0;
    ZEPT_WaitThread(thread, &status);
    EXPECT_EQ(status, 7);
}

// The waiter's task is inside Wait with no notice pending.
bool blocked_in_wait(Task *task)
{
    return amiga_SignalsSleptFor(task) != 0;
}

TEST(Threads, WaitingDoesNotReturnForAnotherThreadOfTheSameWaiter)
{
    Watchdog watchdog("waiting among two threads");
    DebugLines debug;
    clear_notices();
    std::latch gate_a(1);
    std::latch gate_b(1);
    ZEPT_Thread *a = ZEPT_CreateThread(wait_at_gate, &gate_a);
    ZEPT_Thread *b = ZEPT_CreateThread(wait_at_gate, &gate_b);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::string a_ended = "Thread with data " + hex(&a->args) + " ended\n";
    Task *self = FindTask(nullptr);
    std::atomic<bool> returned{false};
    // Lets a end and waits for its end line. It then waits until the main task is asleep in Wait
    // again, which shows that a's notice did not end the wait for b, and only then releases b.
    std::thread helper([&] {
        gate_a.count_down();
        debug.wait_for(a_ended); // a's notice has been sent
        while (!blocked_in_wait(self)) {
            std::this_thread::yield();
        }
        EXPECT_FALSE(returned);
        gate_b.count_down();
    });
    ZEPT_WaitThread(b, nullptr);
    returned = true;
    helper.join();
    ZEPT_WaitThread(a, nullptr); // ended long ago: returns at once
}

TEST(Threads, ATaskOtherThanTheCreatorCanWait)
{
    Watchdog watchdog("waiting from another task");
    std::latch gate(1);
    ZEPT_Thread *thread = ZEPT_CreateThread(wait_at_gate, &gate);
    ASSERT_NE(thread, nullptr);
    int status = 0;
    std::thread waiter([&] { ZEPT_WaitThread(thread, &status); });
    // The thread is held at its gate until a waiter other than the creator has registered, so that
    // waiter is the one its end must reach.
    while (thread->state.load() == 0) { // until the waiter has registered
        std::this_thread::yield();
    }
    gate.count_down();
    waiter.join();
    EXPECT_EQ(status, 1);
}

TEST(Threads, ARecordThatCannotBeAllocatedIsReported)
{
    // Makes the next allocation fail; -1 afterwards turns the failures off again.
    ZEPT_FailAllocationAfter(0);
    EXPECT_EQ(ZEPT_CreateThread(return_seven, nullptr), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "Out of memory");
    ZEPT_FailAllocationAfter(-1);
}

} // namespace
