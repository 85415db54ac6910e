// The steps of the example tour, one file each, and what they share.
#ifndef ZEPT_TOUR_H
#define ZEPT_TOUR_H

#include <string>

// Each step prints what it shows; when something goes wrong it says why through fail()
// and returns false.
bool tour_subsystems();
bool tour_blits();
bool tour_audio();
bool tour_joystick();
bool tour_video();
bool tour_threads();
bool tour_quit();

// Where a file of the tour goes: into the folder given with --out (demo-output by default).
std::string output_path(const std::string &file);
// Prints a file the tour has written, always in the same form.
void print_written(const std::string &path, const std::string &what);
// Keeps why the running step failed, and the file it was writing (if any), for the report
// at the end; returns false, which the step returns.
bool fail(const std::string &why, const std::string &path = "");

#endif
