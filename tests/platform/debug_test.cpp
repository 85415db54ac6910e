// Where the stand-in's kprintf writes: nowhere by default, standard error or a file when
// ZEPT_AMIGA_DEBUG names one, and never there while a test captures it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "amiga/debug.h"
#include "amiga/testing.h"

namespace {

class DebugSink : public testing::Test {
  protected:
    // Chooses the sink from the variable's value, null for unset.
    static void choose(const char *value)
    {
        if (value == nullptr) {
            unsetenv("ZEPT_AMIGA_DEBUG");
        } else {
            setenv("ZEPT_AMIGA_DEBUG", value, 1);
        }
        amiga_ChooseDebugSinkAgain();
    }
    // What the library's lines look like, one of them without a line end.
    static void write_lines()
    {
        kprintf("Creating thread for the timer (NOITIMER)...\n");
        // This line has no line end, so the check also shows nothing adds one.
        kprintf("SYSTimer: Entering RunTimer loop...");
    }
    static std::string read_file(const std::string &path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void TearDown() override
    {
        // Re-choosing with the variable unset also closes any file sink a test opened.
        choose(nullptr);
    }

    static constexpr const char *lines =
        "Creating thread for the timer (NOITIMER)...\nSYSTimer: Entering RunTimer loop...";
};

TEST_F(DebugSink, IsOffWhenTheVariableIsUnsetOrEmpty)
{
    for (const char *value : {static_cast<const char *>(nullptr), ""}) {
        choose(value);
        testing::internal::CaptureStderr();
        write_lines();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << (value ? "empty" : "unset");
    }
}

TEST_F(DebugSink, StderrWritesTheLinesUnchangedToStandardError)
{
    choose("stderr");
    testing::internal::CaptureStderr();
    write_lines();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), lines);
}

TEST_F(DebugSink, AnyOtherValueIsAFileThatTheLinesAreAppendedTo)
{
    // The temp directory plus the test's name gives each test its own log file.
    std::string path = testing::TempDir() + "zept_debug_sink_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    // The earlier line must survive, which shows the sink appends rather than truncates.
    std::ofstream(path) << "kept from before\n";
    choose(path.c_str());
    testing::internal::CaptureStderr();
    write_lines();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The file is closed here so its buffered lines are written before the file is read.
    amiga_ChooseDebugSinkAgain(); // closes the file
    EXPECT_EQ(read_file(path), std::string("kept from before\n") + lines);
    std::remove(path.c_str());
}

TEST_F(DebugSink, AFileThatCannotBeOpenedTurnsTheSinkOff)
{
    // The folder does not exist, so the open fails and nothing reaches standard error either.
    choose("/nonexistent-folder/zept-debug.log");
    testing::internal::CaptureStderr();
    write_lines();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DebugSink, CapturedLinesGoOnlyToTheTest)
{
    choose("stderr");
    // Capture takes precedence over the stderr sink chosen just before.
    amiga_CaptureDebug(true);
    testing::internal::CaptureStderr();
    write_lines();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    amiga_CaptureDebug(false);
    EXPECT_EQ(amiga_TakeDebugOutput(), lines);
}

} // namespace
