// A HOME other users may write is not used for the player's progress: the game keeps it in the
// home folder the user database names and tells the player so on screen, once, naming the home
// folder refused, why, and the folder the progress goes to. Where the data folder is named on its
// own (XDG_DATA_HOME), HOME never decided where the progress goes, and nothing is said.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/widgets/QCText.h"
#include "game/app/QCEngine3.h"
#include "game/base/MessageBoxes.h"
#include "game/base/QCBoard_Confirm1.h"
#include "platform/host/TextCodec.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestUserDatabase.h"
#include "tests/whole/WholeGameKit.h"

namespace {

namespace fs = std::filesystem;
using tovina::test::EnvOverride;
using wholetest::WholeGameKit;

// Plays a start with HOME open to everyone (with that mode) and the user database naming
// databaseHome: the box tells the player once, naming HOME, why, and where the progress goes.
void ExpectARefusedHomeToldOnScreen(const std::string& home, mode_t mode,
                                    const std::string& databaseHome) {
    fs::create_directories(home);
    fs::create_directories(databaseHome);
    ::chmod(home.c_str(), mode);
    ::chmod(databaseHome.c_str(), 0700);
    EnvOverride setHome("HOME", home.c_str());
    EnvOverride noData("XDG_DATA_HOME", nullptr);
    tovina::test::TestUserDatabase database(::getgid(), {}, databaseHome);
    const std::string kept = databaseHome + "/.local/share/Qeldar Games/Tovina";

    WholeGameKit kit;
    kit.Play([&](WholeGameKit& k) {
        QCBoard_Confirm1& box = *ConfirmBox1Instance;
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("dialogbox_1button/btn_yes"); }, 3000))
                << "no box told the player";
        ASSERT_TRUE(k.UpdateUntil([&] { return !box.secondLine->ResolvedText().empty(); }, 30));
        EXPECT_EQ(box.firstLine->ResolvedText(), u"Progress is kept in another folder");
        EXPECT_EQ(host::TextCodec::ToUtf8(box.secondLine->ResolvedText()),
                  home + " can be written by other users: progress is kept in " + kept + ".");
        // Answered once it has come in, the game plays on; the box does not come back.
        ASSERT_TRUE(k.Updates(30));
        ASSERT_TRUE(k.Click("dialogbox_1button/btn_yes"));
        ASSERT_TRUE(k.UpdateUntil([&] { return !box.visible; }, 200));
        ASSERT_TRUE(k.UntilMainMenu());
        ASSERT_TRUE(k.Updates(50));
        EXPECT_FALSE(box.visible) << "told once";
    });
    EXPECT_TRUE(fs::is_directory(kept)) << "progress is kept in the user database's home";
}

TEST(SavedElsewhere, ARefusedHomeIsToldOnScreenWithTheFolderTheProgressGoesTo) {
    const std::string home = tovina::test::ScratchDir() + "/open-home";
    ExpectARefusedHomeToldOnScreen(home, 0777, tovina::test::ScratchDir() + "/database-home");
    EXPECT_TRUE(fs::is_empty(home)) << "nothing is kept in the refused home";
}

// As HOME=/home: the refused HOME lies above the home folder the progress goes to, which is
// another folder all the same. (A sticky folder open to all, which may lie above a home folder.)
TEST(SavedElsewhere, ARefusedHomeAboveTheHomeUsedIsToldOnScreen) {
    const std::string home = tovina::test::ScratchDir() + "/open-homes";
    ExpectARefusedHomeToldOnScreen(home, 01777, home + "/player");
    EXPECT_EQ(std::distance(fs::directory_iterator(home), fs::directory_iterator()), 1)
            << "nothing but the home used is kept in the refused home";
}

TEST(SavedElsewhere, ARefusedHomeIsNotToldWhenTheDataFolderIsNamedOnItsOwn) {
    const std::string home = tovina::test::ScratchDir() + "/open-home-2";
    const std::string data = tovina::test::ScratchDir() + "/own-data";
    const std::string databaseHome = tovina::test::ScratchDir() + "/database-home-2";
    fs::create_directories(home);
    fs::create_directories(data);
    fs::create_directories(databaseHome);
    ::chmod(home.c_str(), 0777);
    ::chmod(data.c_str(), 0700);
    EnvOverride setHome("HOME", home.c_str());
    EnvOverride setData("XDG_DATA_HOME", data.c_str());
    tovina::test::TestUserDatabase database(::getgid(), {}, databaseHome);

    WholeGameKit kit;
    kit.Play([&](WholeGameKit& k) {
        ASSERT_TRUE(k.UntilMainMenu());
        ASSERT_TRUE(k.Updates(50));
        EXPECT_FALSE(k.Shows("dialogbox_1button/btn_yes"))
                << host::TextCodec::ToUtf8(ConfirmBox1Instance->secondLine->ResolvedText());
    });
    EXPECT_TRUE(fs::is_directory(data + "/Qeldar Games/Tovina"))
            << "progress is kept in the data folder";
    EXPECT_TRUE(fs::is_empty(home)) << "nothing is kept in the refused home";
}

} // namespace
