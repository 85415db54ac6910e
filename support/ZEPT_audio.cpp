// The audio core: brings an audio driver up and publishes it as current_audio.
#include <array>
#include <cstdlib>

#include "ZEPT_drivers.h"
#include "ZEPT_memory.h"
#include "audio/ZEPT_sysaudio.h"

namespace {
constexpr std::array<const char *, 2> audio_drivers = {"ahi", "dummy"};
}

ZEPT_AudioDevice *current_audio = nullptr;

extern "C" int ZEPT_AudioInit(const char *driver_name)
{
    const char *driver = ZEPT_FindDriver(audio_drivers, driver_name, "audio");
    if (driver == nullptr) {
        return -1;
    }
    auto *device = static_cast<ZEPT_AudioDevice *>(ZEPT_malloc(sizeof(ZEPT_AudioDevice)));
    if (device == nullptr) {
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
        return -1;
    }
    *device = ZEPT_AudioDevice{driver};
    current_audio = device;
    return 0;
}

extern "C" void ZEPT_AudioQuit(void)
{
    std::free(current_audio);
    current_audio = nullptr;
}
