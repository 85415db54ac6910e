// The audio core as the library's modules see it.
#ifndef ZEPT_SYSAUDIO_H
#define ZEPT_SYSAUDIO_H

extern "C" {

// The record that describes the active audio driver.
struct ZEPT_AudioDevice {
    const char *name;
};

// The active audio driver, null while audio is down.
extern ZEPT_AudioDevice *current_audio;

// Brings audio up with the named driver (null: the default one). Negative on failure,
// with a message.
int ZEPT_AudioInit(const char *driver_name);
void ZEPT_AudioQuit(void);
}

#endif
