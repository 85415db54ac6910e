// What every fuzz target shares: failing loudly, and taking bytes from the input.
#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fuzz {

// A broken expectation is a finding: the target says which and stops at once, and libFuzzer
// keeps the input.
inline void check(bool holds, const char *what, int line)
{
    if (!holds) {
        std::fprintf(stderr, "check failed at line %d: %s\n", line, what);
        std::abort();
    }
}

// The next count bytes of the input, padded with zeros where it runs out.
inline std::vector<uint8_t> bytes(FuzzedDataProvider &input, std::size_t count)
{
    std::vector<uint8_t> taken = input.ConsumeBytes<uint8_t>(count);
    taken.resize(count);
    return taken;
}

// Whether to describe each case on stderr: set ZEPT_FUZZ_VERBOSE to replay a finding.
inline bool verbose()
{
    static const bool on = std::getenv("ZEPT_FUZZ_VERBOSE") != nullptr;
    return on;
}

// memcpy and memcmp for any count, also 0 with null addresses.
inline void copy(void *to, const void *from, std::size_t count)
{
    if (count > 0) {
        std::memcpy(to, from, count);
    }
}

inline bool same(const void *a, const void *b, std::size_t count)
{
    return count == 0 || std::memcmp(a, b, count) == 0;
}

} // namespace fuzz

#define FUZZ_CHECK(condition) fuzz::check((condition), #condition, __LINE__)

#endif
