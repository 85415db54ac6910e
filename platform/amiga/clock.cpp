/*
 * Gives hundredths of a second since the program's static start, unless a source set through
 * amiga_SetClockSource answers instead.
 */
#include "amiga/clock.h"

#include <atomic>
#include <chrono>

#include "amiga/testing.h"

namespace {
std::atomic<AmigaClockSource> clock_source{nullptr};
const auto clock_zero = std::chrono::steady_clock::now();
} // namespace

void amiga_SetClockSource(AmigaClockSource source)
{
    clock_source.store(source);
}

ULONG amiga_clock(void)
{
    if (AmigaClockSource source = clock_source.load(); source != nullptr) {
        return source();
    }
    auto elapsed = std::chrono::steady_clock::now() - clock_zero;
    // 1234 ms elapsed gives 123; the cast wraps modulo 2^32.
    return static_cast<ULONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 10);
}
