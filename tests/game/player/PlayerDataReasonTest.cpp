// The reason the "nosave" box gives names the file and what is wrong with it: pref.dat that is a
// folder or a FIFO is named as such, and a file system mounted read-only is told as one, never as
// "access denied". What stands in pref.dat's place is left as it is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/base/MessageBoxes.h"
#include "game/player/QCPref.h"
#include "tests/game/player/PlayerDataFixture.h"
#include "tests/support/ChildProcess.h"

namespace gametest {
namespace {

namespace fs = std::filesystem;

// As the player: loads and saves the pref.dat of TOVINA_REASON_PATH and prints the second line
// of the box the game shows for the failure.
TEST(PlayerDataReasonChild, Play) {
    const char* path = std::getenv("TOVINA_REASON_PATH");
    if (path == nullptr) {
        GTEST_SKIP() << "runs only as a child of PlayerDataReason tests";
    }
    QCPref prefs;
    prefs.SetFilePath(path);
    std::string box;
    prefs.SetKeepFailureHook([&](const std::string& folder, const std::string& why) {
        box = SaveProblemText(folder, why) + ".";
    });
    prefs.Load();
    const bool saved = prefs.Save();
    std::printf("saved=%d\nbox=%s\n", saved ? 1 : 0, box.c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

bool Runs(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class PlayerDataReason : public PlayerData {};

TEST_F(PlayerDataReason, TheBoxNamesPrefDatAndWhatIsWrongWithIt) {
    enum class Place { Folder, Fifo, ReadOnlyMount };
    struct Case {
        const char* what;
        Place place;
        std::string box; // "{file}" stands for pref.dat's path, "{folder}" for its folder
    };
    const Case cases[] = {
            {"pref.dat a folder", Place::Folder, "{file} is a folder, not a file."},
            {"pref.dat a FIFO", Place::Fifo, "{file} is a FIFO (a named pipe), not a file."},
            {"its folder on a file system mounted read-only", Place::ReadOnlyMount,
             "{folder}: read-only file system."},
    };
    const Bytes original = Fixture("three-profiles.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        tovina::test::ChildProgram child;
        child.args = {"--gtest_filter=PlayerDataReasonChild.Play"};
        child.addEnv = {"TOVINA_REASON_PATH=" + path};
        child.outputPath = (folder.parent_path() / (folder.filename().string() + ".out")).string();
        if (c.place == Place::Folder) {
            fs::create_directories(path);
        } else if (c.place == Place::Fifo) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            PutFile(original);
            // The folder bound read-only onto itself in a mount namespace of the child's own
            // (inside a user namespace, so that a player who is not root may make it).
            const std::string bindReadOnly =
                    "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\"";
            if (!Runs("unshare -Urm sh -c '" + bindReadOnly + "' sh '" + folder.string() + "'")) {
                GTEST_SKIP() << "no user and mount namespaces here to mount a folder read-only";
            }
            char self[4096] = {};
            ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
            child.program = "/usr/bin/env";
            child.args = {"unshare",
                          "-Urm",
                          "sh",
                          "-c",
                          bindReadOnly +
                                  " && exec \"$0\" --gtest_filter=PlayerDataReasonChild.Play",
                          self,
                          folder.string()};
        }
        // In a child, so that a hang ends the test instead of the run.
        const int code = tovina::test::WaitForChild(tovina::test::StartChild(child), 60);
        const std::string said = tovina::test::ReadFile(child.outputPath);
        ASSERT_EQ(code, 0) << said;
        std::string box = c.box;
        for (const auto& [mark, text] :
             {std::pair<std::string, std::string>{"{file}", path}, {"{folder}", folder.string()}}) {
            for (size_t at; (at = box.find(mark)) != std::string::npos;) {
                box.replace(at, mark.size(), text);
            }
        }
        EXPECT_NE(said.find("saved=0\nbox=" + box + "\n"), std::string::npos) << said;
        if (c.place == Place::Folder) {
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(path))) << "the folder is kept";
        } else if (c.place == Place::Fifo) {
            EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::fifo) << "the FIFO is kept";
        } else {
            EXPECT_EQ(OnDisk(), original);
        }
    }
}

} // namespace
} // namespace gametest
