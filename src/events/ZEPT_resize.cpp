// Window resizes as events; repeated reports of one size make no new ones.
#include <array>

#include "core/ZEPT_events_c.h"
#include "events/ZEPT_appevents_c.h"
#include "video/ZEPT_sysvideo.h"

namespace {

struct Size {
    int32_t w;
    int32_t h;
};
Size last_resize = {0, 0};

} // namespace

extern "C" int ZEPT_PrivateResize(int32_t w, int32_t h)
{
    if (w == 0 || h == 0) {
        return 0;
    }
    if (w == last_resize.w && h == last_resize.h) {
        return 0;
    }
    last_resize = {w, h};
    const ZEPT_Surface *screen = current_video != nullptr ? current_video->screen : nullptr;
    if (screen == nullptr || (screen->width == w && screen->height == h)) {
        return 0;
    }
    // Only the newest size matters: older resize events go, whether or not this one is posted.
    std::array<ZEPT_Event, 32> stale;
    ZEPT_PeepEvents(stale.data(), static_cast<int>(stale.size()), ZEPT_TAKE_EVENTS,
                    ZEPT_RESIZE_MASK);
    return ZEPT_PostEvent(ZEPT_EVT_RESIZE, [w, h](ZEPT_Event &event) {
        event.resize.w = w;
        event.resize.h = h;
    });
}
