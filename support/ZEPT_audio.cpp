// The audio core: brings an audio driver up and opens its device as current_audio.
#include <array>
#include <cstdlib>

#include "ZEPT_drivers.h"
#include "audio/ZEPT_sysaudio.h"
#include "core/ZEPT_memory_c.h"

namespace {
constexpr std::array<const char *, 2> audio_drivers = {"ahi", "dummy"};
const char *audio_driver = nullptr; // the driver that is up, null while audio is down
} // namespace

ZEPT_AudioDevice *current_audio = nullptr;

extern "C" int ZEPT_AudioInit(const char *driver_name)
{
    const char *driver = ZEPT_FindDriver(audio_drivers, driver_name, "audio");
    if (driver == nullptr) {
        return -1;
    }
    audio_driver = driver;
    return 0;
}

extern "C" void ZEPT_AudioQuit(void)
{
    ZEPT_CloseAudioDevice();
    audio_driver = nullptr;
}

extern "C" int ZEPT_OpenAudioDevice(uint16_t app_format, uint16_t device_format)
{
    if (audio_driver == nullptr) {
        ZEPT_SetError("Audio subsystem is not initialized");
        return -1;
    }
    if (current_audio != nullptr) {
        ZEPT_SetError("Audio device is already opened");
        return -1;
    }
    auto *device = static_cast<ZEPT_AudioDevice *>(ZEPT_malloc(sizeof(ZEPT_AudioDevice)));
    if (device == nullptr) {
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
        return -1;
    }
    *device = ZEPT_AudioDevice{audio_driver, device_format, {}};
    // The stand-in plays one channel at one rate; only the sample format may differ.
    ZEPT_BuildAudioCVT(&device->conversion, app_format, 1, 22050, device_format, 1, 22050);
    current_audio = device;
    return 0;
}

extern "C" void ZEPT_CloseAudioDevice(void)
{
    std::free(current_audio);
    current_audio = nullptr;
}
