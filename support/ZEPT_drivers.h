// Picking a driver by name from a fixed list: names are only ever compared, never used
// as a path or a command.
#ifndef ZEPT_DRIVERS_H
#define ZEPT_DRIVERS_H

#include <cstring>
#include <span>

#include "core/ZEPT_error_c.h"

// The named driver of the list (null: the first); null with a message for an unknown name.
inline const char *ZEPT_FindDriver(std::span<const char *const> drivers, const char *name,
                                   const char *kind)
{
    if (name == nullptr) {
        return drivers.front();
    }
    for (const char *driver : drivers) {
        if (std::strcmp(driver, name) == 0) {
            return driver;
        }
    }
    ZEPT_SetError("%s not available: no %s driver is named \"%.64s\"", kind, kind, name);
    return nullptr;
}

#endif
