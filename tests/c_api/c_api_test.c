/* A C11 program that includes the one public header, links and runs. */
#include "ZEPT.h"

#include <stdio.h>
#include <string.h>

/* Fixes the record sizes as seen from C: a 20-byte event and a 3-byte version. */
_Static_assert(sizeof(ZEPT_Event) == 20, "the event record is 20 bytes");
_Static_assert(sizeof(ZEPT_Version) == 3, "the version record is three bytes");

int main(void)
{
    const ZEPT_Version *version = ZEPT_Linked_Version();
    if (version->major != 1 || version->minor != 2 || version->patch != 6) {
        fprintf(stderr, "wrong version %d.%d.%d\n", version->major, version->minor, version->patch);
        return 1;
    }
    /* Initialising with only the no-parachute option must succeed yet leave no subsystem reported
       as up. */
    if (ZEPT_Init(ZEPT_INIT_NOPARACHUTE) != 0 || ZEPT_WasInit(0) != 0) {
        fprintf(stderr, "ZEPT_Init(0) failed: %s\n", ZEPT_GetError());
        return 1;
    }
    ZEPT_Event event;
    memset(&event, 0, sizeof event);
    event.type = ZEPT_EVT_QUIT;
    /* A pushed quit event must come back from a single poll with its type intact. */
    if (ZEPT_PushEvent(&event) != 0 || ZEPT_PollEvent(&event) != 1 || event.type != ZEPT_EVT_QUIT) {
        fprintf(stderr, "the event queue did not hand the event back\n");
        return 1;
    }
    ZEPT_Quit();
    return 0;
}
