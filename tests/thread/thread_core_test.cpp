// The thread core at its edges: a null function, and the end notices a wait leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "ZEPT.h"
#include "amiga/testing.h"
#include "thread/ZEPT_thread_c.h"
#include "thread/watchdog.h"

namespace {

constexpr int rounds = slow_run ? 40 : 200;

int return_at_once(void *)
{
    return 3;
}

TEST(Threads, ANullFunctionIsRefusedAtTheCall)
{
    ZEPT_ClearError();
    EXPECT_EQ(ZEPT_CreateThread(nullptr, nullptr), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "Passed a NULL thread function");
}

bool notice_pending()
{
    return (SetSignal(0, 0) & SIGBREAKF_CTRL_F) != 0;
}

// Waits until the debug output shows the line a thread writes after its end notice.
void wait_for_line(std::string &seen, const std::string &line)
{
    while (seen.find(line) == std::string::npos) {
        seen += amiga_TakeDebugOutput();
        std::this_thread::yield();
    }
}

// Threads that end long before the wait, and threads waited for at once, which often end
// while the wait looks at them: once the wait has returned and the thread is gone, no end
// notice is left for the task that waited.
TEST(Threads, AWaitLeavesNoEndNoticePending)
{
    Watchdog watchdog("end notices");
    amiga_CaptureDebug(true);
    SetSignal(0, SIGBREAKF_CTRL_F);
    int left_pending = 0;
    for (int round = 0; round < rounds; ++round) {
        amiga_TakeDebugOutput();
        std::string seen;
        ZEPT_Thread *thread = ZEPT_CreateThread(return_at_once, nullptr);
        ASSERT_NE(thread, nullptr);
        char line[64];
        std::snprintf(line, sizeof line, "Thread with data %lx ended\n",
                      reinterpret_cast<unsigned long>(&thread->args));
        if (round % 2 == 0) {
            wait_for_line(seen, line); // ended, its notice sent
        }
        int status = 0;
        ZEPT_WaitThread(thread, &status);
        EXPECT_EQ(status, 3);
        wait_for_line(seen, line);
        if (notice_pending()) {
            ++left_pending;
            SetSignal(0, SIGBREAKF_CTRL_F);
        }
    }
    amiga_CaptureDebug(false);
    EXPECT_EQ(left_pending, 0) << "of " << rounds << " rounds";
}

} // namespace
