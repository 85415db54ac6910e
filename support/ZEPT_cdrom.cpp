// The CD-ROM core: this platform build has no drives.
#include "core/ZEPT_cores_c.h"

extern "C" int ZEPT_CDROMInit(void)
{
    return 0;
}

extern "C" void ZEPT_CDROMQuit(void) {}
