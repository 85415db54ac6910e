#ifndef ZEPT_ERROR_H
#define ZEPT_ERROR_H

#include "ZEPT_begin.h"

typedef enum ZEPT_errorcode { ZEPT_OUT_OF_MEMORY = 0 } ZEPT_errorcode;

/* Stores the message of the latest failure of the calling thread, formatted from fmt, a
 * printf format that is not null; the arguments may quote ZEPT_GetError(). Messages are
 * cut to 1023 bytes. */
void ZEPT_SetError(const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
/* The calling thread's latest message, "" when there is none; valid until the thread's
 * next ZEPT_SetError, ZEPT_Error or ZEPT_ClearError. */
const char *ZEPT_GetError(void);
void ZEPT_ClearError(void);
/* Stores the standard message of an error code. */
void ZEPT_Error(ZEPT_errorcode code);

#include "ZEPT_end.h"

#endif
