// The video core's bring-up of the display, window and blank pointer, and the software
// overlay for IYUV and YV12 compared with a plain floating-point model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "ZEPT.h"
#include "core/ZEPT_memory_c.h"
#include "video/cybergfx/ZEPT_cgxvideo.h"

namespace {

// Every ZEPT_Init call in these tests asks for exactly these two flags.
constexpr uint32_t video_only = ZEPT_INIT_VIDEO | ZEPT_INIT_NOPARACHUTE;

class VideoCore : public ::testing::Test {
  protected:
    // Resets shared state even after an assertion ends a test early, so one test's leftovers never
    // reach the next.
    void TearDown() override
    {
        // Disarms any injected allocation failure first, so no later test starts with allocations
        // still set to fail.
        ZEPT_FailAllocationAfter(-1);
        // Closes whatever an early-ending test left open, so the next ZEPT_Init starts from a
        // torn-down core.
        ZEPT_Quit();
        // Restores a default mode request. The request stays in force across ZEPT_Quit, as the
        // second ZEPT_Init in SoftwareOverlayOutlivesItsDisplay relies on.
        ZEPT_RequestVideoMode(320, 240, 32, 0);
    }
};

TEST_F(VideoCore, BringsUpTheRequestedDisplayWithWindowAndBlankPointer)
{
    // Each pair is a requested bit depth and the bytes per pixel the screen must then report. For
    // example, 15 bits still takes 2 bytes and 24 bits takes 3.
    constexpr int depths[][2] = {{8, 1}, {15, 2}, {16, 2}, {24, 3}, {32, 4}};
    for (const auto &depth : depths) {
        // The mode is requested before ZEPT_Init, which builds the screen from it.
        ASSERT_EQ(ZEPT_RequestVideoMode(100, 50, depth[0], 0), 0);
        ASSERT_EQ(ZEPT_Init(video_only), 0) << ZEPT_GetError();
        ASSERT_NE(current_video, nullptr);
        ZEPT_Surface *screen = current_video->screen;
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->width, 100);
        EXPECT_EQ(screen->height, 50);
        EXPECT_EQ(screen->format->bits_per_pixel, depth[0]);
        EXPECT_EQ(screen->format->bytes_per_pixel, depth[1]);
        // The visible surface and the one ZEPT_GetVideoSurface returns must be the same screen
        // object.
        EXPECT_EQ(current_video->visible, screen);
        EXPECT_EQ(ZEPT_GetVideoSurface(), screen);
        // Reaches into the driver's private data to check the window and pointer it opened
        // alongside the screen.
        const auto *data = static_cast<CGX_DriverData *>(current_video->driver_data);
        EXPECT_EQ(data->display, screen);
        ASSERT_NE(data->window, nullptr);
        EXPECT_EQ(data->window->Width, 100);
        EXPECT_STREQ(data->window->Title, "ZEPT");
        ASSERT_NE(data->blank_pointer, nullptr);
        // Bring-up must leave the app state at exactly this value on every depth.
        EXPECT_EQ(ZEPT_GetAppState(), 0x07);
        // Quitting inside the loop makes each depth start from nothing, and shows that ZEPT_Quit
        // clears both the global and the surface.
        ZEPT_Quit();
        EXPECT_EQ(current_video, nullptr);
        EXPECT_EQ(ZEPT_GetVideoSurface(), nullptr);
    }
}

TEST_F(VideoCore, RefusesModesItCannotHave)
{
    // Refused requests: a depth not in the accepted set, a zero width, and a flags value the
    // request rejects.
    EXPECT_EQ(ZEPT_RequestVideoMode(100, 50, 12, 0), -1);
    EXPECT_EQ(ZEPT_RequestVideoMode(0, 50, 16, 0), -1);
    EXPECT_EQ(ZEPT_RequestVideoMode(100, 50, 16, 0x80), -1);
    // The error text comes from the last refused request, the one with flags 0x80. It names that
    // request's size and depth.
    EXPECT_STREQ(ZEPT_GetError(), "No video mode of 100x50 pixels at 16 bits");
    // The OpenGL flag passes at request time and only fails at ZEPT_Init, so it is checked during
    // bring-up.
    ASSERT_EQ(ZEPT_RequestVideoMode(64, 64, 16, ZEPT_SURFACE_OPENGL), 0);
    EXPECT_EQ(ZEPT_Init(video_only), -1);
    EXPECT_STREQ(ZEPT_GetError(), "OpenGL support not configured");
    // A failed Init must leave no video core behind.
    EXPECT_EQ(current_video, nullptr);
    // With video down, ZEPT_GetWMInfo refuses with the not-initialised message even for a null
    // argument.
    EXPECT_EQ(ZEPT_GetWMInfo(nullptr), -1);
    EXPECT_STREQ(ZEPT_GetError(), "Video subsystem has not been initialized");
}

TEST_F(VideoCore, EveryFailedAllocationLeavesNothingOpen)
{
    int failures = 0;
    // Each round arms a failure at a later point n, until a round where Init gets through.
    for (int n = 0; n < 16; ++n) {
        ZEPT_FailAllocationAfter(n);
        const int result = ZEPT_Init(video_only);
        // Disarmed right after Init, so the checks below and the next round are not hit by it.
        ZEPT_FailAllocationAfter(-1);
        if (result == 0) {
            break;
        }
        ++failures;
        // Each failure must roll back fully: no core left and the out-of-memory message set.
        EXPECT_EQ(current_video, nullptr);
        EXPECT_STREQ(ZEPT_GetError(), "Out of memory");
    }
    // More than three failing rounds means Init had at least four failure points, each rolled
    // back. The round that broke out leaves video up for the teardown to close.
    EXPECT_GT(failures, 3);
    EXPECT_NE(current_video, nullptr);
}

// BT.601 studio range in floating point, rounded.
void model_rgb(int y, int u, int v, double rgb[3])
{
    // For example, y = 16 gives c = 0 and y = 235 gives c of about 255.0, so studio-range luma
    // spans the full output range.
    const double c = 1.164383 * (y - 16);
    // With u = v = 128 the chroma terms vanish and all three channels equal c. Clamping keeps
    // random out-of-gamut triples comparable with a pixel that can only hold 0 to 255.
    rgb[0] = std::clamp(c + 1.596027 * (v - 128), 0.0, 255.0);
    rgb[1] = std::clamp(c - 0.391762 * (u - 128) - 0.812968 * (v - 128), 0.0, 255.0);
    rgb[2] = std::clamp(c + 2.017232 * (u - 128), 0.0, 255.0);
}

// Reads one pixel value from screen memory. Pixels of 2 and 4 bytes come through memcpy in host
// order, which needs no alignment.
uint32_t read_pixel(const uint8_t *p, int bytes)
{
    if (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    if (bytes == 3) {
        // Pixels of 3 bytes are assembled with the first byte most significant.
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

TEST_F(VideoCore, SoftwareOverlayMatchesThePlainModelOnEveryDepth)
{
    // A fixed seed makes sizes, plane bytes and rectangles repeat on every run, so a failure can
    // be reproduced.
    std::mt19937 random(7031);
    for (int bits : {15, 16, 24, 32}) {
        for (uint32_t format : {ZEPT_IYUV_OVERLAY, ZEPT_YV12_OVERLAY}) {
            // The screen is 61x47, odd both ways, so odd sizes reach the scaler and the row pitch
            // may carry padding.
            ASSERT_EQ(ZEPT_RequestVideoMode(61, 47, bits, 0), 0);
            ASSERT_EQ(ZEPT_Init(video_only), 0);
            ZEPT_Surface *screen = ZEPT_GetVideoSurface();
            const ZEPT_PixelFormat &f = *screen->format;
            for (int round = 0; round < 6; ++round) {
                // Overlay sizes run from 1 to 40 and include odd ones, where the chroma planes
                // round up. For example, ow = 7 gives cw = 4.
                const int ow = 1 + static_cast<int>(random() % 40);
                const int oh = 1 + static_cast<int>(random() % 40);
                ZEPT_YUVOverlay *overlay = ZEPT_CreateYUVOverlay(ow, oh, format, screen);
                ASSERT_NE(overlay, nullptr) << ZEPT_GetError();
                ASSERT_EQ(ZEPT_LockYUVOverlay(overlay), 0);
                // Three planes whose pitches are the unpadded widths; the whole-plane memcpy below
                // depends on that.
                ASSERT_EQ(overlay->planes, 3);
                const int cw = (ow + 1) / 2;
                const int ch = (oh + 1) / 2;
                EXPECT_EQ(overlay->pitches[0], ow);
                EXPECT_EQ(overlay->pitches[1], cw);
                EXPECT_EQ(overlay->pitches[2], cw);
                std::vector<uint8_t> luma(ow * oh), cb(cw * ch), cr(cw * ch);
                for (auto *plane : {&luma, &cb, &cr}) {
                    for (uint8_t &b : *plane) {
                        b = static_cast<uint8_t>(random());
                    }
                }
                // YV12 holds Cr in plane 1 and Cb in plane 2, IYUV the reverse. Swapping the
                // targets lets one model check both formats.
                const bool yv12 = format == ZEPT_YV12_OVERLAY;
                std::memcpy(overlay->pixels[0], luma.data(), luma.size());
                std::memcpy(overlay->pixels[yv12 ? 2 : 1], cb.data(), cb.size());
                std::memcpy(overlay->pixels[yv12 ? 1 : 2], cr.data(), cr.size());
                ZEPT_UnlockYUVOverlay(overlay);
                // Unlock must clear the plane pointers, so the planes are written only while
                // locked.
                EXPECT_EQ(overlay->pixels, nullptr);

                // Guard pattern everywhere, the row padding included.
                const std::size_t size = static_cast<std::size_t>(screen->pitch) * screen->height;
                // Filling the screen with 0xA5 lets any byte the display call touches outside its
                // area show up.
                std::memset(screen->pixels, 0xA5, size);
                // Rectangles start at -20..59 and -15..44 with sizes 1..90 and 1..70. Some
                // therefore lie partly or wholly off the 61x47 screen, and clipping is exercised.
                ZEPT_Rect rect{static_cast<int32_t>(random() % 80) - 20,
                               static_cast<int32_t>(random() % 60) - 15,
                               1 + static_cast<int32_t>(random() % 90),
                               1 + static_cast<int32_t>(random() % 70)};
                // Round 0 passes a null rect, meaning the whole screen, and the rect is then set
                // to that area for the checks.
                const bool whole = round == 0;
                ASSERT_EQ(ZEPT_DisplayYUVOverlay(overlay, whole ? nullptr : &rect), 0);
                if (whole) {
                    rect = {0, 0, screen->width, screen->height};
                }
                std::vector<uint8_t> guard(screen->pitch, 0xA5);
                const auto *pixels = static_cast<const uint8_t *>(screen->pixels);
                for (int y = 0; y < screen->height; ++y) {
                    for (int x = 0; x < screen->width; ++x) {
                        const uint8_t *p = pixels + y * screen->pitch + x * f.bytes_per_pixel;
                        // Pixels outside the rect must still hold the guard bytes, byte for byte.
                        const bool inside = x >= rect.x && x < rect.x + rect.w && y >= rect.y &&
                                            y < rect.y + rect.h;
                        if (!inside) {
                            ASSERT_EQ(std::memcmp(p, guard.data(), f.bytes_per_pixel), 0);
                            continue;
                        }
                        // Nearest-neighbour mapping measured from the unclipped rect origin. For
                        // example, ow = 10, rect.w = 61 and x = rect.x + 30 give 300/61 = 4.
                        const int sx = (x - rect.x) * ow / rect.w;
                        const int sy = (y - rect.y) * oh / rect.h;
                        double rgb[3];
                        // Chroma indices halve the luma position, so each 2x2 block of luma shares
                        // one Cb and Cr sample.
                        model_rgb(luma[sy * ow + sx], cb[sy / 2 * cw + sx / 2],
                                  cr[sy / 2 * cw + sx / 2], rgb);
                        const uint32_t pixel = read_pixel(p, f.bytes_per_pixel);
                        const uint32_t masks[] = {f.red_mask, f.green_mask, f.blue_mask};
                        const uint8_t shifts[] = {f.red_shift, f.green_shift, f.blue_shift};
                        const uint8_t losses[] = {f.red_loss, f.green_loss, f.blue_loss};
                        for (int k = 0; k < 3; ++k) {
                            // The model is scaled down by the channel's loss. For a 5-bit channel
                            // with loss 3, 200 becomes 25.0, and a gap of up to 1 allows rounding.
                            const double want = rgb[k] / (1 << losses[k]);
                            const double got = (pixel & masks[k]) >> shifts[k];
                            ASSERT_LE(std::fabs(got - want), 1.0)
                                << "bits " << bits << " pixel " << x << "," << y << " channel "
                                << k;
                        }
                        if (f.bytes_per_pixel == 4) {
                            // A 4-byte pixel must leave its top byte zero.
                            ASSERT_EQ(pixel >> 24, 0u);
                        }
                    }
                    // Bytes past the last pixel of each row, up to the pitch, must keep the guard.
                    const int used = screen->width * f.bytes_per_pixel;
                    const uint8_t *padding = pixels + y * screen->pitch + used;
                    ASSERT_EQ(std::memcmp(padding, guard.data(), screen->pitch - used), 0);
                }
                ZEPT_FreeYUVOverlay(overlay);
            }
            ZEPT_Quit();
        }
    }
}

// An overlay outlives the display it was made for: once video went down, also when it came
// up again since, lock and unlock still hand out its planes, display refuses with a message
// and leaves the new screen alone, and free releases it.
TEST_F(VideoCore, SoftwareOverlayOutlivesItsDisplay)
{
    // Runs twice. The second pass brings video back up and snapshots the new screen, to show that
    // display leaves it alone.
    for (bool up_again : {false, true}) {
        SCOPED_TRACE(up_again ? "video down and up again" : "video down");
        ASSERT_EQ(ZEPT_RequestVideoMode(16, 16, 32, 0), 0);
        ASSERT_EQ(ZEPT_Init(video_only), 0);
        ZEPT_YUVOverlay *overlay =
            ZEPT_CreateYUVOverlay(8, 8, ZEPT_IYUV_OVERLAY, ZEPT_GetVideoSurface());
        ASSERT_NE(overlay, nullptr);
        // Showing it once while its display is alive means the later refusal comes from the
        // display going away.
        ASSERT_EQ(ZEPT_DisplayYUVOverlay(overlay, nullptr), 0);
        ZEPT_Quit();
        std::vector<uint8_t> untouched;
        if (up_again) {
            // Init without a new request reuses the 16x16, 32-bit mode asked for above.
            ASSERT_EQ(ZEPT_Init(video_only), 0);
            const ZEPT_Surface *screen = ZEPT_GetVideoSurface();
            const auto *pixels = static_cast<const uint8_t *>(screen->pixels);
            untouched.assign(pixels, pixels + screen->pitch * screen->height);
        }
        ASSERT_EQ(ZEPT_LockYUVOverlay(overlay), 0);
        // A real write into the luma plane, showing the planes remain usable memory after
        // ZEPT_Quit.
        overlay->pixels[0][0] = 235;
        ZEPT_UnlockYUVOverlay(overlay);
        // Clears the error, so the message checked next can only come from the display call.
        ZEPT_ClearError();
        EXPECT_EQ(ZEPT_DisplayYUVOverlay(overlay, nullptr), -1);
        EXPECT_STREQ(ZEPT_GetError(), "The overlay's display is gone");
        if (up_again) {
            const ZEPT_Surface *screen = ZEPT_GetVideoSurface();
            const auto *pixels = static_cast<const uint8_t *>(screen->pixels);
            EXPECT_TRUE(std::equal(untouched.begin(), untouched.end(), pixels));
        }
        ZEPT_FreeYUVOverlay(overlay);
        ZEPT_Quit();
    }
}

TEST_F(VideoCore, SoftwareOverlayRefusesWhatItCannotShow)
{
    // An 8-bit screen comes up fine, but overlay creation on it is refused.
    ASSERT_EQ(ZEPT_RequestVideoMode(32, 32, 8, 0), 0);
    ASSERT_EQ(ZEPT_Init(video_only), 0);
    EXPECT_EQ(ZEPT_CreateYUVOverlay(8, 8, ZEPT_IYUV_OVERLAY, ZEPT_GetVideoSurface()), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "YUV overlays need a display of 2, 3 or 4 bytes per pixel");
    ZEPT_Quit();
    ASSERT_EQ(ZEPT_RequestVideoMode(32, 32, 16, 0), 0);
    ASSERT_EQ(ZEPT_Init(video_only), 0);
    ZEPT_Surface *screen = ZEPT_GetVideoSurface();
    // A format code that is neither IYUV nor YV12 is refused, and its value is echoed in hex in
    // the message.
    EXPECT_EQ(ZEPT_CreateYUVOverlay(8, 8, 0x32595559, screen), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "Unsupported YUV format 0x32595559");
    // A zero width and a null display are refused too; their messages are not checked.
    EXPECT_EQ(ZEPT_CreateYUVOverlay(0, 8, ZEPT_YV12_OVERLAY, screen), nullptr);
    EXPECT_EQ(ZEPT_CreateYUVOverlay(8, 8, ZEPT_YV12_OVERLAY, nullptr), nullptr);
    // Arming at 0 makes creation fail with out-of-memory. The teardown disarms it.
    ZEPT_FailAllocationAfter(0);
    EXPECT_EQ(ZEPT_CreateYUVOverlay(8, 8, ZEPT_YV12_OVERLAY, screen), nullptr);
    EXPECT_STREQ(ZEPT_GetError(), "Out of memory");
}

} // namespace
