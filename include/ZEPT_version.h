#ifndef ZEPT_VERSION_H
#define ZEPT_VERSION_H

#include <stdint.h>

#include "ZEPT_begin.h"

#define ZEPT_MAJOR_VERSION 1
#define ZEPT_MINOR_VERSION 2
#define ZEPT_PATCHLEVEL 6

typedef struct ZEPT_Version {
    uint8_t major;
    uint8_t minor;
    uint8_t patch;
} ZEPT_Version;

/* Fills a ZEPT_Version with the version the application is compiled against. */
#define ZEPT_VERSION(v)                                                                            \
    do {                                                                                           \
        (v)->major = ZEPT_MAJOR_VERSION;                                                           \
        (v)->minor = ZEPT_MINOR_VERSION;                                                           \
        (v)->patch = ZEPT_PATCHLEVEL;                                                              \
    } while (0)

/* The version of the library that was linked; the record is read-only and never freed. */
const ZEPT_Version *ZEPT_Linked_Version(void);

#include "ZEPT_end.h"

#endif
