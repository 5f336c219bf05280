// One-shot sounds of the application through its own sound manager on the headless host's audio
// output: heard at the effects level with the pan shift, and silent while the sound is muted.
#include "AppInputHarness.h"
#include "SoundTestSupport.h"

#include "framework/core/DSoundManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Dovra;
using namespace soundtest;

namespace {

class SoundApp : public DovraAppBase {
public:
    SoundApp() { productName = "AppSoundTestApp"; }
};

class AppSound : public widgettest::AppInputTest<SoundApp> {};

// Frames heard, and the left and right level of the first frame.
struct Heard {
    int frames = 0;
    int left = 0;
    int right = 0;
};

Heard Listen(host::HeadlessHost& h) {
    const std::vector<int16_t> out = h.PullAudio(6000);
    Heard heard;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0) heard.frames = static_cast<int>(i / 2) + 1;
    if (out.size() >= 2) {
        heard.left = out[0];
        heard.right = out[1];
    }
    return heard;
}

TEST_F(AppSound, PlaySoundIsHeardAtTheEffectsLevelAndNotWhileMuted) {
    ScratchFolder folder("app-sound");
    // 0.1 s of a constant 4000 at 22050 Hz: 4410 frames at the output's 44100 Hz.
    WriteBytes("beep.wav", Riff({Chunk("fmt ", FmtBody(1, 22050, 16)),
                                 Chunk("data", Pcm16(std::vector<int16_t>(2205, 4000)))}));
    ASSERT_NE(app->soundManager, nullptr);
    ASSERT_TRUE(app->soundManager->IsReady());
    ASSERT_TRUE(app->soundManager->LoadSoundInto(3, "beep"));
    host->PullAudio(100);

    app->SetEffectsLevel(1.0);
    app->PlaySound(3, 2000); // shifted right: the left side 20 dB down
    Heard full = Listen(*host);
    EXPECT_EQ(full.frames, 4410);
    EXPECT_NEAR(full.right, 4000, 1);
    EXPECT_NEAR(full.left, 400, 1);

    app->SetEffectsLevel(0.5); // -605 hundredths of a decibel
    app->PlaySound(3);
    Heard half = Listen(*host);
    const double gain = std::pow(10.0, -605 / 2000.0);
    EXPECT_EQ(half.frames, 4410);
    EXPECT_NEAR(half.left, 4000 * gain, 1);
    EXPECT_NEAR(half.right, 4000 * gain, 1);

    app->MuteSound(false);
    app->MuteSound(true);
    app->UnmuteSound(true);
    app->PlaySound(3); // one mute left: nothing is heard
    EXPECT_EQ(Listen(*host).frames, 0);

    app->UnmuteSound(false);
    app->PlaySound(3); // the stored level again
    Heard back = Listen(*host);
    EXPECT_EQ(back.frames, 4410);
    EXPECT_NEAR(back.left, 4000 * gain, 1);
}

} // namespace
