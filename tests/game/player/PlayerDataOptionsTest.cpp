// The stored options reaching the game at start-up: the volumes (none with mute) go to the sound
// bank and the music, the screen mode to the application, and the file keeps the mode in use.
#include <gtest/gtest.h>

#include <vector>

#include "engine/media/MusicManager.h"
#include "engine/media/SoundBank.h"
#include "game/app/QCEngine3.h"
#include "tests/game/player/PlayerDataFixture.h"

namespace gametest {
namespace {

struct OptionsCase {
    const char* what;
    int music;
    int sound;
    bool windowed;
    bool mute;
    int musicHeard;
    int soundHeard;
};

TEST(PlayerDataOptions, TheStoredOptionsAreAppliedWhenTheGameStarts) {
    const std::vector<OptionsCase> cases = {
            {"windowed with both volumes", 35, 80, true, false, 35, 80},
            {"muted", 35, 80, true, true, 0, 0},
            {"full screen", 10, 20, false, false, 10, 20},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.what);
        QCEngine3 game;
        game.windowedMode = !c.windowed;
        Bytes file = Fixture("three-profiles.dat");
        PutIntAt(file, 20, c.music);
        PutIntAt(file, 24, c.sound);
        file[28] = c.windowed ? 1 : 0;
        file[29] = c.mute ? 1 : 0;
        WriteFileBytes(game.prefs.FilePath(), file);

        game.Initialize();
        ASSERT_FALSE(game.quitting);
        EXPECT_EQ(MusicManager::GetVolume(), c.musicHeard);
        EXPECT_EQ(SoundBank::Volume(), c.soundHeard);
        EXPECT_EQ(game.windowedMode, c.windowed);
        EXPECT_EQ(game.prefs.GetProfile().Name(), u"Bob");

        // A later save stores the mode in use.
        game.windowedMode = !c.windowed;
        ASSERT_TRUE(game.prefs.Save());
        EXPECT_EQ(ReadFileBytes(game.prefs.FilePath()).at(28), c.windowed ? 0 : 1);
    }
}

} // namespace
} // namespace gametest
