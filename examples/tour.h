// The steps of the example tour, one file each.
#ifndef ZEPT_TOUR_H
#define ZEPT_TOUR_H

// Each step prints what it shows and returns false when something went wrong.
bool tour_subsystems();
bool tour_blits();
bool tour_audio();
bool tour_joystick();
bool tour_video();
bool tour_threads();
bool tour_quit();

#endif
