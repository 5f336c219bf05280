// The options of the sample café's game across restarts: volumes and the screen mode chosen on
// the options screen from the main menu and applied are heard and shown at once, stored in
// pref.dat, and read back and applied by the next start on the same player data. Hardware 3D
// switched off, and on again, keeps the game drawing, and each choice outlives the next start
// although the hardware test advises 3D. Cancel writes nothing and gives the volumes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/media/MusicManager.h"
#include "engine/media/SoundBank.h"
#include "engine/widgets/QCCandyWidget.h"
#include "engine/widgets/QCCheckBox.h"
#include "engine/widgets/QCSlider.h"
#include "game/app/QCEngine3.h"
#include "game/screens/QCBoard_Options.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::WholeGameKit;

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<int32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                                static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// Clicks the slider at `share` of its width (the thumb jumps there); its new value.
int ClickSlider(WholeGameKit& k, const std::string& path, float share) {
    QCCandyWidget* slider = k.Find(path);
    if (slider == nullptr) {
        ADD_FAILURE() << path << " is missing";
        return -1;
    }
    const Dovra::IntRect& r = slider->GetScreenRect();
    k.ClickAt(r.x + static_cast<int>(static_cast<float>(r.width) * share), r.y + r.height / 2);
    EXPECT_TRUE(k.Updates(5));
    return static_cast<QCSlider*>(slider)->GetValue();
}

// Hardware 3D switched with the developer keys' Shift+F8 (Ctrl+Alt+D allows those keys first).
void Switch3D(WholeGameKit& k) {
    k.PressWith({win32::VK_SHIFT}, win32::VK_F8);
    EXPECT_TRUE(k.Updates(10));
}

// The game goes on drawing frames and shows the main menu.
void ExpectDrawing(WholeGameKit& k) {
    const uint64_t frames = host::Headless()->FrameCount();
    ASSERT_TRUE(k.Updates(20));
    EXPECT_GT(host::Headless()->FrameCount(), frames);
    EXPECT_TRUE(k.Shows("main_menu/settings"));
}

TEST(OptionsRestart, AppliedOptionsAreReadBackAndAppliedByTheNextStart) {
    std::string folder;
    int sound = -1;
    int music = -1;
    {
        WholeGameKit kit;
        folder = kit.DataFolder();
        kit.Play([&](WholeGameKit& k) {
            QCEngine3& game = k.Game();
            ASSERT_TRUE(k.CreateFirstProfile(u"Ola"));
            // A fresh pref.dat asks for full screen.
            ASSERT_FALSE(game.windowedMode);
            ASSERT_TRUE(k.OpenOptions());
            sound = ClickSlider(k, "options/sndvol_slider", 0.3f);
            music = ClickSlider(k, "options/musvol_slider", 0.75f);
            ASSERT_GT(sound, 0);
            ASSERT_LT(sound, music);
            ASSERT_LT(music, 100);
            // Heard at once, before apply.
            EXPECT_EQ(SoundBank::Volume(), sound);
            EXPECT_EQ(MusicManager::GetVolume(), music);
            ASSERT_TRUE(k.Click("options/fullscreen_checkbox"));
            ASSERT_TRUE(k.Updates(5));
            ASSERT_TRUE(k.Click("options/apply"));
            ASSERT_TRUE(k.UpdateUntil([&] { return !game.optionsBoard->visible; }, 100));

            // In a window now, made anew; stored in pref.dat.
            EXPECT_TRUE(game.windowedMode);
            EXPECT_FALSE(host::Headless()->IsFullScreen());
            const std::vector<uint8_t> file = FileBytes(k.PrefPath());
            ASSERT_GE(file.size(), 40u);
            EXPECT_EQ(IntAt(file, 20), music);
            EXPECT_EQ(IntAt(file, 24), sound);
            EXPECT_EQ(file[28], 1) << "windowed";
            EXPECT_EQ(file[29], 0) << "mute";

            // The headless display's hardware test advises 3D, which a first start takes.
            ASSERT_TRUE(game.Uses3DRendering());
            k.PressWith({win32::VK_CONTROL, win32::VK_MENU}, 'D');
            Switch3D(k);
            EXPECT_FALSE(game.Uses3DRendering());
            ExpectDrawing(k);
        });
    }
    {
        WholeGameKit kit(folder);
        kit.Play([&](WholeGameKit& k) {
            QCEngine3& game = k.Game();
            ASSERT_TRUE(k.UntilMainMenu());
            EXPECT_EQ(game.prefs.GetProfile().Name(), u"Ola");
            EXPECT_EQ(SoundBank::Volume(), sound);
            EXPECT_EQ(MusicManager::GetVolume(), music);
            EXPECT_TRUE(game.windowedMode);
            EXPECT_FALSE(host::Headless()->IsFullScreen());
            // 3D stays off although the hardware test advises it.
            EXPECT_FALSE(game.Uses3DRendering());
            // The options screen shows what was stored.
            ASSERT_TRUE(k.OpenOptions());
            EXPECT_EQ(game.optionsBoard->soundSlider->GetValue(), sound);
            EXPECT_EQ(game.optionsBoard->musicSlider->GetValue(), music);
            EXPECT_FALSE(game.optionsBoard->fullScreenBox->IsChecked());
            ASSERT_TRUE(k.Click("options/cancel"));
            ASSERT_TRUE(k.UpdateUntil([&] { return !game.optionsBoard->visible; }, 100));
            // And on again.
            k.PressWith({win32::VK_CONTROL, win32::VK_MENU}, 'D');
            Switch3D(k);
            EXPECT_TRUE(game.Uses3DRendering());
            ExpectDrawing(k);
        });
    }
    {
        WholeGameKit kit(folder);
        kit.Play([&](WholeGameKit& k) {
            ASSERT_TRUE(k.UntilMainMenu());
            EXPECT_TRUE(k.Game().Uses3DRendering());
            EXPECT_TRUE(k.Game().windowedMode);
        });
    }
}

TEST(OptionsRestart, CancelGivesTheVolumesBackAndWritesNothing) {
    WholeGameKit kit;
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        ASSERT_TRUE(k.CreateFirstProfile(u"Ola"));
        const std::vector<uint8_t> before = FileBytes(k.PrefPath());
        const int sound = SoundBank::Volume();
        const int music = MusicManager::GetVolume();
        ASSERT_TRUE(k.OpenOptions());
        const int moved = ClickSlider(k, "options/musvol_slider", 0.1f);
        ASSERT_NE(moved, music);
        EXPECT_EQ(MusicManager::GetVolume(), moved);
        ASSERT_TRUE(k.Click("options/mute_checkbox"));
        ASSERT_TRUE(k.Updates(5));
        EXPECT_EQ(SoundBank::Volume(), 0);
        ASSERT_TRUE(k.Click("options/fullscreen_checkbox"));
        ASSERT_TRUE(k.Updates(5));
        ASSERT_TRUE(k.Click("options/cancel"));
        ASSERT_TRUE(k.UpdateUntil([&] { return !game.optionsBoard->visible; }, 100));
        EXPECT_EQ(SoundBank::Volume(), sound);
        EXPECT_EQ(MusicManager::GetVolume(), music);
        EXPECT_FALSE(game.windowedMode);
        EXPECT_TRUE(host::Headless()->IsFullScreen());
        EXPECT_EQ(FileBytes(k.PrefPath()), before);
    });
}

} // namespace
