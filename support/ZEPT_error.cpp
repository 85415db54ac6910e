// The error facility: one bounded message per thread.
#include "core/ZEPT_error_c.h"

#include <cstdarg>
#include <cstdio>

namespace {
constexpr int message_capacity = 1024;
thread_local char message[message_capacity];
} // namespace

extern "C" void ZEPT_SetError(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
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
