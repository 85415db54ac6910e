// A tour of ZEPT on built-in data: what an application sees, step by step.
#include <cstdio>

#include "tour.h"

int main()
{
    using Step = bool (*)();
    // New steps go between bring-up and take-down.
    constexpr Step steps[] = {tour_subsystems, tour_blits,   tour_audio, tour_joystick,
                              tour_video,      tour_threads, tour_quit};
    for (Step step : steps) {
        if (!step()) {
            std::printf("The tour stopped at a failed step.\n");
            return 1;
        }
    }
    return 0;
}
