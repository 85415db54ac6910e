// Plain models of the audio filters, the plan builder and the mixer, written straight from
// their descriptions, one byte or sample at a time; the oracle for the real ones.
#ifndef AUDIO_REFERENCE_H
#define AUDIO_REFERENCE_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ZEPT_audio.h"

namespace reference {

enum class Filter { Endian, Sign, To8, To16LSB, To16MSB, Stereo, Mono, Mul2, Div2, Slow };

// The data a filter sees: the whole buffer, the length of the data in it, its format.
struct Data {
    // The buffer itself, which filters that double the data (To16LSB, To16MSB, Stereo, Mul2, and
    // Slow with a step below 1) write in place past len, so it must hold at least twice len bytes
    // when one of them runs.
    uint8_t *b;
    // Length of the data in bytes, not in samples; run updates it after each filter.
    int32_t len;
    // As run reads it: the low byte is the sample width in bits, bit 0x1000 means the high byte
    // comes first, and bit 0x8000 is the bit that Sign toggles.
    uint16_t format;
    // Only the Slow filter reads this step, and it divides by it, so it must be nonzero when Slow
    // runs.
    double rate_step = 0.0;
};

inline int width(uint16_t format)
{
    return format & 0xFF;
}

// Returns the unsigned 16-bit value, 0 to 65535; for example, bytes {0x34, 0x12} with msb_first
// false give 0x1234. Callers cast it to int16_t when they need the signed value.
inline int32_t get16(const uint8_t *p, bool msb_first)
{
    return msb_first ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
}

// Keeps only the low 16 bits of v, so a negative value is stored in two's complement; for example,
// -1 becomes the bytes 0xFF 0xFF.
inline void put16(uint8_t *p, int32_t v, bool msb_first)
{
    p[msb_first ? 0 : 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    p[msb_first ? 1 : 0] = static_cast<uint8_t>(v & 0xFF);
}

// Each 2-byte unit, walking back from byte `len`, written twice from byte 2 * len back.
inline void twice16(uint8_t *b, int32_t len)
{
    // Working back from the end lets the data double in place: each write lands at or after the
    // unit it reads. For len 4, the unit at bytes 2 and 3 fills bytes 4 to 7 first, then the unit
    // at bytes 0 and 1 fills bytes 0 to 3. An odd trailing byte is not copied.
    int32_t from = len, to = 2 * len;
    for (int32_t k = 0; k < len / 2; ++k) {
        from -= 2;
        to -= 4;
        const uint8_t x = b[from], y = b[from + 1];
        b[to] = x, b[to + 1] = y, b[to + 2] = x, b[to + 3] = y;
    }
}

inline void twice8(uint8_t *b, int32_t len)
{
    // Runs backward for the same reason, so byte i is read before positions 2i and 2i+1 overwrite
    // it.
    for (int32_t i = len - 1; i >= 0; --i) {
        const uint8_t v = b[i];
        b[2 * i] = v;
        b[2 * i + 1] = v;
    }
}

// Applies one filter in place and updates len and format, so the next filter in a plan sees the
// converted data.
inline void run(Filter f, Data &d)
{
    uint8_t *b = d.b;
    const int32_t L = d.len;
    // The byte order is read once, before the switch, from the format as it stood when the filter
    // began.
    const bool msb = (d.format & 0x1000) != 0;
    switch (f) {
    case Filter::Endian:
        // Swaps the bytes of each pair; an odd last byte stays where it is.
        for (int32_t i = 0; i < L / 2; ++i) {
            std::swap(b[2 * i], b[2 * i + 1]);
        }
        d.format ^= 0x1000;
        break;
    case Filter::Sign:
        // Flipping the top bit of a sample moves it between the unsigned and signed offsets, for
        // example 0x00 to 0x80. For 16-bit samples only the high byte changes, which is at index 0
        // when the high byte comes first and at index 1 otherwise.
        if (width(d.format) == 16) {
            for (int32_t i = 0; i < L / 2; ++i) {
                b[2 * i + (msb ? 0 : 1)] ^= 0x80;
            }
        } else {
            for (int32_t i = 0; i < L; ++i) {
                b[i] ^= 0x80;
            }
        }
        d.format ^= 0x8000;
        break;
    case Filter::To8:
        // Keeps the high byte of each 16-bit sample. Read index 2i never falls behind write index
        // i, so a forward pass is enough.
        for (int32_t i = 0; i < L / 2; ++i) {
            b[i] = b[2 * i + (msb ? 0 : 1)];
        }
        d.len = L / 2;
        // Masking with 0xEF00 clears the byte-order bit and the width but keeps the sign bit; the
        // width is then set to 8.
        d.format = static_cast<uint16_t>((d.format & 0xEF00) | 0x0008);
        break;
    case Filter::To16LSB:
    case Filter::To16MSB: {
        const bool to_msb = f == Filter::To16MSB;
        // Goes backward so that the wider output does not overwrite input not yet read. The 8-bit
        // value becomes the high byte and the low byte is zero; for example, 0x7F gives {0x00,
        // 0x7F} in low-byte-first order.
        for (int32_t i = L - 1; i >= 0; --i) {
            const uint8_t v = b[i];
            b[2 * i] = to_msb ? v : 0;
            b[2 * i + 1] = to_msb ? 0 : v;
        }
        d.len = 2 * L;
        d.format = static_cast<uint16_t>((d.format & 0xFFF7) | (to_msb ? 0x1010 : 0x0010));
        break;
    }
    case Filter::Stereo:
        // Duplicates each sample: single bytes for 8-bit data, 2-byte units otherwise. The format
        // is left unchanged.
        width(d.format) == 16 ? twice16(b, L) : twice8(b, L);
        d.len = 2 * L;
        break;
    case Filter::Mono: {
        // The kind keeps only the sign bit and the 8 and 16 width bits, which selects one of the
        // four branches below.
        const int kind = d.format & 0x8018;
        if (kind == 0x0008 || kind == 0x8008) {
            for (int32_t i = 0; i < L / 2; ++i) {
                int32_t x = b[2 * i], y = b[2 * i + 1];
                if (kind == 0x8008) {
                    x = static_cast<int8_t>(x), y = static_cast<int8_t>(y);
                }
                // The two channels are summed, not averaged, and then saturated: unsigned 200 +
                // 100 = 300 becomes 255, and signed -100 + -50 = -150 becomes -128.
                const int32_t s = x + y;
                b[i] = static_cast<uint8_t>(kind == 0x8008 ? std::clamp(s, -128, 127)
                                                           : std::min(s, 255));
            }
        } else if (kind == 0x0010 || kind == 0x8010) {
            for (int32_t i = 0; i < L / 4; ++i) {
                // Each 16-bit frame is 4 bytes, with the left sample at 4i and the right at 4i+2;
                // the output at 2i stays behind the reads.
                int32_t x = get16(b + 4 * i, msb), y = get16(b + 4 * i + 2, msb);
                if (kind == 0x8010) {
                    x = static_cast<int16_t>(x), y = static_cast<int16_t>(y);
                }
                const int32_t s = x + y;
                put16(b + 2 * i,
                      kind == 0x8010 ? std::clamp(s, -32768, 32767) : std::min(s, 0xFFFF), msb);
            }
        }
        d.len = L / 2;
        break;
    }
    case Filter::Mul2:
        if (width(d.format) == 8) {
            twice8(b, L);
        } else if (width(d.format) == 16) {
            twice16(b, L);
        }
        d.len = 2 * L;
        break;
    case Filter::Div2:
        // Keeps the first sample of each pair. Reads stay ahead of writes, so it goes forward.
        if (width(d.format) == 8) {
            for (int32_t i = 0; i < L / 2; ++i) {
                b[i] = b[2 * i];
            }
        } else if (width(d.format) == 16) {
            for (int32_t i = 0; i < L / 4; ++i) {
                b[2 * i] = b[4 * i];
                b[2 * i + 1] = b[4 * i + 1];
            }
        }
        d.len = L / 2;
        break;
    case Filter::Slow: {
        const double step = d.rate_step;
        // The output byte count is L divided by step, truncated; for example, L 100 and step 1.5
        // give 66. For 16-bit data N is rounded down to even.
        int32_t N = static_cast<int32_t>(static_cast<double>(L) / step);
        const int w = width(d.format);
        if (w == 16) {
            N -= N % 2;
        }
        if (w == 8 || w == 16) {
            const int size = w / 8;
            auto copy = [b, size](int32_t k, double p) {
                const auto from = static_cast<int32_t>(p);
                for (int j = 0; j < size; ++j) {
                    b[size * k + j] = b[size * from + j];
                }
            };
            // A step above 1 shrinks the data: output sample k copies sample floor(k * step),
            // which is never behind k. With step 1.5, outputs 0, 1 and 2 read samples 0, 1 and 3.
            if (step > 1.0) {
                double p = 0.0;
                for (int32_t k = 0; k < N / size; ++k) {
                    copy(k, p);
                    p = p + step;
                }
            } else {
                // A step of 1 or less grows the data, so p counts down from the sample count and
                // outputs are written from the end. With 4 samples and step 0.5, output 7 reads
                // sample 3, output 6 reads sample 3, output 5 reads sample 2, and so on down to
                // sample 0.
                double p = w == 8 ? L : L * 0.5;
                for (int32_t k = N / size - 1; k >= 0; --k) {
                    p = p - step;
                    copy(k, p);
                }
            }
        }
        d.len = N;
        break;
    }
    }
}

// filters runs in order. len_multiplier is the product of the growth factors (only steps that
// lengthen data pass 2), which tells the caller how much room the buffer needs. len_ratio is the
// output length over the input length. For example, 8-bit mono to 16-bit LSB stereo gives To16LSB
// and Stereo, with multiplier 4 and ratio 4.0.
struct Plan {
    std::vector<Filter> filters;
    int32_t len_multiplier = 1;
    double len_ratio = 1.0;
};

// The builder's rules, without its bound (callers keep requests small).
inline Plan build(uint16_t src_format, uint8_t src_channels, int src_rate, uint16_t dst_format,
                  uint8_t dst_channels, int dst_rate)
{
    Plan plan;
    auto append = [&plan](Filter f, int32_t m, double r) {
        plan.filters.push_back(f);
        plan.len_multiplier *= m;
        plan.len_ratio *= r;
    };
    // 8-bit data has no byte order, so only wider sources get the swap. It comes before the width
    // conversion.
    if (((src_format ^ dst_format) & 0x1000) != 0 && width(src_format) != 8) {
        append(Filter::Endian, 1, 1.0);
    }
    if (((src_format ^ dst_format) & 0x8000) != 0) {
        append(Filter::Sign, 1, 1.0);
    }
    if (width(src_format) != width(dst_format)) {
        // Masking with 0x10FF ignores the sign bit, so signed and unsigned destinations pick the
        // same conversion; widths other than 8 and 16 add nothing.
        switch (dst_format & 0x10FF) {
        case 0x0008:
            append(Filter::To8, 1, 0.5);
            break;
        case 0x0010:
            append(Filter::To16LSB, 2, 2.0);
            break;
        case 0x1010:
            append(Filter::To16MSB, 2, 2.0);
            break;
        }
    }
    // Doubles with Stereo while twice the count still fits, then halves with Mono while the count
    // is even and half still reaches the target. 1 to 4 gives two Stereo steps, 4 to 1 gives two
    // Mono steps, and 3 to 2 adds nothing.
    if (src_channels != dst_channels) {
        uint8_t channels = src_channels;
        while (2 * channels <= dst_channels) {
            append(Filter::Stereo, 2, 2.0);
            channels = static_cast<uint8_t>(channels * 2);
        }
        while (channels % 2 == 0 && channels / 2 >= dst_channels) {
            append(Filter::Mono, 1, 0.5);
            channels /= 2;
        }
    }
    // Rates are compared in hundreds, so 44100 and 44150 count as equal. For 11025 to 44100, lo/50
    // is 220 and then 441, both at most 441, so the plan gets two Mul2 steps before lo reaches
    // 44100.
    if (src_rate / 100 != dst_rate / 100) {
        const bool down = src_rate > dst_rate;
        const auto hi = static_cast<uint32_t>(down ? src_rate : dst_rate);
        auto lo = static_cast<uint32_t>(down ? dst_rate : src_rate);
        while (lo / 50 <= hi / 100) {
            append(down ? Filter::Div2 : Filter::Mul2, down ? 1 : 2, down ? 0.5 : 2.0);
            lo *= 2;
        }
    }
    return plan;
}

// d + src mixed at volume, one sample at a time, in the given format.
inline void mix(uint8_t *dst, const uint8_t *src, uint32_t len, int volume, uint16_t format)
{
    // A volume of 0 leaves dst unchanged.
    if (volume == 0) {
        return;
    }
    // The volume scales the sample in 128ths, truncating toward zero: 128 leaves it unchanged and
    // 64 halves 100 to 50.
    auto scaled = [volume](int64_t s) { return s * volume / 128; };
    if (format == ZEPT_SAMPLE_U8) {
        for (uint32_t i = 0; i < len; ++i) {
            // The source is centred at 0, scaled, wrapped back to an unsigned byte and added as an
            // offset from 128. For example, dst 100 plus src 178 at volume 128 gives 100 + 178 -
            // 128 = 150.
            const int64_t a = scaled(src[i] - 128);
            const int u = static_cast<int>(((a + 128) % 256 + 256) % 256);
            dst[i] = static_cast<uint8_t>(std::clamp(dst[i] + u - 128, 0, 254));
        }
    } else if (format == ZEPT_SAMPLE_S8) {
        for (uint32_t i = 0; i < len; ++i) {
            int64_t a = scaled(static_cast<int8_t>(src[i]));
            // Wraps the scaled value into the signed byte range before the saturating add; at
            // volumes up to 128 it is already in range.
            a = ((a + 128) % 256 + 256) % 256 - 128;
            const int64_t r = static_cast<int8_t>(dst[i]) + a;
            dst[i] = static_cast<uint8_t>(std::clamp<int64_t>(r, -128, 127));
        }
    } else {
        // Every format other than the two 8-bit ones is mixed as signed 16-bit, with the high byte
        // first only for S16MSB. len counts bytes, so len/2 samples are mixed.
        const bool msb = format == ZEPT_SAMPLE_S16MSB;
        for (uint32_t i = 0; i < len / 2; ++i) {
            int64_t a = scaled(static_cast<int16_t>(get16(src + 2 * i, msb)));
            a = ((a + 32768) % 65536 + 65536) % 65536 - 32768;
            const int64_t r = a + static_cast<int16_t>(get16(dst + 2 * i, msb));
            put16(dst + 2 * i, static_cast<int32_t>(std::clamp<int64_t>(r, -32768, 32767)), msb);
        }
    }
}

} // namespace reference

#endif
