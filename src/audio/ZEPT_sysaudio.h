// The audio core as the library's modules see it.
#ifndef ZEPT_SYSAUDIO_H
#define ZEPT_SYSAUDIO_H

#include "ZEPT_audio.h"

extern "C" {

// The open audio device.
struct ZEPT_AudioDevice {
    const char *name;         // the driver that opened it
    uint16_t device_format;   // the sample format the device was opened with
    ZEPT_AudioCVT conversion; // from the application's format to device_format
};

// The open audio device, null while none is open.
extern ZEPT_AudioDevice *current_audio;

// Brings audio up with the named driver (null: the default one). Negative on failure,
// with a message.
int ZEPT_AudioInit(const char *driver_name);
// Closes the device, if one is open, and takes audio down.
void ZEPT_AudioQuit(void);

// Opens the device of the audio driver that is up: the application hands it audio in
// app_format, the device plays device_format, and a conversion plan joins the two when they
// differ. 0, or -1 with a message (audio down, a device already open, no memory).
int ZEPT_OpenAudioDevice(uint16_t app_format, uint16_t device_format);
void ZEPT_CloseAudioDevice(void);
}

#endif
