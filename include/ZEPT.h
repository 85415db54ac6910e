/* The one header a ZEPT application includes. */
#ifndef ZEPT_H
#define ZEPT_H

#include <stdint.h>

#include "ZEPT_active.h"
#include "ZEPT_audio.h"
#include "ZEPT_error.h"
#include "ZEPT_events.h"
#include "ZEPT_joystick.h"
#include "ZEPT_mutex.h"
#include "ZEPT_syswm.h"
#include "ZEPT_thread.h"
#include "ZEPT_timer.h"
#include "ZEPT_version.h"
#include "ZEPT_video.h"
#include "ZEPT_window.h"
#include "ZEPT_yuv.h"

#include "ZEPT_begin.h"

#define ZEPT_INIT_TIMER UINT32_C(0x00000001)
#define ZEPT_INIT_AUDIO UINT32_C(0x00000010)
#define ZEPT_INIT_VIDEO UINT32_C(0x00000020)
#define ZEPT_INIT_CDROM UINT32_C(0x00000100)
#define ZEPT_INIT_JOYSTICK UINT32_C(0x00000200)
#define ZEPT_INIT_NOPARACHUTE UINT32_C(0x00100000)
#define ZEPT_INIT_EVENTTHREAD UINT32_C(0x01000000)
#define ZEPT_INIT_ALL UINT32_C(0x0000FFFF)

/* Brings up the subsystems named in flags, each at most once: 0, or -1 at the first failure. */
int ZEPT_InitSubSystem(uint32_t flags);
/* ZEPT_InitSubSystem after clearing the error, then installs the crash handler
 * unless ZEPT_INIT_NOPARACHUTE is given. */
int ZEPT_Init(uint32_t flags);
/* Takes the named subsystems down, in the reverse order of bring-up. */
void ZEPT_QuitSubSystem(uint32_t flags);
/* The requested subsystem bits that are up; 0 asks for all of them. */
uint32_t ZEPT_WasInit(uint32_t flags);
/* Takes every subsystem down and removes the crash handler. */
void ZEPT_Quit(void);

#include "ZEPT_end.h"

#endif
