// The display window: its title and pointer, a resize and a focus change read back as
// events, and a YUV frame shown through the software overlay and saved as a PNG.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ZEPT.h"
#include "events/ZEPT_appevents_c.h" // the display driver's reports of window changes
#include "png_writer.h"
#include "tour.h"

namespace {

// The frame: colour bars over a luma ramp, in IYUV planes.
void draw_frame(ZEPT_YUVOverlay *overlay)
{
    // Y, U, V of white, yellow, cyan, green, magenta, red, blue, black.
    constexpr uint8_t bars[8][3] = {{235, 128, 128}, {210, 16, 146},  {170, 166, 16},
                                    {145, 54, 34},   {106, 202, 222}, {81, 90, 240},
                                    {41, 240, 110},  {16, 128, 128}};
    // In IYUV, plane 0 holds luma at full size, and planes 1 and 2 hold U and V at half the width
    // and half the height.
    const int32_t w = overlay->w;
    const int32_t h = overlay->h;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Each bar is w/8 columns wide: 20 pixels for the 160-pixel frame.
            const uint8_t *bar = bars[x * 8 / w];
            // The bottom quarter of the frame is the ramp: rows 90 to 119 when h is 120.
            const bool ramp = y >= h * 3 / 4;
            overlay->pixels[0][y * overlay->pitches[0] + x] =
                ramp ? static_cast<uint8_t>(16 + x * 219 / (w - 1)) : bar[0];
            // One chroma sample covers each 2x2 block, so it is written only at even x and even y.
            if (x % 2 == 0 && y % 2 == 0) {
                // 128 is neutral chroma, which keeps the ramp grey.
                overlay->pixels[1][y / 2 * overlay->pitches[1] + x / 2] = ramp ? 128 : bar[1];
                overlay->pixels[2][y / 2 * overlay->pitches[2] + x / 2] = ramp ? 128 : bar[2];
            }
        }
    }
}

// The application-state bits by name.
std::string app_state_names(uint8_t state)
{
    struct Named {
        uint8_t bit;
        const char *name;
    };
    constexpr Named bits[] = {{ZEPT_APP_MOUSE_FOCUS, "mouse focus"},
                              {ZEPT_APP_INPUT_FOCUS, "input focus"},
                              {ZEPT_APP_ACTIVE, "active"}};
    std::string names;
    for (const Named &named : bits) {
        if ((state & named.bit) != 0) {
            names += names.empty() ? "" : ", ";
            names += named.name;
        }
    }
    // The names come out in the order of bits, or "none" when no bit is set.
    return names.empty() ? "none" : names;
}

void print_events()
{
    ZEPT_Event event;
    // Drains the queue; only resize and focus events are printed, and any other event is dropped.
    while (ZEPT_PollEvent(&event) == 1) {
        if (event.type == ZEPT_EVT_RESIZE) {
            std::printf("  event: resize to %dx%d\n", static_cast<int>(event.resize.w),
                        static_cast<int>(event.resize.h));
        } else if (event.type == ZEPT_EVT_ACTIVE) {
            std::printf("  event: %s %s\n", event.active.gain ? "gained" : "lost",
                        app_state_names(event.active.state).c_str());
        }
    }
}

} // namespace

bool tour_video()
{
    ZEPT_Surface *screen = ZEPT_GetVideoSurface();
    if (screen == nullptr) {
        return fail(std::string("no video surface: ") + ZEPT_GetError());
    }
    std::printf("Video: %dx%d at %d bits\n", static_cast<int>(screen->width),
                static_cast<int>(screen->height), screen->format->bits_per_pixel);
    ZEPT_WM_SetCaption("ZEPT tour", "tour");
    ZEPT_WMInfo info;
    // ZEPT_VERSION fills in the version before the query; a result of 1 means the query was
    // answered.
    ZEPT_VERSION(&info.version);
    const bool answered = ZEPT_GetWMInfo(&info) == 1;
    std::printf(
        "  window titled \"ZEPT tour\"; window-manager information for version %d.%d.%d: %s\n",
        info.version.major, info.version.minor, info.version.patch,
        answered ? "answered" : ZEPT_GetError());
    // The call returns the previous state, and ZEPT_QUERY reads the state without changing it.
    const int shown = ZEPT_ShowCursor(ZEPT_DISABLE);
    std::printf("  pointer hidden (was shown: %d, now: %d)\n", shown, ZEPT_ShowCursor(ZEPT_QUERY));
    ZEPT_ShowCursor(ZEPT_ENABLE);
    std::printf("  pointer shown again (now: %d)\n", ZEPT_ShowCursor(ZEPT_QUERY));

    // The display driver would report these from the window; the tour plays its part.
    std::printf("  application state: %s; the window is resized and loses the input focus\n",
                app_state_names(ZEPT_GetAppState()).c_str());
    // These calls post a resize to 640x400 and the loss of input focus, as the display driver
    // would, so that print_events reads them back.
    ZEPT_PrivateResize(640, 400);
    ZEPT_PrivateAppActive(0, ZEPT_APP_INPUT_FOCUS);
    print_events();
    std::printf("  application state now: %s\n", app_state_names(ZEPT_GetAppState()).c_str());
    // Input focus comes back, and the second print_events shows it.
    ZEPT_PrivateAppActive(1, ZEPT_APP_INPUT_FOCUS);
    print_events();

    ZEPT_YUVOverlay *overlay = ZEPT_CreateYUVOverlay(160, 120, ZEPT_IYUV_OVERLAY, screen);
    // On either failure the message is saved first, then the overlay is freed.
    if (overlay == nullptr || ZEPT_LockYUVOverlay(overlay) < 0) {
        const std::string why = std::string("no YUV overlay: ") + ZEPT_GetError();
        ZEPT_FreeYUVOverlay(overlay);
        return fail(why);
    }
    draw_frame(overlay);
    ZEPT_UnlockYUVOverlay(overlay);
    // The display result is kept before the overlay is freed, and checked only after the free.
    const bool shown_frame = ZEPT_DisplayYUVOverlay(overlay, nullptr) == 0;
    ZEPT_FreeYUVOverlay(overlay);
    if (!shown_frame) {
        return fail(std::string("the YUV frame could not be shown: ") + ZEPT_GetError());
    }
    const std::string path = output_path("tour_video.png");
    // The screen surface is saved as it stands after the frame is displayed.
    if (!write_png_surface(path, *screen)) {
        return false;
    }
    print_written(path, "a 160x120 IYUV frame, scaled onto the screen");
    return true;
}
