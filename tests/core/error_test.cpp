// The error facility: formatting, bounds, one message per thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ZEPT.h"

namespace {

TEST(Error, FormatsDirectivesAndKeepsALineFeed)
{
    ZEPT_SetError("Application not compiled with ZEPT %d.%d\n", 1, 2);
    EXPECT_STREQ(ZEPT_GetError(), "Application not compiled with ZEPT 1.2\n");
    ZEPT_SetError("There are %d joysticks available", -3);
    EXPECT_STREQ(ZEPT_GetError(), "There are -3 joysticks available");
    ZEPT_ClearError();
    EXPECT_STREQ(ZEPT_GetError(), "");
}

TEST(Error, OutOfMemoryHasItsMessage)
{
    ZEPT_Error(ZEPT_OUT_OF_MEMORY);
    EXPECT_STREQ(ZEPT_GetError(), "Out of memory");
}

TEST(Error, LongMessagesAreCutToTheBound)
{
    std::string long_text(5000, 'x');
    ZEPT_SetError("%s", long_text.c_str());
    EXPECT_EQ(std::string(ZEPT_GetError()), std::string(1023, 'x'));
}

TEST(Error, EachThreadHasItsOwnMessage)
{
    ZEPT_SetError("main");
    std::string seen_by_other;
    std::thread other([&] {
        seen_by_other = ZEPT_GetError();
        ZEPT_SetError("other");
    });
    other.join();
    EXPECT_EQ(seen_by_other, "");
    EXPECT_STREQ(ZEPT_GetError(), "main");
}

} // namespace
