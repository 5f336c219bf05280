// Where the player data may live: only in a folder of the player's own, never in a shared place,
// never in another user's folder, never through a link another user planted, never below a home
// folder another user may write, never at a path cut short.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/player/PrefPath.h"
#include "game/player/QCPref.h"
#include "tests/game/player/PlayerDataFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileSystemShim.h"
#include "tests/support/WaitUntil.h"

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

class PlayerDataFolder : public PlayerData {
protected:
    // Runs a child test that acts as another user, with what it said in `said`; its scratch
    // folder (named in its first line) is removed. The child's exit code.
    int RunChild(const std::string& test, const std::string& env, std::string& said) {
        const std::string output = (folder / "child.txt").string();
        const int code =
                tovina::test::WaitForChild(tovina::test::StartTestChild(test, {env}, output), 60);
        said = tovina::test::ReadFile(output);
        const size_t scratchAt = said.find("scratch=");
        if (scratchAt != std::string::npos) {
            std::error_code ignored;
            fs::remove_all(said.substr(scratchAt + 8, said.find('\n', scratchAt) - scratchAt - 8),
                           ignored);
        }
        return code;
    }

    // A store at the standard place with `data` as the data folder: it has no path, loading and
    // saving fail, and the player is told once with a reason that holds `reason`.
    Refusal ExpectRefused(const std::string& data, const std::string& reason) {
        DataHome home(data);
        Refusal refusal;
        std::unique_ptr<QCPref> standard = StandardPrefs(refusal, texts.get());
        EXPECT_EQ(standard->FilePath(), "");
        EXPECT_FALSE(standard->Load());
        EXPECT_FALSE(standard->Save());
        EXPECT_TRUE(refusal.told);
        EXPECT_NE(refusal.reason.find(reason), std::string::npos) << refusal.reason;
        return refusal;
    }
};

TEST_F(PlayerDataFolder, AnApplicationDataPathTooLongForItsBufferSavesNothingAnywhere) {
    const bool rootHadIt = fs::exists("/Qeldar Games");
    std::string data = folder.string();
    while (data.size() < 300) {
        data += "/" + std::string(50, 'd');
    }
    fs::create_directories(data);
    const Refusal refusal = ExpectRefused(data, "longer than 259 characters");
    EXPECT_EQ(refusal.folder, data + "/Qeldar Games/Tovina");
    EXPECT_TRUE(fs::is_empty(data));
    EXPECT_EQ(fs::exists("/Qeldar Games"), rootHadIt) << "the save folder fell back to the root";
}

// Builds the player data's path in the data folder TOVINA_PATH_DATA names and prints it and the
// reason.
TEST(PlayerDataFolderChild, BuildThePath) {
    const char* data = std::getenv("TOVINA_PATH_DATA");
    if (data == nullptr) {
        GTEST_SKIP() << "runs only as a child of PlayerDataFolder tests";
    }
    setenv("XDG_DATA_HOME", data, 1);
    std::string path;
    std::string reason;
    BuildPrefFilePath(path, "Qeldar Games", "Tovina", "pref.dat", &reason);
    std::printf("path=%s\nreason=%s\n", path.c_str(), reason.c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

// The data folder is looked at twice when the first look refuses it (the second for the reason).
// The player closes it to others right after the first look (the child stops there through
// tests/support/fsshim): the folder is taken, never refused as a path too long.
TEST_F(PlayerDataFolder, ADataFolderClosedBetweenTwoLooksIsTakenNeverCalledTooLong) {
    TOVINA_NEEDS_THE_SHIM();
    const std::string data = (folder / "data").string();
    const std::string meet = (folder / "meet").string();
    fs::create_directories(data);
    fs::create_directories(meet);
    ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
    struct stat info {};
    ASSERT_EQ(::stat(data.c_str(), &info), 0);
    const std::string output = (folder / "child.txt").string();
    const pid_t child = tovina::test::StartTestChildWithShim(
            "PlayerDataFolderChild.BuildThePath",
            {"TOVINA_PATH_DATA=" + data, "TOVINA_SHIM_STAT_MEET=" + meet,
             "TOVINA_SHIM_STAT_INODE=" + std::to_string(info.st_ino)},
            output);
    EXPECT_TRUE(tovina::test::WaitUntil([&] { return fs::exists(meet + "/stat-read"); }, 60))
            << "the first look never read the folder";
    ASSERT_EQ(::chmod(data.c_str(), 0700), 0);
    WriteFileBytes(meet + "/stat-go", {});
    ASSERT_EQ(tovina::test::WaitForChild(child, 60), 0) << tovina::test::ReadFile(output);
    const std::string said = tovina::test::ReadFile(output);
    EXPECT_NE(said.find("path=" + fs::canonical(data).string() +
                        "/Qeldar Games/Tovina/pref.dat\nreason=\n"),
              std::string::npos)
            << said;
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
    std::string said;
    ASSERT_EQ(RunChild("PlayerDataFolderChild.AnotherUserWithoutHome",
                       "TOVINA_CHILD_UID=" + std::to_string(kOtherUid), said),
              0)
            << said;
    EXPECT_NE(said.find("folder=" + otherHome + "/.local/share/Qeldar Games/Tovina"),
              std::string::npos)
            << said;
    EXPECT_EQ(said.find("folder=/tmp"), std::string::npos) << said;
    EXPECT_EQ(fs::exists("/tmp/.local/share/Qeldar Games"), tmpHadIt);
}

// Runs a command as the spare user (setpriv); false when that cannot be done here.
bool AsOtherUser(const std::string& command) {
    const std::string line = "setpriv --reuid=" + std::to_string(kOtherUid) +
                             " --regid=" + std::to_string(kOtherUid) + " --clear-groups " +
                             command + " 2>/dev/null";
    return std::system(line.c_str()) == 0;
}

// Lets the spare user pass through this test process's scratch folder (made 0700) to the folders
// the cases make; nobody but its owner may still write it or list it.
void OpenScratchToOtherUsers() { ::chmod(tovina::test::ScratchDir().c_str(), 0711); }

// Every file below a folder, links not followed.
std::vector<std::string> FilesBelow(const std::string& top) {
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(top, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file()) {
            files.push_back(it->path().string());
        }
    }
    return files;
}

TEST_F(PlayerDataFolder, ALinkAnotherUserPlantedOnTheWayToTheSavesIsNeverFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to plant folders and links as another user";
    }
    OpenScratchToOtherUsers();
    struct Case {
        const char* what;
        const char* link; // below the data folder, planted by the other user
        mode_t dataMode;  // the data folder's mode (1777: a shared folder)
        const char* reason;
    };
    const Case cases[] = {
            {"the company folder a link, in a shared data folder", "Qeldar Games", 01777,
             "can be written by other users"},
            {"the company folder a link, in the player's own data folder", "Qeldar Games", 0700,
             "Qeldar Games is a link another user made"},
            {"the product folder a link, in the player's own company folder", "Qeldar Games/Tovina",
             0700, "Tovina is a link another user made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string top = (folder / "planted").string();
        fs::remove_all(top);
        fs::create_directories(top);
        ::chmod(top.c_str(), 01777);
        const std::string theirs = top + "/theirs";
        if (!AsOtherUser("mkdir -m 0777 '" + theirs + "'")) {
            GTEST_SKIP() << "setpriv cannot run a command as user " << kOtherUid;
        }
        const std::string data = top + "/data";
        fs::create_directories(data + "/Qeldar Games");
        ::chmod(data.c_str(), c.dataMode);
        ::chmod((data + "/Qeldar Games").c_str(), 0700);
        const std::string link = data + "/" + c.link;
        fs::remove_all(link);
        // The other user's link: made in a folder they may write, or handed to them.
        ASSERT_EQ(::symlink(theirs.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), kOtherUid, kOtherUid), 0);

        ExpectRefused(data, c.reason);
        EXPECT_TRUE(FilesBelow(theirs).empty()) << "a save reached the other user's folder";
        EXPECT_TRUE(fs::is_empty(theirs));
        EXPECT_TRUE(fs::is_symlink(link)) << "the link is left as it was";
    }
}

// Runs as the spare user with HOME set as the parent says: prints where the player data would go
// and whether a save went through.
TEST(PlayerDataFolderChild, AnotherUserWithHome) {
    const char* home = std::getenv("TOVINA_CHILD_HOME");
    if (home == nullptr) {
        GTEST_SKIP() << "runs only as a child of PlayerDataFolder tests";
    }
    std::printf("scratch=%s\n", tovina::test::ScratchDir().c_str());
    if (::setgid(kOtherUid) != 0 || ::setuid(kOtherUid) != 0) {
        std::_Exit(3);
    }
    setenv("HOME", home, 1);
    unsetenv("XDG_DATA_HOME");
    QCPref prefs;
    std::string reason;
    prefs.SetKeepFailureHook([&](const std::string&, const std::string& why) { reason = why; });
    const bool loaded = prefs.Load();
    std::printf("path=%s\nloaded=%d\nreason=%s\n", prefs.FilePath().c_str(), loaded ? 1 : 0,
                reason.c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

TEST_F(PlayerDataFolder, AHomeFolderOtherUsersMayWriteIsNeverTakenNorAnotherUsersFolderBelowIt) {
    const passwd* other = getpwuid(kOtherUid);
    if (::geteuid() != 0 || other == nullptr || other->pw_dir == nullptr ||
        fs::exists(other->pw_dir)) {
        GTEST_SKIP() << "needs root and a spare user without a home folder on the disk";
    }
    OpenScratchToOtherUsers();
    struct Case {
        const char* what;
        mode_t homeMode;
        bool localMadeByRoot; // ".local/share" made first by another user (root, to the child)
    };
    const Case cases[] = {
            {"HOME a shared folder such as /tmp", 01777, false},
            {"HOME a shared folder where another user made .local/share first", 01777, true},
            {"HOME another user's folder with their .local/share", 0755, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shared = (folder / "shared").string();
        fs::remove_all(shared);
        fs::create_directories(shared);
        ::chmod(shared.c_str(), c.homeMode);
        if (c.localMadeByRoot) {
            fs::create_directories(shared + "/.local/share");
        }
        std::string said;
        ASSERT_EQ(RunChild("PlayerDataFolderChild.AnotherUserWithHome",
                           "TOVINA_CHILD_HOME=" + shared, said),
                  0)
                << said;
        EXPECT_NE(said.find("path=\n"), std::string::npos) << said;
        EXPECT_NE(said.find("loaded=0"), std::string::npos) << said;
        EXPECT_EQ(said.find("reason=\n"), std::string::npos) << "the player is told: " << said;
        EXPECT_TRUE(FilesBelow(shared).empty()) << said;
        EXPECT_FALSE(fs::exists(shared + "/.local/share/Qeldar Games")) << said;
    }
}

} // namespace
} // namespace gametest
