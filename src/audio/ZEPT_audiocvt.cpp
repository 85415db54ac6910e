// Conversion plans: the driver, the format and rate filters, and the plan builder.
// Every filter works in place: growing filters walk from the end, the others from the
// start, so that each input byte is read before a write reaches it.
#include "ZEPT_audio.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "amiga/cpu.h"
#include "audio/ZEPT_audio_c.h"
#include "audio/ZEPT_filterloops_c.h"
#include "audio/ZEPT_ratewalk_c.h"
#include "core/ZEPT_error_c.h"

using namespace zept_audio;

namespace {

constexpr int slots = 10; // the last one always null
constexpr uint16_t width_bits = 0x00FF;
constexpr uint16_t width8 = 0x0008;
constexpr uint16_t width16 = 0x0010;
constexpr uint16_t not_width8 = static_cast<uint16_t>(~width8); // keeps every bit but 0x0008
// The bits ZEPT_ConvertMono tells its arithmetic apart by: signedness and widths 8 and 16.
constexpr uint16_t mono_kind = ZEPT_SAMPLE_SIGNED | width8 | width16;

// A growing filter's check that twice len bytes still have a length; otherwise it leaves its
// message (with one %d for len), touches nothing and ends the chain with len_converted 0.
bool doubled_fits(ZEPT_AudioCVT *cvt, const char *message, int32_t len)
{
    if (len <= INT32_MAX / 2) {
        return true;
    }
    ZEPT_SetError(message, static_cast<int>(len));
    cvt->len_converted = 0;
    return false;
}

int32_t twice(int32_t len)
{
    return static_cast<int32_t>(static_cast<uint32_t>(len) * 2u);
}

// Ends a filter: records the new length and runs the next filter of the plan, if any.
void hand_on(ZEPT_AudioCVT *cvt, int32_t len, uint16_t format)
{
    cvt->len_converted = len;
    ++cvt->filter_index;
    if (cvt->filter_index < slots && cvt->filters[cvt->filter_index] != nullptr) {
        cvt->filters[cvt->filter_index](cvt, format);
    }
}

// The loops of the form the processor takes.
const Loops plain_loops = loops_of<std::type_identity_t>();

const Loops &loops_for(AudioForm form)
{
    switch (form) {
#if ZEPT_AUDIO_SSE2
    case AudioForm::sse2:
    case AudioForm::avx2:
        return sse2_loops;
#endif
#if ZEPT_AUDIO_ALTIVEC
    case AudioForm::altivec:
        return altivec_loops;
#endif
    case AudioForm::words:
        return word_loops;
    default:
        return plain_loops;
    }
}

AudioForm best_form()
{
#if ZEPT_AUDIO_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return AudioForm::avx2;
    }
#endif
#if ZEPT_AUDIO_SSE2
    return AudioForm::sse2;
#elif ZEPT_AUDIO_ALTIVEC
    // Asked once: the platform knows whether the processor has AltiVec.
    ULONG unit = VECTORTYPE_NONE;
    const TagItem query[] = {{GCIT_VectorUnit, reinterpret_cast<IPTR>(&unit)}, {TAG_DONE, 0}};
    GetCPUInfo(query);
    return unit == VECTORTYPE_ALTIVEC ? AudioForm::altivec : AudioForm::words;
#else
    return AudioForm::words;
#endif
}

const AudioForm best = best_form();
AudioForm form = best;
const Loops *loops = &loops_for(best);

void run_loop(Loop loop, uint8_t *b, int32_t n)
{
    (*loops)[loop](b, n);
}

// Doubles every sample of the len bytes at b. 16-bit units are counted from the end, so
// with an odd length they start at byte 1, land from byte 2 on, and bytes 0 and 1 stay.
void double_samples(uint8_t *b, int32_t len, bool wide)
{
    if (!wide) {
        run_loop(twice8, b, len);
    } else if (len > 0 && len % 2 != 0) {
        walk_backward(Twice<2>{b, 1}, len / 2);
    } else {
        run_loop(twice16, b, len / 2);
    }
}

int32_t trunc_len(double len)
{
    return static_cast<int32_t>(len);
}

// The input sample at position p, kept inside the buffer whatever rounding did to p.
int32_t sample_at(double p, int32_t last)
{
    return std::clamp(static_cast<int32_t>(p), int32_t{0}, last);
}

// Copies the picked input samples of `size` bytes to the output samples: output j of the
// walk is sample first + j × dir (dir -1 for the walk from the end). A pick of a sample
// that the walk already wrote reads the new value, as stepping one sample at a time does:
// single copies go in the order of the walk, and blocks only where no pick meets a write.
template <int size, int dir>
struct PickSamples {
    uint8_t *b;
    int32_t first;
    int32_t last;
    // Runs shorter than this are counted sample by sample.
    static constexpr uint64_t shortest_run = 8;
    static constexpr int32_t block = 16;

    void put(int32_t j, uint64_t from) const
    {
        std::copy_n(b + size * static_cast<size_t>(from), size, b + size * (first + dir * j));
    }
    void single(int32_t j, double p) const
    {
        put(j, static_cast<uint64_t>(sample_at(p, last)));
    }
    // 64-bit processors count four counters (an add and an add with carry each), 32-bit ones
    // the units, where the carry costs more than a shift.
    void stretch(int32_t j, const Stretch &r) const
    {
        if (runs_at_least(r, dir, shortest_run)) {
            copy_runs(j, r);
        } else if constexpr (sizeof(void *) >= 8) {
            count_lanes(j, r);
        } else if (r.shift >= 32) {
            count_units<true>(j, r);
        } else {
            count_units<false>(j, r);
        }
    }
    // Four counters a quarter of the way apart each, so that their carries don't wait for
    // each other.
    void count_lanes(int32_t j, const Stretch &r) const
    {
        constexpr int lanes = 4;
        Counter c[lanes];
        for (int k = 0; k < lanes; ++k) {
            c[k] = counter_at(r, k);
        }
        const Stride s = stride_of(r, lanes);
        uint8_t *out = b + size * (first + dir * j);
        int32_t t = 0;
#pragma GCC unroll 2
        for (; r.steps - t >= lanes; t += lanes, out += dir * size * lanes) {
            for (int k = 0; k < lanes; ++k) {
                std::copy_n(b + size * static_cast<size_t>(c[k].index), size, out + dir * size * k);
                advance(c[k], s);
            }
        }
        for (int k = 0; t < r.steps; ++k, ++t) {
            put(j + t, c[k].index);
        }
    }
    // Positions counted in the stretch's units, each index one shift away.
    template <bool high_word>
    void count_units(int32_t j, const Stretch &r) const
    {
        uint8_t *out = b + size * (first + dir * j);
        int64_t units = r.units;
#pragma GCC unroll 4
        for (int32_t t = 0; t < r.steps; ++t, units += r.delta, out += dir * size) {
            std::copy_n(b + size * index_in_units<high_word>(units, r.shift), size, out);
        }
    }
    // Runs of samples that follow each other go in blocks of 16 bytes where the samples read
    // lie a block or more ahead of those written: no block then reads what another wrote.
    // The last block of a run may pass its end, by less than a block that the next runs
    // write again and that no later run reads, while it stays inside the buffer and a block
    // before the stretch's end. Elsewhere whole blocks end inside the run and the rest goes
    // sample by sample.
    void copy_runs(int32_t j, const Stretch &r) const
    {
        Runs runs(r, dir);
        // Byte offsets of the edges where a run starts: the low ends going forward, the high
        // ends back. A run of n samples moves them by n samples and, for the carry after
        // it, the input edge by one more sample forward.
        ptrdiff_t out = size * (static_cast<ptrdiff_t>(first) + dir * j + (dir < 0 ? 1 : 0));
        ptrdiff_t in = size * (static_cast<ptrdiff_t>(runs.index()) + (dir < 0 ? 1 : 0));
        const ptrdiff_t end = size * (static_cast<ptrdiff_t>(last) + 1);
        ptrdiff_t left = r.steps;
        const auto next = [&](ptrdiff_t n) {
            out += dir * size * n;
            in += dir * size * n + size;
            left -= n;
            runs.next();
        };
        // Runs that end a block or more before the stretch does.
        for (; runs.length() < left - block / size; next(static_cast<ptrdiff_t>(runs.length()))) {
            const auto bytes = static_cast<ptrdiff_t>(size * runs.length());
            if (dir * (in - out) >= block &&
                (dir > 0 ? in + bytes + block <= end : in >= bytes + block)) {
                copy_blocks(out, in, bytes);
            } else {
                copy_samples(out, in, bytes);
            }
        }
        while (left > 0) {
            const auto n =
                static_cast<ptrdiff_t>(std::min(runs.length(), static_cast<int64_t>(left)));
            const ptrdiff_t reach = dir > 0 ? end - in : in;
            const ptrdiff_t whole =
                dir * (in - out) >= block ? std::min(size * n, reach) / block * block : 0;
            if (whole > 0) {
                copy_blocks(out, in, whole);
            }
            copy_samples(out + dir * whole, in + dir * whole, size * n - whole);
            next(n);
        }
    }
    // The run of `bytes` bytes (one or more) from the edges `in` to `out`, in blocks that
    // may pass its end.
    void copy_blocks(ptrdiff_t out, ptrdiff_t in, ptrdiff_t bytes) const
    {
        const ptrdiff_t back = dir < 0 ? block : 0;
        const ptrdiff_t stop = in + dir * bytes - back;
        const ptrdiff_t to = out - in;
        ptrdiff_t at = in - back;
        do {
            std::memcpy(b + at + to, b + at, block);
            at += dir * block;
        } while (dir > 0 ? at < stop : at > stop);
    }
    // The same, one sample after the other in the walk's direction.
    void copy_samples(ptrdiff_t out, ptrdiff_t in, ptrdiff_t bytes) const
    {
        for (ptrdiff_t done = 0; done < bytes; done += size) {
            const ptrdiff_t at = dir > 0 ? done : -done - size;
            std::copy_n(b + in + at, size, b + out + at);
        }
    }
};

// Steps through the samples of `size` bytes by rate_step: n output bytes from len input bytes.
// The plain form adds the step to the position for every sample; the others count most
// positions in integers (ZEPT_ratewalk_c.h), which gives the same samples.
template <int size>
void step_through(uint8_t *b, int32_t len, int32_t n, double step)
{
    const int32_t last = std::max(len, n) / size - 1;
    const int32_t count = n / size;
    const auto copy = [&](int32_t k, double p) {
        std::copy_n(b + size * sample_at(p, last), size, b + size * k);
    };
    if (audio_form() == AudioForm::plain) {
        if (step > 1.0) {
            double p = 0.0;
            for (int32_t k = 0; k < count; ++k, p += step) {
                copy(k, p);
            }
        } else {
            double p = size == 1 ? len : len * 0.5;
            for (int32_t k = count - 1; k >= 0; --k) {
                p -= step;
                copy(k, p);
            }
        }
    } else if (step > 1.0) {
        walk_positions(0.0, step, count, last, PickSamples<size, 1>{b, 0, last});
    } else {
        const double end = size == 1 ? len : len * 0.5;
        walk_positions(end - step, -step, count, last, PickSamples<size, -1>{b, count - 1, last});
    }
}

void reset(ZEPT_AudioCVT *cvt)
{
    cvt->needed = 0;
    cvt->filter_index = 0;
    cvt->filters[0] = nullptr;
    cvt->len_multiplier = 1;
    cvt->len_ratio = 1.0;
    cvt->rate_step = 0.0;
}

// Appends a filter; false, with a message, when the plan is full.
bool append(ZEPT_AudioCVT *cvt, ZEPT_AudioFilter filter, int32_t multiplier, double ratio)
{
    if (cvt->filter_index >= slots - 1) {
        ZEPT_SetError("ZEPT_BuildAudioCVT(): the conversion needs more than 9 filters");
        return false;
    }
    cvt->filters[cvt->filter_index++] = filter;
    cvt->len_multiplier *= multiplier;
    cvt->len_ratio *= ratio;
    return true;
}

bool append_format_filters(ZEPT_AudioCVT *cvt, uint16_t src_format, uint16_t dst_format)
{
    if (((src_format ^ dst_format) & ZEPT_SAMPLE_MSB_FIRST) != 0 &&
        (src_format & width_bits) != width8 && !append(cvt, ZEPT_ConvertEndian, 1, 1.0)) {
        return false;
    }
    if (((src_format ^ dst_format) & ZEPT_SAMPLE_SIGNED) != 0 &&
        !append(cvt, ZEPT_ConvertSign, 1, 1.0)) {
        return false;
    }
    if (((src_format ^ dst_format) & width_bits) != 0) {
        switch (dst_format & (ZEPT_SAMPLE_MSB_FIRST | width_bits)) {
        case ZEPT_SAMPLE_U8:
            return append(cvt, ZEPT_Convert8, 1, 0.5);
        case ZEPT_SAMPLE_U16LSB:
            return append(cvt, ZEPT_Convert16LSB, 2, 2.0);
        case ZEPT_SAMPLE_U16MSB:
            return append(cvt, ZEPT_Convert16MSB, 2, 2.0);
        default:
            break;
        }
    }
    return true;
}

// Doubling and halving toward the destination count; a count they can't reach stays where
// the loops stop. A source of 0 channels would double without end and is refused.
bool append_channel_filters(ZEPT_AudioCVT *cvt, uint8_t src_channels, uint8_t dst_channels)
{
    if (src_channels == dst_channels) {
        return true;
    }
    if (src_channels == 0) {
        ZEPT_SetError("ZEPT_BuildAudioCVT(): a source of 0 channels can't become %d channels",
                      static_cast<int>(dst_channels));
        return false;
    }
    uint8_t channels = src_channels;
    while (2 * channels <= dst_channels) {
        if (!append(cvt, ZEPT_ConvertStereo, 2, 2.0)) {
            return false;
        }
        channels = static_cast<uint8_t>(channels * 2);
    }
    while (channels % 2 == 0 && channels / 2 >= dst_channels) {
        if (!append(cvt, ZEPT_ConvertMono, 1, 0.5)) {
            return false;
        }
        channels /= 2;
    }
    return true;
}

// Powers of two between the rates, judged in hundreds of samples per second. A rate of 0,
// or one whose doubling wraps to 0, would double without end and is refused.
bool append_rate_filters(ZEPT_AudioCVT *cvt, int src_rate, int dst_rate)
{
    if (src_rate / 100 == dst_rate / 100) {
        return true;
    }
    const bool down = src_rate > dst_rate;
    const auto hi = static_cast<uint32_t>(down ? src_rate : dst_rate);
    auto lo = static_cast<uint32_t>(down ? dst_rate : src_rate);
    while (lo / 50 <= hi / 100) {
        if (lo == 0) {
            ZEPT_SetError("ZEPT_BuildAudioCVT(): the rate %d can't be doubled to %d",
                          down ? dst_rate : src_rate, down ? src_rate : dst_rate);
            return false;
        }
        if (!append(cvt, down ? ZEPT_RateDIV2 : ZEPT_RateMUL2, down ? 1 : 2, down ? 0.5 : 2.0)) {
            return false;
        }
        lo *= 2;
    }
    return true;
}

// The filters of this file, in the order of the header.
const std::array<ZEPT_AudioFilter, 10> library_filters = {
    ZEPT_ConvertEndian, ZEPT_ConvertSign, ZEPT_Convert8, ZEPT_Convert16LSB, ZEPT_Convert16MSB,
    ZEPT_ConvertStereo, ZEPT_ConvertMono, ZEPT_RateMUL2, ZEPT_RateDIV2,     ZEPT_RateSLOW};

} // namespace

namespace zept_audio {

bool audio_form_available(AudioForm f)
{
    switch (f) {
    case AudioForm::plain:
    case AudioForm::words:
        return true;
    case AudioForm::sse2:
        return best == AudioForm::sse2 || best == AudioForm::avx2;
    default:
        return f == best;
    }
}

AudioForm audio_form()
{
    return form;
}

void use_audio_form(AudioForm f)
{
    form = audio_form_available(f) ? f : best;
    loops = &loops_for(form);
}

} // namespace zept_audio

extern "C" int ZEPT_ConvertAudio(ZEPT_AudioCVT *cvt)
{
    if (cvt == nullptr) {
        ZEPT_SetError("ZEPT_ConvertAudio(): passed a NULL cvt");
        return -1;
    }
    if (cvt->buf == nullptr) {
        ZEPT_SetError("No buffer allocated for conversion");
        return -1;
    }
    // The room the plan promises is what its filters grow the data to: lengths beyond a
    // signed 32-bit count are refused before anything is written.
    if (static_cast<int64_t>(cvt->len) * cvt->len_multiplier > INT32_MAX) {
        ZEPT_SetError("ZEPT_ConvertAudio(): %d bytes grow to 2 GiB or more",
                      static_cast<int>(cvt->len));
        return -1;
    }
    cvt->len_converted = cvt->len;
    if (cvt->filters[0] != nullptr) {
        cvt->filter_index = 0;
        cvt->filters[0](cvt, cvt->src_format);
        // The library's filters always hand on, unless they refused their data: a chain that
        // stopped at one of them failed, one that a caller's filter ended did not.
        if (cvt->filter_index >= 0 && cvt->filter_index < slots &&
            std::ranges::find(library_filters, cvt->filters[cvt->filter_index]) !=
                library_filters.end()) {
            return -1;
        }
    }
    return 0;
}

extern "C" void ZEPT_ConvertEndian(ZEPT_AudioCVT *cvt, uint16_t format)
{
    const int32_t len = cvt->len_converted;
    run_loop(swap_pairs, cvt->buf, len / 2);
    hand_on(cvt, len, format ^ ZEPT_SAMPLE_MSB_FIRST);
}

extern "C" void ZEPT_ConvertSign(ZEPT_AudioCVT *cvt, uint16_t format)
{
    const int32_t len = cvt->len_converted;
    if ((format & width_bits) != width16) {
        run_loop(flip8, cvt->buf, len);
    } else if ((format & ZEPT_SAMPLE_MSB_FIRST) != 0) {
        run_loop(flip16_first, cvt->buf, len / 2);
    } else {
        run_loop(flip16_second, cvt->buf, len / 2);
    }
    hand_on(cvt, len, format ^ ZEPT_SAMPLE_SIGNED);
}

extern "C" void ZEPT_Convert8(ZEPT_AudioCVT *cvt, uint16_t format)
{
    const int32_t len = cvt->len_converted / 2;
    if ((format & ZEPT_SAMPLE_MSB_FIRST) != 0) {
        run_loop(keep_first, cvt->buf, len);
    } else {
        run_loop(keep_second, cvt->buf, len);
    }
    hand_on(cvt, len,
            static_cast<uint16_t>((format & ~(ZEPT_SAMPLE_MSB_FIRST | width_bits)) | width8));
}

extern "C" void ZEPT_Convert16LSB(ZEPT_AudioCVT *cvt, uint16_t format)
{
    const int32_t len = cvt->len_converted;
    if (!doubled_fits(cvt, "ZEPT_Convert16LSB(): twice %d bytes is 2 GiB or more", len)) {
        return;
    }
    run_loop(widen_lsb, cvt->buf, len);
    hand_on(cvt, twice(len), static_cast<uint16_t>((format & not_width8) | width16));
}

extern "C" void ZEPT_Convert16MSB(ZEPT_AudioCVT *cvt, uint16_t format)
{
    const int32_t len = cvt->len_converted;
    if (!doubled_fits(cvt, "ZEPT_Convert16MSB(): twice %d bytes is 2 GiB or more", len)) {
        return;
    }
    run_loop(widen_msb, cvt->buf, len);
    hand_on(cvt, twice(len),
            static_cast<uint16_t>((format & not_width8) | ZEPT_SAMPLE_MSB_FIRST | width16));
}

extern "C" void ZEPT_ConvertStereo(ZEPT_AudioCVT *cvt, uint16_t format)
{
    const int32_t len = cvt->len_converted;
    if (!doubled_fits(cvt, "ZEPT_ConvertStereo(): twice %d bytes is 2 GiB or more", len)) {
        return;
    }
    double_samples(cvt->buf, len, (format & width_bits) == width16);
    hand_on(cvt, twice(len), format);
}

extern "C" void ZEPT_ConvertMono(ZEPT_AudioCVT *cvt, uint16_t format)
{
    const int32_t len = cvt->len_converted;
    uint8_t *b = cvt->buf;
    const bool msb_first = (format & ZEPT_SAMPLE_MSB_FIRST) != 0;
    switch (format & mono_kind) {
    case ZEPT_SAMPLE_U8:
        run_loop(sum_u8, b, len / 2);
        break;
    case ZEPT_SAMPLE_S8:
        run_loop(sum_s8, b, len / 2);
        break;
    case ZEPT_SAMPLE_U16LSB:
        run_loop(msb_first ? sum_u16msb : sum_u16lsb, b, len / 4);
        break;
    case ZEPT_SAMPLE_S16LSB:
        run_loop(msb_first ? sum_s16msb : sum_s16lsb, b, len / 4);
        break;
    default:
        break;
    }
    hand_on(cvt, len / 2, format);
}

extern "C" void ZEPT_RateMUL2(ZEPT_AudioCVT *cvt, uint16_t format)
{
    const int32_t len = cvt->len_converted;
    if (!doubled_fits(cvt, "ZEPT_RateMUL2(): twice %d bytes is 2 GiB or more", len)) {
        return;
    }
    if ((format & width_bits) == width8 || (format & width_bits) == width16) {
        double_samples(cvt->buf, len, (format & width_bits) == width16);
    }
    hand_on(cvt, twice(len), format);
}

extern "C" void ZEPT_RateDIV2(ZEPT_AudioCVT *cvt, uint16_t format)
{
    const int32_t len = cvt->len_converted;
    if ((format & width_bits) == width8) {
        run_loop(keep_first, cvt->buf, len / 2);
    } else if ((format & width_bits) == width16) {
        run_loop(keep_first16, cvt->buf, len / 4);
    }
    hand_on(cvt, len / 2, format);
}

extern "C" void ZEPT_RateSLOW(ZEPT_AudioCVT *cvt, uint16_t format)
{
    const double step = cvt->rate_step;
    const int32_t len = cvt->len_converted;
    const double n = len / step;
    // Refused: a step that is zero, negative or not a number, or an output of 2 GiB or more.
    if (!(step > 0.0) || !(n > -2147483648.0 && n < 2147483648.0)) {
        ZEPT_SetError("ZEPT_RateSLOW(): rate_step is not a usable step for %d bytes",
                      static_cast<int>(len));
        cvt->len_converted = 0;
        return;
    }
    int32_t out = trunc_len(n);
    if ((format & width_bits) == width16) {
        out -= out % 2;
        step_through<2>(cvt->buf, len, out, step);
    } else if ((format & width_bits) == width8) {
        step_through<1>(cvt->buf, len, out, step);
    }
    hand_on(cvt, out, format);
}

extern "C" int ZEPT_BuildAudioCVT(ZEPT_AudioCVT *cvt, uint16_t src_format, uint8_t src_channels,
                                  int src_rate, uint16_t dst_format, uint8_t dst_channels,
                                  int dst_rate)
{
    if (cvt == nullptr) {
        ZEPT_SetError("ZEPT_BuildAudioCVT(): passed a NULL cvt");
        return -1;
    }
    reset(cvt);
    if (!append_format_filters(cvt, src_format, dst_format) ||
        !append_channel_filters(cvt, src_channels, dst_channels) ||
        !append_rate_filters(cvt, src_rate, dst_rate)) {
        reset(cvt);
        return -1;
    }
    if (cvt->filter_index > 0) {
        cvt->needed = 1;
        cvt->src_format = src_format;
        cvt->dst_format = dst_format;
        cvt->len = 0;
        cvt->buf = nullptr;
        cvt->filters[cvt->filter_index] = nullptr;
    }
    return cvt->needed;
}
