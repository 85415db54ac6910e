/*
 * Builds pixel formats from channel masks, allocates surfaces with padded rows, and blits 1-bit
 * and 8-bit sources onto other surfaces. ZEPT_MapSurface must run before any blit. It stores the
 * destination, the chosen loop and a palette translation table in the source's map.
 * ZEPT_FillBlitParams reads that map to turn a rectangle into byte pointers and row skips, which
 * ZEPT_BlitRect hands to the loop. A surface owns its map, table and pixels, but only points at
 * its format.
 */
#include "ZEPT_blitdriver.h"

#include <cstdlib>
#include <cstring>

#include "ZEPT_error.h"
#include "core/ZEPT_memory_c.h"

namespace {

// Lowest set bit of a mask and the bits its field lacks to hold 8.
void field_of(uint32_t mask, uint8_t &shift, uint8_t &loss)
{
    // Shift counts the zero bits below the field, and loss starts at 8 and drops by one per set
    // bit, stopping at 0. For 0x07E0 that gives shift 5 and loss 2; for 0xFF0000, shift 16 and
    // loss 0.
    shift = 0;
    loss = 8;
    // An empty mask keeps loss 8, so shifting an 8-bit channel right by it leaves 0 and the
    // channel adds nothing to a mapped pixel.
    if (mask == 0) {
        return;
    }
    while ((mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    while ((mask & 1) != 0 && loss > 0) {
        mask >>= 1;
        --loss;
    }
}

int32_t pitch_of(int32_t width, const ZEPT_PixelFormat &format)
{
    // A 1-bit row takes whole bytes of 8 pixels each; other depths take bytes_per_pixel per pixel.
    // The 64-bit product keeps 65535 pixels of 4 bytes from overflowing.
    const int64_t bytes = format.bits_per_pixel == 1 ? (int64_t{width} + 7) / 8
                                                     : int64_t{width} * format.bytes_per_pixel;
    // Rounds up to a multiple of 4: 10 pixels at 1 bit need 2 bytes and get 4; at 3 bytes per
    // pixel they need 30 and get 32.
    return static_cast<int32_t>((bytes + 3) & ~int64_t{3});
}

void *alloc_or_error(std::size_t size)
{
    void *memory = ZEPT_malloc(size);
    if (memory == nullptr) {
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
    }
    return memory;
}

bool inside(int32_t x, int32_t y, int32_t w, int32_t h, const ZEPT_Surface &surface)
{
    // A zero width or height fits anywhere inside; the 64-bit sums keep a large x plus w from
    // wrapping past the check.
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && int64_t{x} + w <= surface.width &&
           int64_t{y} + h <= surface.height;
}

} // namespace

extern "C" ZEPT_PixelFormat ZEPT_FormatFromMasks(uint8_t bits_per_pixel, uint32_t red_mask,
                                                 uint32_t green_mask, uint32_t blue_mask,
                                                 uint32_t alpha_mask, ZEPT_Palette *palette)
{
    ZEPT_PixelFormat format{};
    format.palette = palette;
    format.bits_per_pixel = bits_per_pixel;
    // Rounded up to whole bytes: 1 and 8 bits give 1, 15 and 16 give 2, 24 gives 3.
    format.bytes_per_pixel = static_cast<uint8_t>((bits_per_pixel + 7) / 8);
    format.red_mask = red_mask;
    format.green_mask = green_mask;
    format.blue_mask = blue_mask;
    format.alpha_mask = alpha_mask;
    field_of(red_mask, format.red_shift, format.red_loss);
    field_of(green_mask, format.green_shift, format.green_loss);
    field_of(blue_mask, format.blue_shift, format.blue_loss);
    field_of(alpha_mask, format.alpha_shift, format.alpha_loss);
    format.surface_alpha = 255;
    return format;
}

extern "C" ZEPT_Surface *ZEPT_CreateSurface(int32_t width, int32_t height, ZEPT_PixelFormat *format)
{
    if (format == nullptr || width < 0 || height < 0 || width > 65535 || height > 65535) {
        ZEPT_SetError("Cannot create a surface of %dx%d pixels%s", static_cast<int>(width),
                      static_cast<int>(height), format == nullptr ? " without a format" : "");
        return nullptr;
    }
    const int32_t pitch = pitch_of(width, *format);
    // All three allocations are tried before any check; std::free ignores null, so a partial
    // failure releases just the blocks that were obtained and leaves the out-of-memory message
    // set.
    auto *surface = static_cast<ZEPT_Surface *>(alloc_or_error(sizeof(ZEPT_Surface)));
    auto *map = static_cast<ZEPT_SurfaceMap *>(alloc_or_error(sizeof(ZEPT_SurfaceMap)));
    void *pixels = alloc_or_error(static_cast<std::size_t>(pitch) * height + 1);
    if (surface == nullptr || map == nullptr || pixels == nullptr) {
        std::free(surface);
        std::free(map);
        std::free(pixels);
        return nullptr;
    }
    std::memset(pixels, 0, static_cast<std::size_t>(pitch) * height + 1);
    *map = ZEPT_SurfaceMap{nullptr, nullptr, nullptr};
    *surface = ZEPT_Surface{0, format, width, height, pitch, pixels, map};
    return surface;
}

extern "C" void ZEPT_FreeSurface(ZEPT_Surface *surface)
{
    if (surface == nullptr) {
        return;
    }
    // The table belongs to the map and is freed while the map can still be read; the format is
    // left alone, as the caller owns it.
    std::free(surface->blit_map->table);
    std::free(surface->blit_map);
    std::free(surface->pixels);
    std::free(surface);
}

extern "C" uint8_t *ZEPT_MapPalette(const ZEPT_Palette *palette, int32_t entries,
                                    const ZEPT_PixelFormat *dst)
{
    // A 3-byte destination gets 4-byte entries, so entry v always starts at byte 4 * v.
    const int bytes = dst->bytes_per_pixel == 3 ? 4 : dst->bytes_per_pixel;
    if (entries < 0 || entries > 256 || bytes < 1 || bytes > 4) {
        ZEPT_SetError("Cannot map %d colours onto %d bytes per pixel", static_cast<int>(entries),
                      dst->bytes_per_pixel);
        return nullptr;
    }
    auto *table =
        static_cast<uint8_t *>(alloc_or_error(static_cast<std::size_t>(bytes) * entries + 1));
    if (table == nullptr) {
        return nullptr;
    }
    const int32_t count =
        palette != nullptr && palette->colors != nullptr ? palette->color_count : 0;
    for (int32_t v = 0; v < entries; ++v) {
        const ZEPT_Color color = v < count ? palette->colors[v] : ZEPT_Color{0, 0, 0, 0};
        // Each channel drops its loss bits and moves to its shift, and the whole alpha mask is
        // ORed in. For 5-6-5 red (loss 3, shift 11), r = 255 gives 31 << 11 = 0xF800.
        const uint32_t pixel = uint32_t{color.r} >> dst->red_loss << dst->red_shift |
                               uint32_t{color.g} >> dst->green_loss << dst->green_shift |
                               uint32_t{color.b} >> dst->blue_loss << dst->blue_shift |
                               dst->alpha_mask;
        uint8_t *entry = table + bytes * v;
        // The 3-byte pixel fills the first three bytes of the 4-byte entry, and the fourth is
        // zeroed.
        if (bytes == 4 && dst->bytes_per_pixel == 3) {
            zept_blit::store_pixel<3>(entry, pixel);
            entry[3] = 0;
        } else if (bytes == 4) {
            zept_blit::store_pixel<4>(entry, pixel);
        } else if (bytes == 2) {
            zept_blit::store_pixel<2>(entry, pixel);
        } else {
            *entry = static_cast<uint8_t>(pixel);
        }
    }
    return table;
}

extern "C" int ZEPT_MapSurface(ZEPT_Surface *src, ZEPT_Surface *dst, int32_t kind)
{
    const uint8_t depth = src->format->bits_per_pixel;
    if (depth != 1 && depth != 8) {
        ZEPT_SetError("Blit sources of %d bits per pixel are not supported", depth);
        return -1;
    }
    // Without a palette only the 1-byte copies can go on: they copy the value itself.
    if (src->format->palette == nullptr &&
        (dst->format->bytes_per_pixel != 1 || kind >= ZEPT_BLIT_ALPHA)) {
        ZEPT_SetError("Blit source has no palette");
        return -1;
    }
    // A table from an earlier mapping is freed before the map is reset to the new destination with
    // no table yet.
    ZEPT_SurfaceMap *map = src->blit_map;
    std::free(map->table);
    *map = ZEPT_SurfaceMap{dst, nullptr, nullptr};
    // 8-bit sources take their loop from ZEPT_CalculateBlit1, 1-bit sources from
    // ZEPT_CalculateBlit0.
    map->loop = depth == 8 ? ZEPT_CalculateBlit1(src, kind) : ZEPT_CalculateBlit0(src, kind);
    if (map->loop == nullptr) {
        // Clearing the destination leaves the source unmapped, so later blits are refused instead
        // of calling a null loop.
        map->dst_surface = nullptr;
        ZEPT_SetError("No blit from %d to %d bits per pixel of kind %d", depth,
                      dst->format->bits_per_pixel, static_cast<int>(kind));
        return -1;
    }
    if (src->format->palette != nullptr) {
        map->table = ZEPT_MapPalette(src->format->palette, depth == 8 ? 256 : 2, dst->format);
        // On failure the whole map is cleared, again leaving the source unmapped; ZEPT_MapPalette
        // has already set the message.
        if (map->table == nullptr) {
            *map = ZEPT_SurfaceMap{nullptr, nullptr, nullptr};
            return -1;
        }
    }
    return 0;
}

extern "C" bool ZEPT_FillBlitParams(const ZEPT_Surface *src, int32_t sx, int32_t sy, int32_t w,
                                    int32_t h, int32_t dx, int32_t dy, ZEPT_BlitParams *info)
{
    // A non-null destination means ZEPT_MapSurface succeeded, which also guarantees that a loop is
    // set.
    const ZEPT_Surface *dst = src->blit_map->dst_surface;
    if (dst == nullptr) {
        ZEPT_SetError("Blit source is not mapped");
        return false;
    }
    const bool bitmap = src->format->bits_per_pixel == 1;
    // A 1-bit source pointer can only advance in whole bytes, so sx must be a multiple of 8.
    if (!inside(sx, sy, w, h, *src) || !inside(dx, dy, w, h, *dst) || (bitmap && sx % 8 != 0)) {
        ZEPT_SetError("Blit rectangle %dx%d at (%d,%d) does not fit", static_cast<int>(w),
                      static_cast<int>(h), static_cast<int>(sx), static_cast<int>(sy));
        return false;
    }
    // The destination skip is the pitch less the rectangle's bytes: a 32-bit surface 640 wide has
    // pitch 2560, so a 100-pixel rectangle leaves 2160 bytes per row.
    const int32_t dst_bytes = dst->format->bytes_per_pixel;
    const auto *src_pixels = static_cast<const uint8_t *>(src->pixels) + int64_t{sy} * src->pitch +
                             (bitmap ? sx / 8 : sx);
    auto *dst_pixels =
        static_cast<uint8_t *>(dst->pixels) + int64_t{dy} * dst->pitch + int64_t{dx} * dst_bytes;
    *info = ZEPT_BlitParams{src_pixels,
                            w,
                            h,
                            src->pitch - w,
                            dst_pixels,
                            w,
                            h,
                            dst->pitch - w * dst_bytes,
                            nullptr,
                            src->format,
                            src->blit_map->table,
                            dst->format};
    return true;
}

extern "C" int ZEPT_BlitRect(ZEPT_Surface *src, int32_t sx, int32_t sy, int32_t w, int32_t h,
                             int32_t dx, int32_t dy)
{
    ZEPT_BlitParams info;
    if (!ZEPT_FillBlitParams(src, sx, sy, w, h, dx, dy, &info)) {
        return -1;
    }
    // The loop is non-null here, since ZEPT_FillBlitParams succeeds only for a mapped source.
    src->blit_map->loop(&info);
    return 0;
}
