/* The display window: its mode, its title, iconifying it and its mouse pointer. */
#ifndef ZEPT_WINDOW_H
#define ZEPT_WINDOW_H

#include <stdint.h>

#include "ZEPT_video.h"

#include "ZEPT_begin.h"

/* The mode video comes up in at the next ZEPT_Init with ZEPT_INIT_VIDEO: width x height
 * pixels of 8, 15, 16, 24 or 32 bits; flags 0 or ZEPT_SURFACE_OPENGL. 320 x 240 x 32 until
 * asked otherwise. 0, or -1 with a message for a mode that cannot be had. */
int ZEPT_RequestVideoMode(int32_t width, int32_t height, int bits_per_pixel, uint32_t flags);
/* The display surface, null while video is down. */
ZEPT_Surface *ZEPT_GetVideoSurface(void);

void ZEPT_WM_SetCaption(const char *title, const char *icon);
/* 1 when the window was iconified, 0 when it was not. */
int ZEPT_WM_IconifyWindow(void);

#define ZEPT_QUERY (-1)
#define ZEPT_DISABLE 0
#define ZEPT_ENABLE 1
/* Shows (ZEPT_ENABLE) or hides (ZEPT_DISABLE) the mouse pointer, or only asks (ZEPT_QUERY);
 * returns whether it was shown before. */
int ZEPT_ShowCursor(int toggle);

#include "ZEPT_end.h"

#endif
