// Conversion of a stream of samples through the library's plan, block by block.
#ifndef ZEPT_WAV_CONVERT_H
#define ZEPT_WAV_CONVERT_H

#include <cstdint>
#include <string>
#include <vector>

#include "ZEPT_audio.h"
#include "wav_file.h"

namespace zept_wav {

// The rate step is a whole number of these parts of a sample (see make_plan).
constexpr int64_t step_scale = 65536;

// The library's plan for a request, with ZEPT_RateSLOW placed where the rate ratio is not
// a power of two, and what streaming it needs.
struct Plan {
    ZEPT_AudioCVT cvt{};
    Layout in;
    Layout out;
    int64_t step_parts = step_scale; // rate_step × step_scale; step_scale without RateSLOW
    int64_t unit = 1;      // input samples that every block boundary falls on a multiple of
    int64_t period = 1;    // units of a full block's least length
    bool from_end = false; // the stepping walk runs backward: blocks are laid out from the end
};

// Builds the plan from one layout to another: true, or false with the problem in `error`.
bool make_plan(const Layout &in, const Layout &out, Plan &plan, std::string &error);

// Lines that describe the plan, one per filter, then the step and the blocks for `bytes`
// bytes of input.
std::vector<std::string> describe(const Plan &plan, int64_t block_frames, uint64_t bytes);

// Where output goes: false when a write failed.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual bool write(const uint8_t *bytes, size_t n) = 0;
};

// Converts `bytes` bytes at `offset` of src through the plan in blocks of about block_frames
// input frames, writing whole output frames: true, or false with the problem in `error`.
// out_bytes is what was written.
bool convert(Plan &plan, ByteSource &src, uint64_t offset, uint64_t bytes, int64_t block_frames,
             Sink &sink, uint64_t &out_bytes, std::string &error);

} // namespace zept_wav

#endif
