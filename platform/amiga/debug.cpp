#include "amiga/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "amiga/testing.h"

namespace {

std::mutex sink_lock;
bool capturing = false;
std::string captured;

// On the platform kprintf goes to the debug port, which an application's user never sees;
// here it goes nowhere unless ZEPT_AMIGA_DEBUG names standard error ("stderr") or a file to
// append to. The choice is made at the first line.
bool sink_chosen = false;
std::FILE *sink = nullptr;

std::FILE *debug_sink()
{
    if (!sink_chosen) {
        sink_chosen = true;
        const char *name = std::getenv("ZEPT_AMIGA_DEBUG");
        if (name == nullptr || *name == '\0') {
            sink = nullptr;
        } else if (std::strcmp(name, "stderr") == 0) {
            sink = stderr;
        } else {
            sink = std::fopen(name, "a");
        }
    }
    return sink;
}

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
    } else if (std::FILE *out = debug_sink()) {
        std::fputs(line, out);
        std::fflush(out);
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

void amiga_ChooseDebugSinkAgain(void)
{
    std::lock_guard guard(sink_lock);
    if (sink != nullptr && sink != stderr) {
        std::fclose(sink);
    }
    sink = nullptr;
    sink_chosen = false;
}
