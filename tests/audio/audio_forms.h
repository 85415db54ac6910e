// Runs a test once for each form the audio loops can take, on processors that have it: the
// others are reported skipped.
#ifndef AUDIO_FORMS_H
#define AUDIO_FORMS_H

#include <gtest/gtest.h>

#include <string>

#include "ZEPT.h"
#include "audio/ZEPT_audio_c.h"

class AudioForms : public ::testing::TestWithParam<zept_audio::AudioForm> {
  protected:
    void SetUp() override
    {
        if (!zept_audio::audio_form_available(GetParam())) {
            GTEST_SKIP() << "this processor lacks the form";
        }
        best_ = zept_audio::audio_form();
        zept_audio::use_audio_form(GetParam());
    }
    // Also shuts down what a failed assertion left up, so that the next test starts clean.
    void TearDown() override
    {
        ZEPT_Quit();
        zept_audio::use_audio_form(best_);
    }

  private:
    zept_audio::AudioForm best_ = zept_audio::AudioForm::plain;
};

inline std::string audio_form_name(const ::testing::TestParamInfo<zept_audio::AudioForm> &form)
{
    constexpr const char *names[] = {"plain", "words", "sse2", "avx2", "altivec"};
    return names[static_cast<int>(form.param)];
}

#define ZEPT_INSTANTIATE_AUDIO_FORMS(Suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Forms, Suite,                                                                              \
        ::testing::Values(zept_audio::AudioForm::plain, zept_audio::AudioForm::words,              \
                          zept_audio::AudioForm::sse2, zept_audio::AudioForm::avx2,                \
                          zept_audio::AudioForm::altivec),                                         \
        audio_form_name)

#endif
