// The video core as the library's modules see it.
#ifndef ZEPT_SYSVIDEO_H
#define ZEPT_SYSVIDEO_H

#include <cstdint>

extern "C" {

// The record that describes the active video driver.
struct ZEPT_VideoDevice {
    const char *name;
};

// The active video driver, null while video is down.
extern ZEPT_VideoDevice *current_video;

// Brings video up with the named driver (null: the default one); flags is 0 or
// ZEPT_INIT_EVENTTHREAD. Negative on failure, with a message.
int ZEPT_VideoInit(const char *driver_name, uint32_t flags);
void ZEPT_VideoQuit(void);
}

#endif
