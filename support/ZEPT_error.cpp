// The error facility: one bounded message per thread.
#include "core/ZEPT_error_c.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
constexpr int message_capacity = 1024;
thread_local char message[message_capacity];
// Where a new message is formatted before it replaces the old one, which its arguments may
// quote; kept off the stack, which is small on library threads.
thread_local char formatted[message_capacity];
} // namespace

extern "C" void ZEPT_SetError(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(formatted, sizeof formatted, fmt, args);
    va_end(args);
    std::memcpy(message, formatted, std::strlen(formatted) + 1);
}

extern "C" const char *ZEPT_GetError(void)
{
    return message;
}

extern "C" void ZEPT_ClearError(void)
{
    message[0] = '\0';
}

extern "C" void ZEPT_Error(ZEPT_errorcode code)
{
    switch (code) {
    case ZEPT_OUT_OF_MEMORY:
        ZEPT_SetError("Out of memory");
        return;
    }
    ZEPT_SetError("Unknown error %d", static_cast<int>(code));
}
