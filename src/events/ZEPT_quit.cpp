// Quit requests as events.
#include "core/ZEPT_events_c.h"
#include "events/ZEPT_appevents_c.h"

extern "C" int ZEPT_QuitInit(void)
{
    return 0;
}

extern "C" int ZEPT_PrivateQuit(void)
{
    // The quit event carries only its type: the fill leaves the zeroed record.
    return ZEPT_PostEvent(ZEPT_EVT_QUIT, [](ZEPT_Event &) {});
}
