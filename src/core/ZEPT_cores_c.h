// The CD-ROM core and the crash handler, as the library core reaches them.
#ifndef ZEPT_CORES_C_H
#define ZEPT_CORES_C_H

extern "C" {

// Negative when the CD-ROM subsystem did not come up.
int ZEPT_CDROMInit(void);
void ZEPT_CDROMQuit(void);

// Handlers for the fatal signals: they shut the library down, then let the signal take its course.
void ZEPT_InstallParachute(void);
// Gives the fatal signals back the handlers they had before.
void ZEPT_UninstallParachute(void);
}

#endif
