/*
 * Turns ZEPT surfaces into PNG files. write_png_surface unpacks each 2-, 3- or 4-byte pixel into a
 * packed 8-bit RGB buffer, using the format's masks, shifts and losses, and write_png_rgb hands
 * that buffer to libpng's simplified writer. Errors go through fail(), so both functions return
 * false with the reason kept for the tour's report.
 */
#include "png_writer.h"

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "tour.h"

bool write_png_rgb(const std::string &path, uint32_t width, uint32_t height, const uint8_t *rgb)
{
    png_image image;
    // libpng's simplified API needs the struct zeroed, apart from the version and the fields set
    // below.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng the rows are packed at width*3 bytes. On failure,
    // image.message holds its reason.
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb, 0, nullptr) == 0) {
        return fail(std::string("libpng: ") + image.message, path);
    }
    return true;
}

bool write_png_surface(const std::string &path, const ZEPT_Surface &surface)
{
    const ZEPT_PixelFormat &f = *surface.format;
    const int bpp = f.bytes_per_pixel;
    if (bpp < 2 || bpp > 4) {
        return fail("a PNG is made from 2, 3 or 4 bytes per pixel, not " + std::to_string(bpp),
                    path);
    }
    // Packed RGB at three bytes per pixel, with no row padding, unlike the surface's pitch.
    std::vector<uint8_t> rgb(static_cast<std::size_t>(surface.width) * surface.height * 3);
    uint8_t *out = rgb.data();
    for (int32_t y = 0; y < surface.height; ++y) {
        const uint8_t *row = static_cast<const uint8_t *>(surface.pixels) + y * surface.pitch;
        for (int32_t x = 0; x < surface.width; ++x) {
            const uint8_t *p = row + x * bpp;
            uint32_t value = 0;
            if (bpp == 2) {
                uint16_t v;
                std::memcpy(&v, p, 2);
                value = v;
            } else if (bpp == 3) {
                value = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; // most significant first
            } else {
                std::memcpy(&value, p, 4);
            }
            *out++ = static_cast<uint8_t>(((value & f.red_mask) >> f.red_shift) << f.red_loss);
            *out++ =
                static_cast<uint8_t>(((value & f.green_mask) >> f.green_shift) << f.green_loss);
            *out++ = static_cast<uint8_t>(((value & f.blue_mask) >> f.blue_shift) << f.blue_loss);
        }
    }
    return write_png_rgb(path, static_cast<uint32_t>(surface.width),
                         static_cast<uint32_t>(surface.height), rgb.data());
}
