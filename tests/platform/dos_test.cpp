// The stand-in's processes, Delay, graphics, Intuition and debug output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "amiga/debug.h"
#include "amiga/dos.h"
#include "amiga/graphics.h"
#include "amiga/intuition.h"
#include "amiga/testing.h"

namespace {

// What the last started process saw of itself; written before it signals its creator.
struct Seen {
    std::string name;
    std::string arguments;
    ULONG stack_size;
    LONG flags;
    BPTR input;
    BPTR output;
    UBYTE type;
};
// The entry function takes no arguments, so the process reports through globals. Its fields are
// written before the signal, so the creator reads them only after Wait returns.
Seen seen;
Task *creator;

void observe()
{
    // FindTask(nullptr) returns the running task. Here that is the process made by CreateNewProc,
    // so the cast reaches its Process fields.
    auto *self = reinterpret_cast<Process *>(FindTask(nullptr));
    CONST_STRPTR name = self->pr_Task.tc_Node.ln_Name;
    // A missing name or argument string is stored as "" so tests can compare strings.
    seen.name = name != nullptr ? name : "";
    seen.arguments = GetArgStr() != nullptr ? GetArgStr() : "";
    seen.stack_size = static_cast<ULONG>(self->pr_StackSize);
    seen.flags = self->pr_Flags;
    seen.input = Input();
    seen.output = Output();
    seen.type = self->pr_Task.tc_Node.ln_Type;
    // The signal comes last, after every field of seen is written.
    Signal(creator, SIGBREAKF_CTRL_F);
}

const EmulLibEntry observe_entry = {TRAP_LIB, 0, observe};

class Processes : public ::testing::Test {
  protected:
    void SetUp() override
    {
        creator = FindTask(nullptr);
        // Clearing CTRL_F drops a signal left by an earlier test, so wait_for_process blocks until
        // this test's process signals.
        SetSignal(0, SIGBREAKF_CTRL_F);
    }
    void wait_for_process()
    {
        Wait(SIGBREAKF_CTRL_F);
    }
};

TEST_F(Processes, StartThroughTheEntryRecordWithTheirTags)
{
    char arguments[16];
    std::strcpy(arguments, "-12345");
    const TagItem tags[] = {
        {NP_Output, 77},
        {NP_Input, 66},
        {NP_Name, reinterpret_cast<IPTR>("ZEPT subtask")},
        {NP_CloseOutput, FALSE},
        {NP_CloseInput, FALSE},
        {NP_StackSize, 20000},
        {NP_Entry, reinterpret_cast<IPTR>(&observe_entry)},
        {NP_Arguments, reinterpret_cast<IPTR>(arguments)},
        {TAG_DONE, 0},
    };
    Process *process = CreateNewProc(tags);
    ASSERT_NE(process, nullptr);
    // The caller's buffer is overwritten (keeping its terminator) before the process reads it, so
    // "-12345" can only come from a copy taken at creation.
    std::memset(arguments, 'x', sizeof arguments - 1); // the creator's buffer goes away
    wait_for_process();
    EXPECT_EQ(seen.name, "ZEPT subtask");
    EXPECT_EQ(seen.arguments, "-12345");
    EXPECT_EQ(seen.stack_size, 20000u);
    EXPECT_EQ(seen.flags & (PRF_CLOSEINPUT | PRF_CLOSEOUTPUT), 0);
    EXPECT_EQ(seen.input, 66u);
    EXPECT_EQ(seen.output, 77u);
    EXPECT_EQ(seen.type, NT_PROCESS);
}

TEST_F(Processes, InheritTheCreatorsStreamsWhenNoneAreGiven)
{
    const TagItem tags[] = {{NP_Entry, reinterpret_cast<IPTR>(&observe_entry)}, {TAG_DONE, 0}};
    ASSERT_NE(CreateNewProc(tags), nullptr);
    wait_for_process();
    EXPECT_EQ(seen.input, Input());
    EXPECT_EQ(seen.output, Output());
    // The creator's input and output differ, so inherited streams that were swapped would be
    // caught.
    EXPECT_NE(Input(), Output());
    EXPECT_EQ(seen.arguments, "");
}

TEST_F(Processes, WithoutStreamTagsTheyTakeTheCreatorsStreamsAndCloseThem)
{
    const TagItem tags[] = {{NP_Entry, reinterpret_cast<IPTR>(&observe_entry)}, {TAG_DONE, 0}};
    ASSERT_NE(CreateNewProc(tags), nullptr);
    wait_for_process();
    EXPECT_EQ(seen.input, Input());
    EXPECT_EQ(seen.output, Output());
    EXPECT_EQ(seen.flags & (PRF_CLOSEINPUT | PRF_CLOSEOUTPUT), PRF_CLOSEINPUT | PRF_CLOSEOUTPUT);
    EXPECT_EQ(seen.name, "");
    EXPECT_EQ(seen.arguments, "");
}

TEST_F(Processes, AnyOtherEntryRecordIsRefused)
{
    // A different trap, a nonzero extension, a null function, a null record and a missing entry
    // tag each make creation return null.
    const EmulLibEntry wrong_trap = {0x4EF9, 0, observe};
    const EmulLibEntry wrong_extension = {TRAP_LIB, 1, observe};
    const EmulLibEntry no_function = {TRAP_LIB, 0, nullptr};
    for (const EmulLibEntry *entry : {&wrong_trap, &wrong_extension, &no_function,
                                      static_cast<const EmulLibEntry *>(nullptr)}) {
        const TagItem tags[] = {{NP_Entry, reinterpret_cast<IPTR>(entry)}, {TAG_DONE, 0}};
        EXPECT_EQ(CreateNewProc(tags), nullptr);
    }
    const TagItem no_entry[] = {{TAG_DONE, 0}};
    EXPECT_EQ(CreateNewProc(no_entry), nullptr);
}

TEST_F(Processes, ATestCanMakeTheNextCreationFail)
{
    const TagItem tags[] = {{NP_Entry, reinterpret_cast<IPTR>(&observe_entry)}, {TAG_DONE, 0}};
    // Only the next creation fails; the call right after it succeeds.
    amiga_FailNextCreateNewProc();
    EXPECT_EQ(CreateNewProc(tags), nullptr);
    ASSERT_NE(CreateNewProc(tags), nullptr);
    wait_for_process();
}

void stay()
{
    // CTRL_E is never sent, so the process stays blocked until the program ends.
    Wait(SIGBREAKF_CTRL_E); // never sent
}

const EmulLibEntry stay_entry = {TRAP_LIB, 0, stay};

[[noreturn]] void exit_while_a_process_runs()
{
    const TagItem tags[] = {{NP_Entry, reinterpret_cast<IPTR>(&stay_entry)},
                            {NP_Name, reinterpret_cast<IPTR>("stays")},
                            {NP_Arguments, reinterpret_cast<IPTR>("to the end")},
                            {TAG_DONE, 0}};
    // The exit code is 0 only if the creation succeeded, and EXPECT_EXIT checks that code in a
    // child process.
    std::exit(CreateNewProc(tags) != nullptr ? 0 : 1);
}

// A process still running when the program ends holds its copied name and arguments; the
// leak checker of the sanitizer build must see them as reachable.
TEST_F(Processes, OneStillRunningAtExitLeaksNothing)
{
    EXPECT_EXIT(exit_while_a_process_runs(), ::testing::ExitedWithCode(0), "");
}

std::vector<std::pair<std::string, IPTR>> platform_calls;

void record_call(const char *call, IPTR argument)
{
    platform_calls.emplace_back(call, argument);
}

TEST(Delay, SleepsInFiftiethsAndReportsItsUnits)
{
    platform_calls.clear();
    amiga_SetCallHook(record_call);
    Delay(0);
    Delay(-3);
    Delay(1);
    WaitTOF();
    amiga_SetCallHook(nullptr);
    using Calls = std::vector<std::pair<std::string, IPTR>>;
    EXPECT_EQ(
        platform_calls,
        (Calls{{"Delay", 0}, {"Delay", static_cast<IPTR>(-3)}, {"Delay", 1}, {"WaitTOF", 0}}));
}

TEST(Graphics, ATestCanMakeItUnavailable)
{
    // While unavailable, graphics.library cannot be opened at version 37; restoring it makes the
    // same open succeed.
    amiga_SetGraphicsAvailable(false);
    EXPECT_EQ(OpenLibrary("graphics.library", 37), nullptr);
    amiga_SetGraphicsAvailable(true);
    EXPECT_NE(OpenLibrary("graphics.library", 37), nullptr);
}

TEST(Intuition, TitlesAndPointerAreReadable)
{
    NewWindow description = {320, 200, "first"};
    Window *window = OpenWindow(&description);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->Title, "first");
    SetWindowTitles(window, "second", nullptr);
    EXPECT_STREQ(window->Title, "second");
    EXPECT_EQ(window->ScreenTitle, nullptr);
    // TITLE_UNCHANGED keeps the window title "second" while the screen title is set.
    SetWindowTitles(window, TITLE_UNCHANGED, "screen");
    EXPECT_STREQ(window->Title, "second");
    EXPECT_STREQ(window->ScreenTitle, "screen");

    UWORD image[4] = {};
    // The window keeps the caller's image pointer itself, along with the height and width given.
    SetPointer(window, image, 1, 1, 0, 0);
    EXPECT_EQ(window->Pointer, image);
    EXPECT_EQ(window->PtrHeight, 1);
    EXPECT_EQ(window->PtrWidth, 1);
    ClearPointer(window);
    EXPECT_EQ(window->Pointer, nullptr);
    EXPECT_EQ(window->PtrWidth, 0);
    CloseWindow(window);
}

TEST(Debug, OutputCanBeCaptured)
{
    amiga_CaptureDebug(true);
    kprintf("Sending %lx to the new thread...\n", 0xABCDUL);
    kprintf("SYSTimer: %s", "no line break");
    amiga_CaptureDebug(false);
    EXPECT_EQ(amiga_TakeDebugOutput(),
              "Sending abcd to the new thread...\nSYSTimer: no line break");
    EXPECT_EQ(amiga_TakeDebugOutput(), "");
}

} // namespace
