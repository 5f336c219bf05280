// The application's registry settings: what a run leaves behind and what the next run reads.

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/core/DovraAppBase.h"
#include "tests/support/TestEnv.h"

namespace {

using Dovra::DovraAppBase;

class SettingsApp : public DovraAppBase {
public:
    explicit SettingsApp(const char* key) {
        productName = "SettingsProbe";
        registryKey = key;
    }
};

TEST(AppSettings, SavedLevelsModeAndMuteComeBackInTheNextRun) {
    {
        SettingsApp first("Tests\\SettingsRoundTrip");
        first.LoadSettings();
        first.musicLevel = 0.999; // saved truncated to 99
        first.effectsLevel = 0.4;
        first.windowedMode = true;
        first.preferredX = -1;
        first.preferredY = 37;
        first.MuteSound(false); // the user's mute is kept
        first.MuteSound(true);  // a focus-loss mute is not
        first.SaveSettings();
    }
    SettingsApp next("Tests\\SettingsRoundTrip");
    next.LoadSettings();
    EXPECT_DOUBLE_EQ(next.musicLevel, 0.99);
    EXPECT_DOUBLE_EQ(next.effectsLevel, 0.4);
    EXPECT_TRUE(next.windowedMode);
    EXPECT_EQ(next.preferredX, -1);
    EXPECT_EQ(next.preferredY, 37);
    EXPECT_EQ(next.muteCount, 1);
    EXPECT_TRUE(next.lastRunEndedCleanly);

    int inProgress = -1;
    ASSERT_TRUE(next.RegistryReadInteger("InProgress", inProgress));
    EXPECT_EQ(inProgress, 1); // a run in progress until it saves
}

TEST(AppSettings, ARunThatNeverSavedIsNoticedByTheNext) {
    // The first run is still going (it would have saved on its way out); a start now sees it as
    // a run that did not end cleanly.
    SettingsApp running("Tests\\SettingsUnclean");
    running.LoadSettings();
    SettingsApp next("Tests\\SettingsUnclean");
    next.LoadSettings();
    EXPECT_FALSE(next.lastRunEndedCleanly);
}

TEST(AppSettings, AnEmptyKeyTouchesNothingAndKeepsTheDefaults) {
    namespace fs = std::filesystem;
    std::string config = tovina::test::ScratchDir() + "/config";
    auto countFiles = [&config]() {
        int n = 0;
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(config, ignored);
             it != fs::recursive_directory_iterator(); ++it) {
            n += it->is_regular_file() ? 1 : 0;
        }
        return n;
    };
    int before = countFiles();
    SettingsApp app("");
    app.LoadSettings();
    app.musicLevel = 0.1;
    app.SaveSettings();
    EXPECT_FALSE(
            app.RegistryWrite("MusicVolume", 4, reinterpret_cast<const uint8_t*>("\1\0\0\0"), 4));
    int value = 0;
    EXPECT_FALSE(app.RegistryReadInteger("MusicVolume", value));
    EXPECT_EQ(countFiles(), before);

    SettingsApp fresh("");
    fresh.LoadSettings();
    EXPECT_DOUBLE_EQ(fresh.musicLevel, 0.85);
    EXPECT_FALSE(fresh.windowedMode);
}

TEST(AppSettings, ASubKeyValueLandsBesideTheMainValues) {
    SettingsApp app("Tests\\SettingsSubKey");
    app.StoreRegistryString("Test3D\\RuntimeError", "lost device");
    uint32_t type = 0;
    uint8_t data[64] = {};
    uint32_t size = sizeof data;
    ASSERT_TRUE(app.RegistryReadValue("Test3D\\RuntimeError", &type, data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "lost device");
    int number = 0;
    EXPECT_FALSE(app.RegistryReadInteger("RuntimeError", number)); // not in the main key
}

} // namespace
