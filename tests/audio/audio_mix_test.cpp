// Mixing against the described cases and against the plain model, with and without an
// open audio device.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ZEPT.h"
#include "audio/ZEPT_sysaudio.h"
#include "audio_forms.h"
#include "audio_reference.h"
#include "core/ZEPT_memory_c.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Opens the audio device for one test and closes it again.
class AudioDevice {
  public:
    // Uses EXPECT rather than ASSERT, because a fatal assertion cannot end the test from inside a
    // constructor; a failed open is recorded and the test carries on.
    AudioDevice(uint16_t app_format, uint16_t device_format)
    {
        EXPECT_EQ(ZEPT_Init(ZEPT_INIT_AUDIO | ZEPT_INIT_NOPARACHUTE), 0) << ZEPT_GetError();
        EXPECT_EQ(ZEPT_OpenAudioDevice(app_format, device_format), 0) << ZEPT_GetError();
    }
    // ZEPT_Quit takes down the audio subsystem along with the device, so the next test or loop
    // pass starts with no device open.
    ~AudioDevice()
    {
        ZEPT_Quit();
    }
};

// One table row: the sample format, used for both the application and the device; the volume; the
// destination before mixing; the source; and the destination expected afterwards.
struct MixCase {
    uint16_t format;
    int volume;
    Bytes dst, src, out;
};

TEST(AudioMix, GivesTheDescribedBytes)
{
    const MixCase cases[] = {
        {ZEPT_SAMPLE_U8, 128, {0x80, 0xFF, 0x00}, {0x80, 0xFF, 0x00}, {0x80, 0xFE, 0x00}},
        {ZEPT_SAMPLE_U8, 64, {0x40}, {0xC0}, {0x60}},
        {ZEPT_SAMPLE_S8, 128, {100}, {100}, {127}},
        {ZEPT_SAMPLE_S8, 64, {10}, {0xFD}, {9}},
        {ZEPT_SAMPLE_S16LSB, 128, {0x00, 0x70}, {0x00, 0x20}, {0xFF, 0x7F}},
        {ZEPT_SAMPLE_S16MSB, 128, {0xB1, 0xE0}, {0xB1, 0xE0}, {0x80, 0x00}},
        // 2 * 20000 wraps to -25536 before it is added to 0.
        {ZEPT_SAMPLE_S16LSB, 256, {0, 0}, {0x20, 0x4E}, {0x40, 0x9C}},
        // An odd last byte is not touched.
        {ZEPT_SAMPLE_S16LSB, 128, {1, 0, 7}, {1, 0, 9}, {2, 0, 7}},
    };
    // Each case opens and closes its own device, so the mixer sees that case's format.
    for (const MixCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " volume " << c.volume);
        AudioDevice device(c.format, c.format);
        // The mix writes into a copy, so the table row itself stays unchanged.
        Bytes dst = c.dst;
        ZEPT_MixAudio(dst.data(), c.src.data(), static_cast<uint32_t>(dst.size()), c.volume);
        EXPECT_EQ(dst, c.out);
    }
}

TEST(AudioMix, WithoutDeviceMixesSigned16BitLsbFirst)
{
    // No device is open here, and the expected bytes are signed 16-bit low-byte-first: 0x7000 plus
    // 0x2000 passes 0x7FFF and comes out as 0xFF 0x7F.
    ASSERT_EQ(current_audio, nullptr);
    Bytes dst = {0x00, 0x70};
    const Bytes src = {0x00, 0x20};
    ZEPT_MixAudio(dst.data(), src.data(), 2, 128);
    EXPECT_EQ(dst, (Bytes{0xFF, 0x7F}));
}

// The application's format decides: the source of the device's conversion when it converts.
TEST(AudioMix, TakesTheApplicationFormatOfAConvertingDevice)
{
    AudioDevice device(ZEPT_SAMPLE_U8, ZEPT_SAMPLE_S16MSB);
    // The formats differ, so the device converts; the expected bytes below match the U8 row at
    // volume 64, not anything S16MSB would give.
    ASSERT_EQ(current_audio->conversion.needed, 1);
    Bytes dst = {0x40};
    const Bytes src = {0xC0};
    ZEPT_MixAudio(dst.data(), src.data(), 1, 64);
    EXPECT_EQ(dst, (Bytes{0x60}));
}

TEST(AudioMix, RefusesFormatsItCannotMix)
{
    // None of these formats is among the four the mixer handles.
    for (int format : {ZEPT_SAMPLE_U16LSB, ZEPT_SAMPLE_U16MSB, 0x8020}) {
        AudioDevice device(static_cast<uint16_t>(format), ZEPT_SAMPLE_S16LSB);
        Bytes dst = {1, 2, 3, 4};
        const Bytes src = {5, 6, 7, 8};
        ZEPT_ClearError();
        // At volume 0 the call returns before looking at the format, so no error is set.
        ZEPT_MixAudio(dst.data(), src.data(), 4, 0);
        EXPECT_STREQ(ZEPT_GetError(), "");
        ZEPT_MixAudio(dst.data(), src.data(), 4, 128);
        EXPECT_STREQ(ZEPT_GetError(), "ZEPT_MixAudio(): unknown audio format");
        // After the refused call the destination is still the original bytes.
        EXPECT_EQ(dst, (Bytes{1, 2, 3, 4}));
    }
}

TEST(AudioMix, VolumeZeroTouchesNothing)
{
    Bytes dst = {9, 8, 7};
    // The null source passes without error at volume 0, because nothing is read.
    ZEPT_MixAudio(dst.data(), nullptr, 3, 0);
    EXPECT_EQ(dst, (Bytes{9, 8, 7}));
}

TEST(AudioMix, RefusesNullBuffers)
{
    Bytes dst = {9, 8, 7, 6};
    const Bytes src = {1, 2, 3, 4};
    ZEPT_ClearError();
    ZEPT_MixAudio(nullptr, src.data(), 4, 128);
    EXPECT_STREQ(ZEPT_GetError(), "ZEPT_MixAudio(): passed a NULL dst");
    ZEPT_ClearError();
    ZEPT_MixAudio(dst.data(), nullptr, 4, 128);
    EXPECT_STREQ(ZEPT_GetError(), "ZEPT_MixAudio(): passed a NULL src");
    EXPECT_EQ(dst, (Bytes{9, 8, 7, 6}));
}

// The model comparisons run once for each form the mixer can take here.
class AudioMixForm : public AudioForms {};

ZEPT_INSTANTIATE_AUDIO_FORMS(AudioMixForm);

// Random buffers at every length up to a few blocks and every alignment, at the listed
// volumes and a few beyond the range of the vector forms, with and without a device.
TEST_P(AudioMixForm, MatchesTheModel)
{
    // A fixed seed makes a failing length, offset and volume repeat on every run.
    std::mt19937 random(1234);
    // Includes volumes below -256, above 256 and far beyond 16 bits, as well as the usual range.
    constexpr int volumes[] = {-300, -256,  -255,  -128,  -127,   -1,    0,
                               1,    64,    127,   128,   200,    255,   256,
                               257,  32767, 40000, 65535, -65535, 65536, -70000};
    constexpr uint16_t mixable[] = {ZEPT_SAMPLE_U8, ZEPT_SAMPLE_S8, ZEPT_SAMPLE_S16LSB,
                                    ZEPT_SAMPLE_S16MSB};
    for (int with_device = 0; with_device < 2; ++with_device) {
        for (uint16_t format : mixable) {
            // Without a device the mixer treats data as S16LSB, so only that format has a model to
            // compare against.
            if (with_device == 0 && format != ZEPT_SAMPLE_S16LSB) {
                continue;
            }
            // The subsystem is up in both passes; only the second also opens a device in the
            // tested format.
            ZEPT_Init(ZEPT_INIT_AUDIO | ZEPT_INIT_NOPARACHUTE);
            if (with_device != 0) {
                ASSERT_EQ(ZEPT_OpenAudioDevice(format, format), 0);
            }
            for (int volume : volumes) {
                for (uint32_t len = 0; len <= 100; ++len) {
                    // The offset of 0 to 31 bytes moves the start across alignments. The 32 spare
                    // bytes after len catch any write past the end, because the whole buffer is
                    // compared.
                    const size_t offset = random() % 32;
                    Bytes dst(offset + len + 32), src(offset + len + 32);
                    for (size_t i = 0; i < dst.size(); ++i) {
                        dst[i] = static_cast<uint8_t>(random());
                        src[i] = static_cast<uint8_t>(random());
                    }
                    Bytes model = dst;
                    const Bytes src_before = src;
                    // The model and the mixer start from identical bytes, so any byte outside the
                    // mixed range must stay the same too.
                    reference::mix(model.data() + offset, src.data() + offset, len, volume, format);
                    ZEPT_MixAudio(dst.data() + offset, src.data() + offset, len, volume);
                    ASSERT_EQ(dst, model)
                        << "format " << format << " volume " << volume << " len " << len;
                    // Mixing must not write to the source.
                    ASSERT_EQ(src, src_before);
                }
            }
            ZEPT_Quit();
        }
    }
}

// A buffer mixed into itself: every sample plus itself scaled, as the model gives it.
TEST_P(AudioMixForm, MixesABufferIntoItself)
{
    std::mt19937 random(99);
    constexpr uint16_t mixable[] = {ZEPT_SAMPLE_U8, ZEPT_SAMPLE_S8, ZEPT_SAMPLE_S16LSB,
                                    ZEPT_SAMPLE_S16MSB};
    for (uint16_t format : mixable) {
        AudioDevice device(format, format);
        for (int volume : {-300, -128, -1, 1, 64, 127, 128, 255, 40000}) {
            for (uint32_t len = 0; len <= 100; ++len) {
                const size_t offset = random() % 32;
                Bytes buf(offset + len + 32);
                for (uint8_t &b : buf) {
                    b = static_cast<uint8_t>(random());
                }
                Bytes model = buf;
                // The source is copied before either mix runs, so the model adds each sample's
                // original value even though the mixer reads from the buffer it is writing.
                const Bytes src(model.begin() + static_cast<long>(offset), model.end());
                reference::mix(model.data() + offset, src.data(), len, volume, format);
                // The same pointer serves as destination and source.
                ZEPT_MixAudio(buf.data() + offset, buf.data() + offset, len, volume);
                ASSERT_EQ(buf, model)
                    << "format " << format << " volume " << volume << " len " << len;
            }
        }
    }
}

TEST(AudioDevice, OpensOnceWhileAudioIsUp)
{
    ZEPT_ClearError();
    // Before ZEPT_Init, opening fails and sets the error checked next.
    EXPECT_EQ(ZEPT_OpenAudioDevice(ZEPT_SAMPLE_U8, ZEPT_SAMPLE_U8), -1);
    EXPECT_STREQ(ZEPT_GetError(), "Audio subsystem is not initialized");
    AudioDevice device(ZEPT_SAMPLE_S8, ZEPT_SAMPLE_S8);
    ASSERT_NE(current_audio, nullptr);
    EXPECT_EQ(current_audio->device_format, ZEPT_SAMPLE_S8);
    EXPECT_EQ(current_audio->conversion.needed, 0);
    // A second open while a device is up is refused without replacing the current one.
    EXPECT_EQ(ZEPT_OpenAudioDevice(ZEPT_SAMPLE_U8, ZEPT_SAMPLE_U8), -1);
    EXPECT_STREQ(ZEPT_GetError(), "Audio device is already opened");
    ZEPT_CloseAudioDevice();
    EXPECT_EQ(current_audio, nullptr);
}

TEST(AudioDevice, OpenFailsCleanlyWithoutMemory)
{
    ASSERT_EQ(ZEPT_Init(ZEPT_INIT_AUDIO | ZEPT_INIT_NOPARACHUTE), 0);
    // Allocation failure is switched on just before the open and off (-1) right after it. The open
    // must then return -1 and leave current_audio null.
    ZEPT_FailAllocationAfter(0);
    EXPECT_EQ(ZEPT_OpenAudioDevice(ZEPT_SAMPLE_U8, ZEPT_SAMPLE_U8), -1);
    ZEPT_FailAllocationAfter(-1);
    EXPECT_EQ(current_audio, nullptr);
    ZEPT_Quit();
}

// Every source sample against random destinations, at the volumes where the ways of scaling
// change and at every whole halving, so that each magnitude and sign of the product meets
// the model.
TEST_P(AudioMixForm, MatchesTheModelForEverySourceSample)
{
    std::mt19937 random(77);
    constexpr int volumes[] = {-65536, -65535, -32768, -256, -255, -129, -128, -127,  -64,  -3,
                               -1,     1,      2,      3,    4,    8,    16,   32,    37,   64,
                               100,    127,    128,    129,  255,  256,  1000, 32767, 65535};
    constexpr uint16_t mixable[] = {ZEPT_SAMPLE_U8, ZEPT_SAMPLE_S8, ZEPT_SAMPLE_S16LSB,
                                    ZEPT_SAMPLE_S16MSB};
    for (uint16_t format : mixable) {
        AudioDevice device(format, format);
        // Every 8-bit pair of source and destination, or every 16-bit source sample.
        const size_t len = 2 * 65536;
        Bytes src(len), dst(len);
        for (size_t i = 0; i < len; ++i) {
            // The low byte of the format is the sample width in bits, so 16 marks the two-byte
            // formats.
            const bool wide = (format & 0xFF) == 16;
            // For 16-bit formats, byte i holds half of sample i/2, low byte at even i and high
            // byte at odd i; i=5 gives (2 >> 8) = 0. For 8-bit formats the source is i & 0xFF and
            // the destination (i >> 8) & 0xFF, so every pair occurs.
            src[i] = static_cast<uint8_t>(wide ? (i / 2) >> (i % 2 == 0 ? 0 : 8) : i);
            dst[i] = static_cast<uint8_t>(wide ? random() : i >> 8);
        }
        for (int volume : volumes) {
            // Fresh copies for each volume, so results from one volume do not carry into the next.
            Bytes out = dst, model = dst;
            reference::mix(model.data(), src.data(), len, volume, format);
            ZEPT_MixAudio(out.data(), src.data(), len, volume);
            ASSERT_EQ(out, model) << "format " << format << " volume " << volume;
        }
    }
}

} // namespace
