// What the video core tells its own other parts beyond the device record.
#ifndef ZEPT_VIDEOCORE_H
#define ZEPT_VIDEOCORE_H

#include <cstdint>

extern "C" {

// The number of video devices gone down so far: the surfaces of a device are gone once this
// has changed, even when a new device put a surface at the same address.
uint32_t ZEPT_VideoDevicesGone(void);
}

#endif
