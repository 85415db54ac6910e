/*
 * Reads RIFF or RIFX WAVE files into a sample layout plus the position and size of their data
 * chunk. It also parses a FORMAT,CHANNELS,RATE layout from text and builds a PCM WAVE header for a
 * layout. read_wav walks the chunks through a ByteSource, and read_fmt decodes the fmt chunk with
 * the byte order the header tag chose. The walk stops at the first data chunk that follows a fmt
 * chunk. Both parsing paths end with the same channel and rate range checks, and every failure
 * returns false with its text in `error`.
 */
#include "wav_file.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "ZEPT_audio.h"

namespace zept_wav {

namespace {

// An extensible tag means the real tag sits in the subformat, which read_fmt swaps in before the
// PCM test.
constexpr uint16_t tag_pcm = 0x0001;
constexpr uint16_t tag_float = 0x0003;
constexpr uint16_t tag_extensible = 0xFFFE;

// The subformat of WAVE_FORMAT_EXTENSIBLE: a 32-bit format tag, then these 12 bytes as a
// RIFF file stores them. sox writes RIFX files with a 16-bit tag and the RIFF bytes after
// it; a big-endian writer would store the next two 16-bit fields big-endian.
constexpr uint8_t guid_tail_riff[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                        0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// Chosen for RIFX files whose subformat fields are stored wholly big-endian; the else-if branch in
// read_fmt covers the mixed form.
constexpr uint8_t guid_tail_rifx[12] = {0x00, 0x00, 0x00, 0x10, 0x80, 0x00,
                                        0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Set once from the RIFF or RIFX tag and passed by value to every read of a field.
struct Order {
    bool big;
    uint32_t u16(const uint8_t *p) const
    {
        // For example, bytes 0x10 0x00 read as 16 in RIFF order and 4096 in RIFX order.
        return big ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
    }
    uint32_t u32(const uint8_t *p) const
    {
        return big ? (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
                   : (uint32_t{p[3]} << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
    }
};

// Non-printable bytes, including those of 0x80 and up (negative as a signed char), become '?', so
// file bytes can't inject control characters into a message.
std::string chunk_name(const uint8_t *id)
{
    std::string name;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(id[i]);
        name += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return "'" + name + "'";
}

// Names a few common non-PCM tags; any other tag gets only its hex value in the message.
const char *tag_name(uint32_t tag)
{
    switch (tag) {
    case 0x0002:
        return " (MS ADPCM)";
    case 0x0006:
        return " (A-law)";
    case 0x0007:
        return " (mu-law)";
    case 0x0011:
        return " (IMA ADPCM)";
    case 0x0055:
        return " (MP3)";
    default:
        return "";
    }
}

// An empty string means in range; callers store it in error and test empty().
std::string rate_problem(int64_t rate)
{
    if (rate >= min_rate && rate <= max_rate) {
        return {};
    }
    return "sample rate " + std::to_string(rate) + " Hz is out of range (" +
           std::to_string(min_rate) + " to " + std::to_string(max_rate) + " Hz)";
}

// The layout of a fmt chunk, or the problem.
bool read_fmt(const uint8_t *p, uint32_t size, Order order, Layout &layout, std::string &error)
{
    // The 16 bytes cover every fixed field read below, up to bits per sample at offset 14.
    if (size < 16) {
        error = "fmt chunk of " + std::to_string(size) + " bytes is too short";
        return false;
    }
    uint32_t tag = order.u16(p);
    const uint32_t channels = order.u16(p + 2);
    const uint32_t rate = order.u32(p + 4);
    // The byte rate at offset 8 is never read; only block align is checked.
    const uint32_t block_align = order.u16(p + 12);
    const uint32_t bits = order.u16(p + 14);
    if (tag == tag_extensible) {
        // 40 bytes reach the end of the 16-byte subformat that starts at offset 24.
        if (size < 40) {
            error = "WAVE_FORMAT_EXTENSIBLE fmt chunk of " + std::to_string(size) +
                    " bytes is too short";
            return false;
        }
        const uint8_t *guid = p + 24;
        // First branch: the subformat is stored in the file's own order, so the tag is read from
        // its low 16 bits. Second branch: a RIFX file with the subformat laid out as in RIFF
        // files.
        const bool zero16 = guid[order.big ? 0 : 2] == 0 && guid[order.big ? 1 : 3] == 0;
        if (zero16 && std::memcmp(guid + 4, order.big ? guid_tail_rifx : guid_tail_riff, 12) == 0) {
            tag = order.u16(guid + (order.big ? 2 : 0));
        } else if (order.big && guid[2] == 0 && guid[3] == 0 &&
                   std::memcmp(guid + 4, guid_tail_riff, 12) == 0) {
            tag = order.u16(guid);
        } else {
            error = "not PCM: WAVE_FORMAT_EXTENSIBLE with an unknown subformat";
            return false;
        }
    }
    const std::string width = std::to_string(bits) + "-bit ";
    // Float is tested before the PCM test, so the message names it instead of a bare hex tag.
    if (tag == tag_float) {
        error = width + "float samples are not supported (8- and 16-bit PCM only)";
        return false;
    }
    if (tag != tag_pcm) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(tag));
        error = std::string("not PCM: format tag ") + hex + tag_name(tag);
        return false;
    }
    if (bits != 8 && bits != 16) {
        error = width + "samples are not supported (8- and 16-bit PCM only)";
        return false;
    }
    if (channels == 0) {
        error = "0 channels";
        return false;
    }
    if (channels > max_channels) {
        error = std::to_string(channels) + " channels: more than the " +
                std::to_string(max_channels) + " the library handles";
        return false;
    }
    // For example, 2 channels of 16-bit samples need a block align of 4.
    if (block_align != channels * (bits / 8)) {
        error = "block align " + std::to_string(block_align) + " does not match " +
                std::to_string(channels) + " channel(s) of " + width + "samples";
        return false;
    }
    // The rate is checked last. The layout is filled even when the rate is out of range, but the
    // function then returns false with the message.
    error = rate_problem(rate);
    // 8-bit WAVE samples are unsigned; 16-bit ones are signed, in the file's byte order.
    layout.format =
        bits == 8 ? ZEPT_SAMPLE_U8 : (order.big ? ZEPT_SAMPLE_S16MSB : ZEPT_SAMPLE_S16LSB);
    layout.channels = static_cast<int>(channels);
    layout.rate = static_cast<int>(rate);
    return error.empty();
}

// Writes the header fields little-endian, the order a RIFF file uses.
void put16(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t *p, uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

} // namespace

bool MemorySource::read(uint64_t offset, void *to, size_t n)
{
    // Checking offset first makes size_ - offset safe, so offset + n is never formed and cannot
    // overflow.
    if (offset > size_ || n > size_ - offset) {
        return false;
    }
    std::memcpy(to, bytes_ + offset, n);
    return true;
}

bool FileSource::read(uint64_t offset, void *to, size_t n)
{
    // Offsets too large for off_t are refused before seeking. A short read counts as a failure.
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) ||
        fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        return false;
    }
    return std::fread(to, 1, n, file_) == n;
}

bool read_wav(ByteSource &src, WavData &data, std::string &error)
{
    const uint64_t size = src.size();
    uint8_t head[12];
    if (size == 0) {
        error = "empty file";
        return false;
    }
    if (!src.read(0, head, sizeof head)) {
        error = "truncated: the file ends inside the RIFF header";
        return false;
    }
    const bool riff = std::memcmp(head, "RIFF", 4) == 0;
    if ((!riff && std::memcmp(head, "RIFX", 4) != 0) || std::memcmp(head + 8, "WAVE", 4) != 0) {
        error = "not a WAVE file (no RIFF or RIFX WAVE header)";
        return false;
    }
    const Order order{!riff};
    // The RIFF size counts from after its own 8 bytes. Any file bytes past that end are never
    // read.
    const uint64_t end = uint64_t{order.u32(head + 4)} + 8;
    if (end > size) {
        error = "truncated: the RIFF header gives " + std::to_string(end) +
                " bytes, the file has " + std::to_string(size);
        return false;
    }
    bool have_fmt = false;
    // A chunk needs a whole 8-byte header before the end; fewer trailing bytes end the walk.
    for (uint64_t at = 12; at + 8 <= end;) {
        uint8_t chunk[8];
        if (!src.read(at, chunk, sizeof chunk)) {
            error = "read error";
            return false;
        }
        const uint32_t chunk_size = order.u32(chunk + 4);
        at += 8;
        // Compares against the remaining bytes rather than adding to at, which avoids overflow.
        if (chunk_size > end - at) {
            error = "truncated: chunk " + chunk_name(chunk) + " gives " +
                    std::to_string(chunk_size) + " bytes, " + std::to_string(end - at) + " remain";
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (have_fmt) {
                error = "more than one fmt chunk";
                return false;
            }
            // Zero-filled and capped at 40 bytes. read_fmt still gets the real chunk size, so it
            // can report a short chunk.
            uint8_t fmt[40] = {};
            const uint32_t n = std::min<uint32_t>(chunk_size, sizeof fmt);
            if (!src.read(at, fmt, n)) {
                error = "read error";
                return false;
            }
            if (!read_fmt(fmt, chunk_size, order, data.layout, error)) {
                return false;
            }
            have_fmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_fmt) {
                error = "the data chunk comes before the fmt chunk";
                return false;
            }
            // Returns at the first data chunk; chunks after it are never examined.
            data.offset = at;
            data.bytes = chunk_size;
            return true;
        }
        // Chunks are padded to an even length, so a chunk of 7 bytes advances by 8.
        at += chunk_size + (chunk_size & 1);
    }
    error = have_fmt ? "no data chunk" : "no fmt chunk";
    return false;
}

std::string check_layout(const Layout &layout)
{
    // The same channel bounds as read_fmt, for layouts given as text.
    if (layout.channels < 1 || layout.channels > max_channels) {
        return std::to_string(layout.channels) + " channels: the library handles 1 to " +
               std::to_string(max_channels);
    }
    return rate_problem(layout.rate);
}

namespace {

struct Named {
    const char *name;
    uint16_t format;
};
constexpr Named format_names[] = {{"U8", ZEPT_SAMPLE_U8},         {"S8", ZEPT_SAMPLE_S8},
                                  {"U16LSB", ZEPT_SAMPLE_U16LSB}, {"S16LSB", ZEPT_SAMPLE_S16LSB},
                                  {"U16MSB", ZEPT_SAMPLE_U16MSB}, {"S16MSB", ZEPT_SAMPLE_S16MSB}};

// A decimal number that fits an int, and nothing else.
bool parse_int(std::string_view text, int &value)
{
    // Nine digits at most keeps the value below 10^9, which fits an int. A sign or an empty field
    // is refused, while leading zeros are accepted.
    if (text.empty() || text.size() > 9) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

uint16_t format_by_name(std::string_view name)
{
    for (const Named &n : format_names) {
        if (name == n.name) {
            return n.format;
        }
    }
    // A return of 0 is what parse_raw_layout treats as an unknown name.
    return 0;
}

const char *format_name(uint16_t format)
{
    for (const Named &n : format_names) {
        if (format == n.format) {
            return n.name;
        }
    }
    return "?";
}

bool parse_raw_layout(std::string_view text, Layout &layout, std::string &error)
{
    // Splits at the first two commas. Everything after the second comma is the rate, so
    // "U8,2,8000,1" fails on "8000,1".
    const size_t first = text.find(',');
    const size_t second = first == std::string_view::npos ? first : text.find(',', first + 1);
    if (second == std::string_view::npos) {
        error = "expected FORMAT,CHANNELS,RATE, not '" + std::string(text) + "'";
        return false;
    }
    const std::string_view name = text.substr(0, first);
    layout.format = format_by_name(name);
    if (layout.format == 0) {
        error = "unknown sample format '" + std::string(name) +
                "' (U8, S8, U16LSB, S16LSB, U16MSB or S16MSB)";
        return false;
    }
    if (!parse_int(text.substr(first + 1, second - first - 1), layout.channels) ||
        !parse_int(text.substr(second + 1), layout.rate)) {
        error = "expected FORMAT,CHANNELS,RATE with whole numbers, not '" + std::string(text) + "'";
        return false;
    }
    error = check_layout(layout);
    return error.empty();
}

std::array<uint8_t, wav_header_size> wav_header(const Layout &layout, uint32_t data_bytes)
{
    const auto bytes = static_cast<uint32_t>(sample_bytes(layout.format));
    const auto channels = static_cast<uint32_t>(layout.channels);
    std::array<uint8_t, wav_header_size> h{};
    std::memcpy(h.data(), "RIFF", 4);
    // 36 header bytes follow the size field, plus a pad byte when the data is odd. For example,
    // 1001 data bytes give 1038.
    put32(h.data() + 4, 36 + data_bytes + (data_bytes & 1));
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(h.data() + 16, 16);
    put16(h.data() + 20, tag_pcm);
    put16(h.data() + 22, channels);
    put32(h.data() + 24, static_cast<uint32_t>(layout.rate));
    // The byte rate, for example 44100 × 2 channels × 2 bytes = 176400.
    put32(h.data() + 28, static_cast<uint32_t>(layout.rate) * channels * bytes);
    put16(h.data() + 32, channels * bytes);
    put16(h.data() + 34, bytes * 8);
    std::memcpy(h.data() + 36, "data", 4);
    put32(h.data() + 40, data_bytes);
    return h;
}

} // namespace zept_wav
