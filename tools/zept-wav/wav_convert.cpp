// Streaming a plan gives the bytes of one conversion of the whole stream when every block
// boundary falls where the whole conversion's filters start afresh:
// - ZEPT_ConvertMono sums pairs of samples and ZEPT_RateDIV2 keeps every second sample,
//   both counted from the start of the stream. A boundary on a multiple of `unit` input
//   samples (2^(mono + div2 - stereo), at least 2^mono) starts every pair on its first
//   sample. The other format and channel filters and ZEPT_RateMUL2 work sample by sample.
// - ZEPT_RateSLOW picks input sample floor(p) at positions p that it reaches by adding
//   rate_step again and again, from 0 at the start of a block, or by subtracting it from
//   the end. With the nearest double to a ratio such as 160/147 those sums drift, so the
//   picks of one long walk and of walks restarted at block boundaries differ (at positions
//   that should be whole numbers). The tool rounds rate_step to a multiple of 2^-16 (at
//   most 2^-17 off the exact ratio, 15 parts per million): every sum is then exact, and
//   the picks are floor(k × step) counted from the start, or the same from the end for the
//   backward walk. With step = M / 2^16 and M' the odd part of M, the picks start afresh
//   at every multiple of M' input samples of the walk, from the start forward or from the
//   end backward. A unit gives a power of two of the walk's samples and M' is odd, so full
//   blocks of a multiple of M' units (`period`) cut only at such places, and for the
//   backward walk the first block takes the remainder so that the full ones end the stream.
// Samples after the last whole unit are not fed to the plan: the halving filters would
// drop them, and a 16-bit stream of an odd length would leave half a sample behind.
#include "wav_convert.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "ZEPT.h"

namespace zept_wav {

namespace {

struct NamedFilter {
    ZEPT_AudioFilter filter;
    const char *name;
};
const NamedFilter filter_names[] = {
    {ZEPT_ConvertEndian, "ZEPT_ConvertEndian"}, {ZEPT_ConvertSign, "ZEPT_ConvertSign"},
    {ZEPT_Convert8, "ZEPT_Convert8"},           {ZEPT_Convert16LSB, "ZEPT_Convert16LSB"},
    {ZEPT_Convert16MSB, "ZEPT_Convert16MSB"},   {ZEPT_ConvertStereo, "ZEPT_ConvertStereo"},
    {ZEPT_ConvertMono, "ZEPT_ConvertMono"},     {ZEPT_RateMUL2, "ZEPT_RateMUL2"},
    {ZEPT_RateDIV2, "ZEPT_RateDIV2"},           {ZEPT_RateSLOW, "ZEPT_RateSLOW"}};

const char *filter_name(ZEPT_AudioFilter filter)
{
    for (const NamedFilter &f : filter_names) {
        if (f.filter == filter) {
            return f.name;
        }
    }
    return "(unknown filter)";
}

int filters_in(const ZEPT_AudioCVT &cvt)
{
    int n = 0;
    while (n < 10 && cvt.filters[n] != nullptr) {
        ++n;
    }
    return n;
}

int count(const ZEPT_AudioCVT &cvt, ZEPT_AudioFilter filter)
{
    return static_cast<int>(std::count(cvt.filters, cvt.filters + filters_in(cvt), filter));
}

constexpr int64_t largest_buffer = int64_t{1} << 26;

// Bytes of buffer a block of `units` units needs, for every filter and the stepping walk.
int64_t buffer_bytes(const Plan &plan, int64_t units)
{
    const int64_t in = units * plan.unit * sample_bytes(plan.in.format);
    const auto stepped = static_cast<int64_t>(static_cast<double>(in) * plan.cvt.len_ratio *
                                              step_scale / static_cast<double>(plan.step_parts));
    return std::max(in * plan.cvt.len_multiplier, stepped + 8) + 8;
}

// Whole units of the input's whole frames.
int64_t units_in(const Plan &plan, uint64_t bytes)
{
    const uint64_t frames = bytes / (static_cast<uint64_t>(sample_bytes(plan.in.format)) *
                                     static_cast<uint64_t>(plan.in.channels));
    return static_cast<int64_t>(frames * static_cast<uint64_t>(plan.in.channels) /
                                static_cast<uint64_t>(plan.unit));
}

// Units per block: whole periods, about block_frames input frames, no more than the input
// needs, within the largest buffer.
int64_t block_units(const Plan &plan, int64_t block_frames, int64_t total)
{
    const int64_t frames = std::clamp<int64_t>(block_frames, 1, int64_t{1} << 40);
    const int64_t wanted = std::min(frames * plan.in.channels / plan.unit, total);
    const int64_t periods = (wanted + plan.period - 1) / plan.period;
    const int64_t most = largest_buffer / buffer_bytes(plan, plan.period);
    return std::max<int64_t>(1, std::min(periods, most)) * plan.period;
}

} // namespace

bool make_plan(const Layout &in, const Layout &out, Plan &plan, std::string &error)
{
    plan = Plan{};
    plan.in = in;
    plan.out = out;
    ZEPT_AudioCVT &cvt = plan.cvt;
    if (ZEPT_BuildAudioCVT(&cvt, in.format, static_cast<uint8_t>(in.channels), in.rate, out.format,
                           static_cast<uint8_t>(out.channels), out.rate) < 0) {
        error = ZEPT_GetError();
        return false;
    }
    const int stereo = count(cvt, ZEPT_ConvertStereo);
    const int mono = count(cvt, ZEPT_ConvertMono);
    const int reached = (in.channels << stereo) >> mono;
    if (reached != out.channels) {
        error = "the library's plan turns " + std::to_string(in.channels) + " channels into " +
                std::to_string(reached) + ", not " + std::to_string(out.channels) +
                " (it doubles or halves the count)";
        return false;
    }
    // The rate the powers of two leave, in parts of a sample per output sample, rounded.
    const int64_t num = int64_t{in.rate} << (count(cvt, ZEPT_RateMUL2) + 16);
    const int div2 = count(cvt, ZEPT_RateDIV2);
    const int64_t den = int64_t{out.rate} << div2;
    plan.step_parts = (2 * num + den) / (2 * den);
    const int n = filters_in(cvt);
    if (plan.step_parts != step_scale) {
        if (n >= 9) {
            error = "the conversion needs more than 9 filters";
            return false;
        }
        cvt.filters[n] = ZEPT_RateSLOW;
        cvt.filters[n + 1] = nullptr;
        cvt.filter_index = n + 1;
        cvt.rate_step = static_cast<double>(plan.step_parts) / step_scale;
        cvt.needed = 1;
        plan.period = plan.step_parts;
        while (plan.period % 2 == 0) {
            plan.period /= 2;
        }
        plan.from_end = plan.step_parts < step_scale;
    }
    cvt.src_format = in.format;
    cvt.dst_format = out.format;
    plan.unit = int64_t{1} << (mono + std::max(0, div2 - stereo));
    if (buffer_bytes(plan, plan.period) > largest_buffer) {
        error =
            "the conversion needs blocks larger than " + std::to_string(largest_buffer) + " bytes";
        return false;
    }
    return true;
}

std::vector<std::string> describe(const Plan &plan, int64_t block_frames, uint64_t bytes)
{
    std::vector<std::string> lines;
    const int n = filters_in(plan.cvt);
    lines.push_back("plan: " + std::to_string(n) + (n == 1 ? " filter" : " filters"));
    for (int i = 0; i < n; ++i) {
        lines.push_back("  " + std::to_string(i + 1) + ". " + filter_name(plan.cvt.filters[i]));
    }
    char step[160];
    if (plan.step_parts == step_scale) {
        std::snprintf(step, sizeof step, "rate_step: none (the rates are a power of two apart)");
    } else {
        std::snprintf(step, sizeof step, "rate_step: %.10g (%lld/%lld), walking from the %s",
                      plan.cvt.rate_step, static_cast<long long>(plan.step_parts),
                      static_cast<long long>(step_scale), plan.from_end ? "end" : "start");
    }
    lines.emplace_back(step);
    const int64_t units = block_units(plan, block_frames, units_in(plan, bytes));
    lines.push_back("blocks: " + std::to_string(units * plan.unit) +
                    " input samples, laid out from the " + (plan.from_end ? "end" : "start") +
                    " in multiples of " + std::to_string(plan.period * plan.unit));
    return lines;
}

bool convert(Plan &plan, ByteSource &src, uint64_t offset, uint64_t bytes, int64_t block_frames,
             Sink &sink, uint64_t &out_bytes, std::string &error)
{
    const int in_size = sample_bytes(plan.in.format);
    const int64_t total = units_in(plan, bytes);
    const int64_t block = block_units(plan, block_frames, total);
    const size_t frame_out = static_cast<size_t>(sample_bytes(plan.out.format)) * plan.out.channels;
    std::vector<uint8_t> buf;
    std::vector<uint8_t> pending;
    try {
        buf.resize(static_cast<size_t>(buffer_bytes(plan, block)));
    } catch (const std::bad_alloc &) {
        error = "out of memory for blocks of " + std::to_string(block * plan.unit) + " samples";
        return false;
    }
    out_bytes = 0;
    int64_t first = plan.from_end ? total % block : block;
    for (int64_t done = 0; done < total;) {
        const int64_t units = std::min(first > 0 ? first : block, total - done);
        first = 0;
        const int64_t in_bytes = units * plan.unit * in_size;
        if (!src.read(offset + static_cast<uint64_t>(done * plan.unit * in_size), buf.data(),
                      static_cast<size_t>(in_bytes))) {
            error = "read error";
            return false;
        }
        plan.cvt.buf = buf.data();
        plan.cvt.len = static_cast<int32_t>(in_bytes);
        if (ZEPT_ConvertAudio(&plan.cvt) < 0) {
            error = ZEPT_GetError();
            return false;
        }
        pending.insert(pending.end(), buf.data(), buf.data() + plan.cvt.len_converted);
        const size_t whole = pending.size() / frame_out * frame_out;
        if (!sink.write(pending.data(), whole)) {
            error = "write error";
            return false;
        }
        out_bytes += whole;
        pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(whole));
        done += units;
    }
    return true;
}

} // namespace zept_wav
