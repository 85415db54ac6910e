// The WAVE header reader of zept-wav on any bytes: it finds a data chunk inside them in a
// layout the tool converts, or names one problem on one line, and reads nothing outside.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zept_wav::MemorySource source(data, size);
    zept_wav::WavData wav;
    std::string error;
    if (zept_wav::read_wav(source, wav, error)) {
        if (wav.offset > size || wav.bytes > size - wav.offset ||
            !zept_wav::check_layout(wav.layout).empty() ||
            zept_wav::sample_bytes(wav.layout.format) == 0) {
            std::abort();
        }
    } else if (error.empty() || error.find('\n') != std::string::npos) {
        std::abort();
    }
    // The same bytes as a --from-raw layout.
    zept_wav::Layout layout;
    error.clear();
    if (!zept_wav::parse_raw_layout(std::string_view(reinterpret_cast<const char *>(data), size),
                                    layout, error) &&
        error.empty()) {
        std::abort();
    }
    return 0;
}
