/*
 * Sleeps until the next 50 Hz boundary of the monotonic clock.
 */
#include "amiga/graphics.h"

#include <time.h>

#include "amiga/standin.h"

void WaitTOF(void)
{
    amiga::report("WaitTOF", 0);
    constexpr long long frame_ns = 20'000'000; // 50 Hz
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Rounds down to the current frame and adds one: at 1.234 s the next boundary is 1.240 s.
    long long next =
        (static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec) / frame_ns * frame_ns +
        frame_ns;
    timespec boundary{static_cast<time_t>(next / 1'000'000'000LL),
                      static_cast<long>(next % 1'000'000'000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &boundary, nullptr) != 0) {
    }
}
