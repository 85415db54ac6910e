// The video core's software overlay for the planar formats IYUV and YV12: the planes live
// in memory, and display converts them to RGB and scales them into the display surface.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ZEPT_videocore.h"
#include "core/ZEPT_error_c.h"
#include "core/ZEPT_memory_c.h"
#include "video/ZEPT_sysvideo.h"

// One allocation: this header, then the Y plane of width * height bytes, then two chroma planes of
// ((width + 1) / 2) * ((height + 1) / 2) bytes each.
struct ZEPT_YUVOverlayData {
    ZEPT_Surface *display;
    // A snapshot of ZEPT_VideoDevicesGone; display_sw refuses to draw once the count differs.
    uint32_t devices_gone; // when the overlay was made
    int32_t pitches[3];
    uint8_t *planes[3]; // Y, then the chroma planes in the format's order
};

namespace {

uint8_t clamp_byte(int32_t value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// ITU-R BT.601, studio range, in fixed point.
void yuv_to_rgb(int32_t y, int32_t u, int32_t v, uint8_t rgb[3])
{
    // Luma less 16 is scaled by 298/256 and the 128 rounds the final shift: y 16 gives c 128 and
    // so 0, y 235 gives c 65390 and so 255.
    const int32_t c = 298 * (y - 16) + 128;
    const int32_t d = u - 128;
    const int32_t e = v - 128;
    rgb[0] = clamp_byte((c + 409 * e) >> 8);
    rgb[1] = clamp_byte((c - 100 * d - 208 * e) >> 8);
    rgb[2] = clamp_byte((c + 516 * d) >> 8);
}

void store_pixel(uint8_t *d, const ZEPT_PixelFormat &f, const uint8_t rgb[3])
{
    // Each channel drops its low loss bits and moves to its shift; with a red loss of 3 and a red
    // shift of 11, red 255 becomes 31 << 11.
    const uint32_t pixel = (uint32_t{rgb[0]} >> f.red_loss) << f.red_shift |
                           (uint32_t{rgb[1]} >> f.green_loss) << f.green_shift |
                           (uint32_t{rgb[2]} >> f.blue_loss) << f.blue_shift;
    // Three-byte pixels are written high byte first; the two- and four-byte ones go in host order
    // through memcpy, which needs no alignment.
    if (f.bytes_per_pixel == 2) {
        const uint16_t value = static_cast<uint16_t>(pixel);
        std::memcpy(d, &value, 2);
    } else if (f.bytes_per_pixel == 3) {
        d[0] = static_cast<uint8_t>(pixel >> 16);
        d[1] = static_cast<uint8_t>(pixel >> 8);
        d[2] = static_cast<uint8_t>(pixel);
    } else {
        std::memcpy(d, &pixel, 4);
    }
}

// Lock only points the overlay at the planes and never fails; unlock clears the pointers again.
int lock_sw(ZEPT_VideoDevice *, ZEPT_YUVOverlay *overlay)
{
    overlay->pitches = overlay->hwdata->pitches;
    overlay->pixels = overlay->hwdata->planes;
    return 0;
}

void unlock_sw(ZEPT_VideoDevice *, ZEPT_YUVOverlay *overlay)
{
    overlay->pitches = nullptr;
    overlay->pixels = nullptr;
}

// Scales the overlay into dstrect by nearest neighbour; the parts of dstrect outside the
// display are left out.
int display_sw(ZEPT_VideoDevice *, ZEPT_YUVOverlay *overlay, ZEPT_Rect *dstrect)
{
    const ZEPT_YUVOverlayData &data = *overlay->hwdata;
    // The display went with its device, also when a new one took its address.
    if (data.devices_gone != ZEPT_VideoDevicesGone()) {
        ZEPT_SetError("The overlay's display is gone");
        return -1;
    }
    ZEPT_Surface &display = *data.display;
    const ZEPT_Rect rect =
        dstrect != nullptr ? *dstrect : ZEPT_Rect{0, 0, display.width, display.height};
    // Clipping works in 64 bits so that x + w cannot overflow: x -10 and w 100 on a display 64
    // wide give columns 0 to 63.
    const int32_t x0 = std::max(rect.x, 0);
    const int32_t y0 = std::max(rect.y, 0);
    const int64_t x1 = std::min(int64_t{rect.x} + rect.w, int64_t{display.width});
    const int64_t y1 = std::min(int64_t{rect.y} + rect.h, int64_t{display.height});
    const int bytes = display.format->bytes_per_pixel;
    // A zero or negative height leaves y1 at or below y0, and a zero or negative width does the
    // same for x, so neither loop runs and nothing divides by zero.
    for (int64_t y = y0; y < y1; ++y) {
        // Nearest source row: an overlay 240 high drawn into a rect 480 high maps display row 5 to
        // row 5 * 240 / 480 = 2.
        const int64_t sy = (y - rect.y) * overlay->h / rect.h;
        const uint8_t *luma = data.planes[0] + sy * data.pitches[0];
        // Chroma has half the rows and columns, so row sy and column sx read chroma at sy / 2 and
        // sx / 2.
        const uint8_t *cb = data.planes[1] + sy / 2 * data.pitches[1];
        const uint8_t *cr = data.planes[2] + sy / 2 * data.pitches[2];
        // IYUV stores U right after Y and YV12 stores V there, so for YV12 the two pointers trade
        // places.
        if (overlay->format == ZEPT_YV12_OVERLAY) {
            std::swap(cb, cr);
        }
        uint8_t *d = static_cast<uint8_t *>(display.pixels) + y * display.pitch + x0 * bytes;
        for (int64_t x = x0; x < x1; ++x, d += bytes) {
            const int64_t sx = (x - rect.x) * overlay->w / rect.w;
            uint8_t rgb[3];
            yuv_to_rgb(luma[sx], cb[sx / 2], cr[sx / 2], rgb);
            store_pixel(d, *display.format, rgb);
        }
    }
    return 0;
}

// The planes share the header's allocation and go with it; the overlay record itself is not freed
// here.
void free_sw(ZEPT_VideoDevice *, ZEPT_YUVOverlay *overlay)
{
    std::free(overlay->hwdata);
    overlay->hwdata = nullptr;
}

constexpr ZEPT_YUVOverlayHooks sw_hooks = {lock_sw, unlock_sw, display_sw, free_sw};

} // namespace

extern "C" ZEPT_YUVOverlay *ZEPT_CreateYUV_SW(ZEPT_VideoDevice *, int32_t width, int32_t height,
                                              uint32_t format, ZEPT_Surface *display)
{
    if (format != ZEPT_IYUV_OVERLAY && format != ZEPT_YV12_OVERLAY) {
        ZEPT_SetError("Unsupported YUV format 0x%08x", static_cast<unsigned>(format));
        return nullptr;
    }
    if (display == nullptr || display->format == nullptr || display->format->bytes_per_pixel < 2 ||
        display->format->bytes_per_pixel > 4) {
        ZEPT_SetError("YUV overlays need a display of 2, 3 or 4 bytes per pixel");
        return nullptr;
    }
    if (width < 1 || height < 1 || width > 4096 || height > 4096) {
        ZEPT_SetError("Cannot create a YUV overlay of %dx%d pixels", static_cast<int>(width),
                      static_cast<int>(height));
        return nullptr;
    }
    // Rounded up so odd sizes keep a chroma sample for the last column and row: width 5 gives 3.
    const int32_t chroma_w = (width + 1) / 2;
    const int32_t chroma_h = (height + 1) / 2;
    const std::size_t luma_bytes = static_cast<std::size_t>(width) * height;
    const std::size_t chroma_bytes = static_cast<std::size_t>(chroma_w) * chroma_h;
    auto *overlay = static_cast<ZEPT_YUVOverlay *>(ZEPT_malloc(sizeof(ZEPT_YUVOverlay)));
    auto *data = static_cast<ZEPT_YUVOverlayData *>(
        ZEPT_malloc(sizeof(ZEPT_YUVOverlayData) + luma_bytes + 2 * chroma_bytes));
    // One allocation may succeed while the other fails; freeing both covers either case.
    if (overlay == nullptr || data == nullptr) {
        std::free(overlay);
        std::free(data);
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
        return nullptr;
    }
    uint8_t *planes = reinterpret_cast<uint8_t *>(data + 1);
    // Black: no light, no colour.
    std::memset(planes, 16, luma_bytes);
    std::memset(planes + luma_bytes, 128, 2 * chroma_bytes);
    *data = ZEPT_YUVOverlayData{display,
                                ZEPT_VideoDevicesGone(),
                                {width, chroma_w, chroma_w},
                                {planes, planes + luma_bytes, planes + luma_bytes + chroma_bytes}};
    *overlay = ZEPT_YUVOverlay{format, width, height, 3, nullptr, nullptr, &sw_hooks, data};
    // Pitches and pixels stay null until the lock hook points them at the planes.
    return overlay;
}
