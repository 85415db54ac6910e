// The crash handler: a fatal signal shuts the library down, then takes its usual course.
#include <csignal>

#include "ZEPT.h"
#include "core/ZEPT_cores_c.h"

namespace {

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGQUIT, SIGILL, SIGABRT};
constexpr int signal_count = sizeof fatal_signals / sizeof fatal_signals[0];

struct sigaction previous[signal_count];
bool installed[signal_count];

// ZEPT_Quit never waits for the thread it runs on (from the timer thread, say, after a
// fault in a timer callback, it stops the timer without waiting for it), so the signal is
// always raised again and ends the process as it would have without the handler.
void parachute(int signal_number)
{
    // Back to the default action first, so that a fault during shut-down ends the process.
    std::signal(signal_number, SIG_DFL);
    ZEPT_Quit();
    std::raise(signal_number);
}

} // namespace

extern "C" void ZEPT_InstallParachute(void)
{
    for (int i = 0; i < signal_count; ++i) {
        if (installed[i]) {
            continue;
        }
        struct sigaction old;
        sigaction(fatal_signals[i], nullptr, &old);
        // The application's own handlers are left alone.
        if (old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO) != 0) {
            continue;
        }
        struct sigaction ours = {};
        ours.sa_handler = parachute;
        sigemptyset(&ours.sa_mask);
        sigaction(fatal_signals[i], &ours, &previous[i]);
        installed[i] = true;
    }
}

extern "C" void ZEPT_UninstallParachute(void)
{
    for (int i = 0; i < signal_count; ++i) {
        if (installed[i]) {
            sigaction(fatal_signals[i], &previous[i], nullptr);
            installed[i] = false;
        }
    }
}
