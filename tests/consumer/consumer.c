/* An application's first program against ZEPT as it is installed or brought in: C11 and the
 * public header only. It says which library it linked and what a thread answered. */
#include "ZEPT.h"

#include <stdio.h>

static int twice(void *data)
{
    return 2 * *(const int *)data;
}

int main(void)
{
    if (ZEPT_Init(ZEPT_INIT_TIMER | ZEPT_INIT_NOPARACHUTE) != 0) {
        fprintf(stderr, "ZEPT_Init failed: %s\n", ZEPT_GetError());
        return 1;
    }
    int half = 21;
    ZEPT_Thread *thread = ZEPT_CreateThread(twice, &half);
    if (thread == NULL) {
        fprintf(stderr, "ZEPT_CreateThread failed: %s\n", ZEPT_GetError());
        ZEPT_Quit();
        return 1;
    }
    int status = 0;
    ZEPT_WaitThread(thread, &status);
    const ZEPT_Version *linked = ZEPT_Linked_Version();
    printf("ZEPT %d.%d.%d linked, timer up: %s, a thread answered %d\n", linked->major,
           linked->minor, linked->patch, ZEPT_WasInit(ZEPT_INIT_TIMER) != 0 ? "yes" : "no", status);
    ZEPT_Quit();
    return status == 42 && linked->major == ZEPT_MAJOR_VERSION ? 0 : 1;
}
