// The CD-ROM and keyboard cores and the crash handler, as the library core and the event
// modules reach them.
#ifndef ZEPT_CORES_C_H
#define ZEPT_CORES_C_H

#include <cstdint>

extern "C" {

// Negative when the CD-ROM subsystem did not come up.
int ZEPT_CDROMInit(void);
void ZEPT_CDROMQuit(void);

// Handlers for the fatal signals: they shut the library down, then let the signal take its course.
void ZEPT_InstallParachute(void);
// Gives the fatal signals back the handlers they had before.
void ZEPT_UninstallParachute(void);

// Forgets every key that is held down.
void ZEPT_ResetKeyboard(void);
// Marks a key as held (1) or released (0); key codes 0 to 511.
void ZEPT_SetKeyState(int key, uint8_t state);
// The state of a key, 0 for a code out of range.
uint8_t ZEPT_GetKeyState(int key);
}

#endif
