// The posters through which the library's other modules report application-state changes,
// window resizes and quit requests.
#ifndef ZEPT_APPEVENTS_C_H
#define ZEPT_APPEVENTS_C_H

#include <cstdint>

extern "C" {

// Marks the application active with both focuses (0x07). Always 0.
int ZEPT_AppActiveInit(void);
// The bits of state are gained (gain non-zero) or lost: 1 when an event was queued, else 0.
int ZEPT_PrivateAppActive(uint8_t gain, uint8_t state);
// The window took the size w x h: 1 when an event was queued, else 0.
int ZEPT_PrivateResize(int32_t w, int32_t h);
// Always 0.
int ZEPT_QuitInit(void);
// A quit was requested: 1 when an event was queued, else 0.
int ZEPT_PrivateQuit(void);
}

#endif
