// Writing pictures of the tour as PNG files.
#ifndef ZEPT_PNG_WRITER_H
#define ZEPT_PNG_WRITER_H

#include <cstdint>
#include <string>

#include "ZEPT.h"

// Writes width x height pixels of 8-bit red, green and blue, row after row. False, with the
// reason given to fail(), when the file cannot be written.
bool write_png_rgb(const std::string &path, uint32_t width, uint32_t height, const uint8_t *rgb);

// Writes a surface of 2, 3 or 4 bytes per pixel, its channels widened to 8 bits.
bool write_png_surface(const std::string &path, const ZEPT_Surface &surface);

#endif
