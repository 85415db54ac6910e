// The video core: brings a display driver up and publishes it as current_video.
#include <array>
#include <cstdlib>

#include "ZEPT_drivers.h"
#include "ZEPT_memory.h"
#include "video/ZEPT_sysvideo.h"

namespace {
constexpr std::array<const char *, 1> video_drivers = {"cgx"};
}

ZEPT_VideoDevice *current_video = nullptr;

extern "C" int ZEPT_VideoInit(const char *driver_name, uint32_t)
{
    const char *driver = ZEPT_FindDriver(video_drivers, driver_name, "video");
    if (driver == nullptr) {
        return -1;
    }
    auto *device = static_cast<ZEPT_VideoDevice *>(ZEPT_malloc(sizeof(ZEPT_VideoDevice)));
    if (device == nullptr) {
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
        return -1;
    }
    *device = ZEPT_VideoDevice{driver};
    current_video = device;
    return 0;
}

extern "C" void ZEPT_VideoQuit(void)
{
    std::free(current_video);
    current_video = nullptr;
}
