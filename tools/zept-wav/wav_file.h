// WAVE files and headerless samples: the header of a RIFF or RIFX WAVE file of 8- or 16-bit
// PCM read from any bytes, the header of a RIFF PCM file written, and the names of the
// library's sample formats.
#ifndef ZEPT_WAV_FILE_H
#define ZEPT_WAV_FILE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zept_wav {

// Samples as the library describes them: a sample format word, a channel count, a rate.
struct Layout {
    uint16_t format = 0;
    int channels = 0;
    int rate = 0;
};

constexpr int max_channels = 255; // a plan counts channels in 8 bits
constexpr int min_rate = 100;
constexpr int max_rate = 1000000;

// Random access to bytes.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Reads n bytes at offset: false if they are not all there.
    virtual bool read(uint64_t offset, void *to, size_t n) = 0;
};

class MemorySource : public ByteSource {
  public:
    MemorySource(const uint8_t *bytes, size_t size) : bytes_(bytes), size_(size) {}
    uint64_t size() const override
    {
        return size_;
    }
    bool read(uint64_t offset, void *to, size_t n) override;

  private:
    const uint8_t *bytes_;
    size_t size_;
};

// An open file; the caller closes it.
class FileSource : public ByteSource {
  public:
    FileSource(std::FILE *file, uint64_t size) : file_(file), size_(size) {}
    uint64_t size() const override
    {
        return size_;
    }
    bool read(uint64_t offset, void *to, size_t n) override;

  private:
    std::FILE *file_;
    uint64_t size_;
};

// The samples of a WAVE file: their layout and where they lie.
struct WavData {
    Layout layout;
    uint64_t offset = 0;
    uint64_t bytes = 0;
};

// Reads the header of a WAVE file up to its data chunk: true, or false with the problem in
// `error`. Chunks it does not need are skipped with their pad byte.
bool read_wav(ByteSource &src, WavData &data, std::string &error);

// The problem with a layout the tool can't convert, or empty.
std::string check_layout(const Layout &layout);

// Format names as the library's header names them ("U8" ... "S16MSB"); 0 for another name.
uint16_t format_by_name(std::string_view name);
const char *format_name(uint16_t format);
inline int sample_bytes(uint16_t format)
{
    return (format & 0xFF) / 8;
}

// "FORMAT,CHANNELS,RATE": true, or false with the problem in `error`.
bool parse_raw_layout(std::string_view text, Layout &layout, std::string &error);

// The header of a RIFF PCM file (U8 or S16LSB) holding data_bytes of samples.
constexpr size_t wav_header_size = 44;
std::array<uint8_t, wav_header_size> wav_header(const Layout &layout, uint32_t data_bytes);

} // namespace zept_wav

#endif
