// Where the player data may live: only in a folder of the player's own, never in a shared place,
// never in another user's folder, never at a path cut short.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/player/QCPref.h"
#include "tests/game/player/PlayerDataFixture.h"
#include "tests/support/ChildProcess.h"

namespace gametest {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUid = 65534;

// Points XDG_DATA_HOME elsewhere for the life of the object.
class DataHome {
public:
    explicit DataHome(const std::string& folder) : old_(std::getenv("XDG_DATA_HOME")) {
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~DataHome() { setenv("XDG_DATA_HOME", old_.c_str(), 1); }

private:
    std::string old_;
};

struct Refusal {
    bool told = false;
    std::string folder;
    std::string reason;
};

// A store at the standard place, whose keep-failure hook fills refusal.
std::unique_ptr<QCPref> StandardPrefs(Refusal& refusal, const LocTable* texts) {
    auto prefs = std::make_unique<QCPref>();
    prefs->texts = texts;
    prefs->SetKeepFailureHook([&refusal](const std::string& folder, const std::string& reason) {
        refusal = Refusal{true, folder, reason};
    });
    return prefs;
}

using PlayerDataFolder = PlayerData;

TEST_F(PlayerDataFolder, AnApplicationDataPathTooLongForItsBufferSavesNothingAnywhere) {
    const bool rootHadIt = fs::exists("/Qeldar Games");
    std::string data = folder.string();
    while (data.size() < 300) {
        data += "/" + std::string(50, 'd');
    }
    fs::create_directories(data);
    DataHome longHome(data);
    Refusal refusal;
    std::unique_ptr<QCPref> standard = StandardPrefs(refusal, texts.get());
    EXPECT_EQ(standard->FilePath(), "");
    EXPECT_FALSE(standard->Load());
    EXPECT_FALSE(standard->Save());
    ASSERT_TRUE(refusal.told);
    EXPECT_NE(refusal.reason.find("longer than 259 characters"), std::string::npos)
            << refusal.reason;
    EXPECT_EQ(refusal.folder, data + "/Qeldar Games/Tovina");
    EXPECT_TRUE(fs::is_empty(data));
    EXPECT_EQ(fs::exists("/Qeldar Games"), rootHadIt) << "the save folder fell back to the root";
}

TEST_F(PlayerDataFolder, AFolderAnotherUserOwnsOrMayWriteIsNeverUsed) {
    struct Case {
        const char* what;
        const char* folder; // below the data folder, spoiled before the start
        bool otherOwner;    // given to another user (root only)
        mode_t mode;
        const char* reason;
    };
    const Case cases[] = {
            {"the company folder made by another user", "Qeldar Games", true, 0755,
             "belongs to another user"},
            {"the product folder made by another user", "Qeldar Games/Tovina", true, 0700,
             "belongs to another user"},
            {"the company folder writable by everyone", "Qeldar Games", false, 0777,
             "can be written by other users"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string data = (folder / "spoiled").string();
        fs::remove_all(data);
        fs::create_directories(data + "/" + c.folder);
        const std::string spoiled = data + "/" + c.folder;
        ::chmod(spoiled.c_str(), c.mode);
        if (c.otherOwner && ::chown(spoiled.c_str(), kOtherUid, kOtherUid) != 0) {
            continue; // only root can give a folder away
        }
        // What the other user planted: pref.dat a link to a file of the player's.
        const std::string victim = (folder / "victim.txt").string();
        WriteFileBytes(victim, {'m', 'i', 'n', 'e'});
        fs::create_directories(data + "/Qeldar Games/Tovina");
        fs::create_symlink(victim, data + "/Qeldar Games/Tovina/pref.dat");

        DataHome home(data);
        Refusal refusal;
        std::unique_ptr<QCPref> standard = StandardPrefs(refusal, texts.get());
        EXPECT_EQ(standard->FilePath(), "");
        EXPECT_FALSE(standard->Load());
        ASSERT_TRUE(refusal.told);
        EXPECT_NE(refusal.reason.find(c.reason), std::string::npos) << refusal.reason;
        EXPECT_EQ(ReadFileBytes(victim), (Bytes{'m', 'i', 'n', 'e'}));
        EXPECT_TRUE(fs::is_symlink(data + "/Qeldar Games/Tovina/pref.dat"));
    }
}

// Runs as another user without HOME: prints where the player data would go.
TEST(PlayerDataFolderChild, AnotherUserWithoutHome) {
    const char* uid = std::getenv("TOVINA_CHILD_UID");
    if (uid == nullptr) {
        GTEST_SKIP() << "runs only as a child of PlayerDataFolder tests";
    }
    std::printf("scratch=%s\n", tovina::test::ScratchDir().c_str());
    const uid_t user = static_cast<uid_t>(std::atoi(uid));
    if (::setgid(user) != 0 || ::setuid(user) != 0) {
        std::_Exit(3);
    }
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    QCPref prefs;
    std::printf("folder=%s\npath=%s\n", prefs.Folder().c_str(), prefs.FilePath().c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

TEST_F(PlayerDataFolder, WithoutHomeTheSavesGoToTheUsersOwnHomeNeverTmp) {
    const passwd* other = getpwuid(kOtherUid);
    if (::geteuid() != 0 || other == nullptr || other->pw_dir == nullptr) {
        GTEST_SKIP() << "needs root and a spare user to run as another user without HOME";
    }
    const std::string otherHome = other->pw_dir;
    const bool tmpHadIt = fs::exists("/tmp/.local/share/Qeldar Games");
    const std::string output = (folder / "child.txt").string();
    const int code = tovina::test::WaitForChild(
            tovina::test::StartTestChild("PlayerDataFolderChild.AnotherUserWithoutHome",
                                         {"TOVINA_CHILD_UID=" + std::to_string(kOtherUid)}, output),
            60);
    const std::string said = tovina::test::ReadFile(output);
    const size_t scratchAt = said.find("scratch=");
    if (scratchAt != std::string::npos) {
        std::error_code ignored;
        fs::remove_all(said.substr(scratchAt + 8, said.find('\n', scratchAt) - scratchAt - 8),
                       ignored);
    }
    ASSERT_EQ(code, 0) << said;
    EXPECT_NE(said.find("folder=" + otherHome + "/.local/share/Qeldar Games/Tovina"),
              std::string::npos)
            << said;
    EXPECT_EQ(said.find("folder=/tmp"), std::string::npos) << said;
    EXPECT_EQ(fs::exists("/tmp/.local/share/Qeldar Games"), tmpHadIt);
}

} // namespace
} // namespace gametest
