#include "amiga/debug.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "amiga/testing.h"

namespace {
std::mutex sink_lock;
bool capturing = false;
std::string captured;
} // namespace

void kprintf(const char *format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::lock_guard guard(sink_lock);
    if (capturing) {
        captured += line;
    } else {
        std::fputs(line, stderr);
    }
}

void amiga_CaptureDebug(bool capture)
{
    std::lock_guard guard(sink_lock);
    capturing = capture;
}

std::string amiga_TakeDebugOutput(void)
{
    std::lock_guard guard(sink_lock);
    std::string output;
    output.swap(captured);
    return output;
}
