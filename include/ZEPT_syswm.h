/* Window-manager information. */
#ifndef ZEPT_SYSWM_H
#define ZEPT_SYSWM_H

#include "ZEPT_version.h"

#include "ZEPT_begin.h"

/* Fill version with ZEPT_VERSION before asking. */
typedef struct ZEPT_WMInfo {
    ZEPT_Version version;
} ZEPT_WMInfo;

/* 1 when the display driver can answer an application built against info->version,
 * -1 with a message otherwise. */
int ZEPT_GetWMInfo(ZEPT_WMInfo *info);

#include "ZEPT_end.h"

#endif
