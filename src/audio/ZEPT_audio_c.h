// What the audio modules share: walking a buffer unit by unit, or in blocks where a fast
// form has them, and the choice of form.
#ifndef ZEPT_AUDIO_C_H
#define ZEPT_AUDIO_C_H

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#define ZEPT_AUDIO_SSE2 1
#endif

namespace zept_audio {

// A walk processes units (samples, pairs or frames, as the step decides): `one(i)` handles
// unit i, and, where a kernel has it, `many(i)` handles the `block` units from i on.
template <typename Kernel>
concept Blocked = requires(Kernel k)
{
    k.many(int32_t{});
    Kernel::block;
};

// The units past its block that a kernel's `many` reads, where it declares them.
template <typename Kernel>
constexpr int32_t past()
{
    if constexpr (requires { Kernel::past; }) {
        return Kernel::past;
    }
    return 0;
}

// The units before the first block, where a kernel's blocks need their stores aligned: it
// says so with `lead()` (n or more when no unit lines up), and may prepare its blocks there;
// 0 otherwise.
template <typename Kernel>
int32_t lead_of(Kernel &k, int32_t n)
{
    if constexpr (requires { k.lead(); }) {
        return std::clamp(k.lead(), int32_t{0}, n);
    }
    return 0;
}

// The whole blocks from unit `from` on, as far as the kernel's reach allows; returns the
// unit after them.
template <Blocked Kernel>
int32_t walk_blocks(Kernel k, int32_t n, int32_t from = 0)
{
    constexpr int32_t reach = Kernel::block + past<Kernel>();
    int32_t i = from;
#pragma GCC unroll 2
    for (; n - i >= reach; i += Kernel::block) {
        k.many(i);
    }
    return i;
}

// Units 0 .. n-1 from the start: for filters that keep or shrink the data.
template <typename Kernel>
void walk_forward(Kernel k, int32_t n)
{
    int32_t i = 0;
    if constexpr (Blocked<Kernel>) {
        for (const int32_t lead = lead_of(k, n); i < lead; ++i) {
            k.one(i);
        }
        i = walk_blocks(k, n, i);
    }
    for (; i < n; ++i) {
        k.one(i);
    }
}

// Units n-1 .. 0 from the end: for filters that grow the data.
template <typename Kernel>
void walk_backward(Kernel k, int32_t n)
{
    int32_t i = n < 0 ? 0 : n;
    if constexpr (Blocked<Kernel>) {
        const int32_t lead = lead_of(k, i);
        const int32_t whole = i - (i - lead) % Kernel::block;
        while (i > whole) {
            k.one(--i);
        }
        while (i > lead) {
            i -= Kernel::block;
            k.many(i);
        }
    }
    while (i > 0) {
        k.one(--i);
    }
}

// The forms the audio loops take: plain per-sample steps (the reference), word-wide scalar
// steps for processors without a vector unit, and the vector forms of each processor.
enum class AudioForm { plain, words, sse2, avx2, altivec };

// Whether this build on this processor has the form.
bool audio_form_available(AudioForm form);
// The form the filters and the mixer take: the best the processor has, unless a test chose
// another available one with use_audio_form.
AudioForm audio_form();
void use_audio_form(AudioForm form);

} // namespace zept_audio

#endif
