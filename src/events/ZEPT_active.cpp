// The application-state bits and the events their changes become.
#include "ZEPT_active.h"

#include "core/ZEPT_cores_c.h"
#include "core/ZEPT_events_c.h"
#include "events/ZEPT_appevents_c.h"

namespace {
uint8_t ZEPT_appstate = 0;
}

extern "C" int ZEPT_AppActiveInit(void)
{
    ZEPT_appstate = ZEPT_APP_MOUSE_FOCUS | ZEPT_APP_INPUT_FOCUS | ZEPT_APP_ACTIVE;
    return 0;
}

extern "C" uint8_t ZEPT_GetAppState(void)
{
    return ZEPT_appstate;
}

extern "C" int ZEPT_PrivateAppActive(uint8_t gain, uint8_t state)
{
    const uint8_t new_state = gain != 0 ? static_cast<uint8_t>(ZEPT_appstate | state)
                                        : static_cast<uint8_t>(ZEPT_appstate & ~state);
    if (new_state == ZEPT_appstate) {
        return 0;
    }
    ZEPT_appstate = new_state;
    const int posted = ZEPT_PostEvent(ZEPT_EVT_ACTIVE, [gain, state](ZEPT_Event &event) {
        event.active.gain = gain;
        event.active.state = state;
    });
    // Keys held when the focus went stay held otherwise, posted or not.
    if (gain == 0 && (state & ZEPT_APP_INPUT_FOCUS) != 0) {
        ZEPT_ResetKeyboard();
    }
    return posted;
}
