// The error facility: formatting, bounds, one message per thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ZEPT.h"

namespace {

TEST(Error, FormatsDirectivesAndKeepsALineFeed)
{
    // The line feed in the format survives into the stored message.
    ZEPT_SetError("Application not compiled with ZEPT %d.%d\n", 1, 2);
    EXPECT_STREQ(ZEPT_GetError(), "Application not compiled with ZEPT 1.2\n");
    ZEPT_SetError("There are %d joysticks available", -3);
    EXPECT_STREQ(ZEPT_GetError(), "There are -3 joysticks available");
    ZEPT_ClearError();
    EXPECT_STREQ(ZEPT_GetError(), "");
}

TEST(Error, AMessageMayQuoteThePreviousOne)
{
    ZEPT_SetError("There are %d joysticks available", 2);
    // The previous message is passed as an argument while the new one is formatted, and the test
    // expects it to come through whole.
    ZEPT_SetError("Opening the pad: %s (%d)", ZEPT_GetError(), 7);
    EXPECT_STREQ(ZEPT_GetError(), "Opening the pad: There are 2 joysticks available (7)");
    // A quote cut at the bound is still the quote's beginning.
    std::string long_text(1500, 'x');
    ZEPT_SetError("%s", long_text.c_str());
    // The first set keeps 1023 of the 1500 characters. Prefixing "y" leaves room for only 1022 of
    // them, cut from the end of the quote.
    ZEPT_SetError("y%s", ZEPT_GetError());
    EXPECT_EQ(std::string(ZEPT_GetError()), "y" + std::string(1022, 'x'));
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
    // Messages are kept to at most 1023 characters.
    EXPECT_EQ(std::string(ZEPT_GetError()), std::string(1023, 'x'));
}

TEST(Error, EachThreadHasItsOwnMessage)
{
    ZEPT_SetError("main");
    std::string seen_by_other;
    // A new thread starts with an empty message, and its set does not reach the main thread.
    std::thread other([&] {
        seen_by_other = ZEPT_GetError();
        ZEPT_SetError("other");
    });
    other.join();
    EXPECT_EQ(seen_by_other, "");
    EXPECT_STREQ(ZEPT_GetError(), "main");
}

} // namespace
