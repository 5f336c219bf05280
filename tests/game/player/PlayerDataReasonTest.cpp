// The reason the "nosave" box gives names the file and what is wrong with it: pref.dat that is a
// folder or a FIFO is named as such, and a file system mounted read-only is told as one, never as
// "access denied". pref.dat as the player's link to a file on another disk that is full or
// read-only names that file's folder, where the write failed, and the link that leads there. What
// stands in pref.dat's place, and the file it leads to, is left as it is.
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
#include "tests/support/FreshMount.h"

namespace gametest {
namespace {

namespace fs = std::filesystem;

// As the player: loads and saves the pref.dat of TOVINA_REASON_PATH and prints the second line
// of the box the game shows for the failure, the log's line and whether the file pref.dat leads to
// kept its bytes.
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
    // Only a regular file is read here: opening a FIFO would wait for a writer.
    auto bytes = [&] { return fs::is_regular_file(path) ? ReadFileBytes(path) : Bytes(); };
    const Bytes before = bytes();
    prefs.Load();
    const bool saved = prefs.Save();
    const bool kept = !before.empty() && bytes() == before;
    std::printf("saved=%d\nbox=%s\nlog=pref.dat: %s\nkept=%d\n", saved ? 1 : 0, box.c_str(),
                prefs.ErrorText().c_str(), kept ? 1 : 0);
    std::fflush(stdout);
    std::_Exit(0);
}

bool Runs(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class PlayerDataReason : public PlayerData {};

TEST_F(PlayerDataReason, TheBoxNamesPrefDatAndWhatIsWrongWithIt) {
    enum class Place { Folder, Fifo, ReadOnlyMount, LinkToAFullDisk, LinkToAReadOnlyDisk };
    struct Case {
        const char* what;
        Place place;
        // "{file}" stands for pref.dat's path, "{folder}" for its folder and "{sync}" for the
        // folder on another disk that the player's link leads into.
        std::string box;
    };
    const Case cases[] = {
            {"pref.dat a folder", Place::Folder, "{file} is a folder, not a file."},
            {"pref.dat a FIFO", Place::Fifo, "{file} is a FIFO (a named pipe), not a file."},
            {"its folder on a file system mounted read-only", Place::ReadOnlyMount,
             "{folder}: read-only file system."},
            {"pref.dat the player's link to a file on a full disk", Place::LinkToAFullDisk,
             "{sync}: disk full (pref.dat is a link to {sync}/pref.dat)."},
            {"pref.dat the player's link to a file on a read-only file system",
             Place::LinkToAReadOnlyDisk,
             "{sync}: read-only file system (pref.dat is a link to {sync}/pref.dat)."},
    };
    const Bytes original = Fixture("three-profiles.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string sync = folder.string() + "-sync";
        fs::remove_all(sync);
        tovina::test::ChildProgram child;
        pid_t mounted = -1;
        child.args = {"--gtest_filter=PlayerDataReasonChild.Play"};
        child.addEnv = {"TOVINA_REASON_PATH=" + path};
        child.outputPath = (folder.parent_path() / (folder.filename().string() + ".out")).string();
        if (c.place == Place::Folder) {
            fs::create_directories(path);
        } else if (c.place == Place::Fifo) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else if (c.place == Place::LinkToAFullDisk || c.place == Place::LinkToAReadOnlyDisk) {
            // The player's synced folder on a disk of its own, shown to the child full or
            // read-only in a fresh mount, with the file the link leads to on it.
            fs::create_directories(sync);
            WriteFileBytes(sync + "/pref.dat", original);
            fs::create_symlink(sync + "/pref.dat", path);
            tovina::test::FreshMount view;
            view.userMap = ::geteuid() == 0 ? "" : "--map-current-user";
            std::string why;
            if (!tovina::test::FreshMount::Possible(view.userMap, why)) {
                GTEST_SKIP() << why;
            }
            view.Show(folder.string());
            view.Show(sync);
            // The child's temporary folder, where its scratch folder goes (TMPDIR).
            view.Show(tovina::test::ScratchDir() + "/tmp");
            if (c.place == Place::LinkToAFullDisk) {
                view.ShowFull(sync, {"pref.dat"});
            } else {
                view.ShowReadOnly(sync);
            }
            child.program = view.ShowThisProgram();
            mounted = view.Start(child);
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
        const int code = tovina::test::WaitForChild(
                mounted > 0 ? mounted : tovina::test::StartChild(child), 60);
        const std::string said = tovina::test::ReadFile(child.outputPath);
        ASSERT_EQ(code, 0) << said;
        std::string box = c.box;
        for (const auto& [mark, text] : {std::pair<std::string, std::string>{"{file}", path},
                                         {"{folder}", folder.string()},
                                         {"{sync}", sync}}) {
            for (size_t at; (at = box.find(mark)) != std::string::npos;) {
                box.replace(at, mark.size(), text);
            }
        }
        EXPECT_NE(said.find("saved=0\nbox=" + box + "\n"), std::string::npos) << said;
        if (c.place == Place::LinkToAFullDisk || c.place == Place::LinkToAReadOnlyDisk) {
            // The log names the folder where the write failed too, and the synced file is whole.
            EXPECT_NE(said.find("log=pref.dat: cannot write " + path + ": " +
                                box.substr(0, box.size() - 1) + "\nkept=1\n"),
                      std::string::npos)
                    << said;
            EXPECT_TRUE(fs::is_symlink(path)) << "the link is kept";
        }
        if (c.place == Place::Folder) {
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(path))) << "the folder is kept";
        } else if (c.place == Place::Fifo) {
            EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::fifo) << "the FIFO is kept";
        } else {
            EXPECT_EQ(OnDisk(), original);
        }
        fs::remove_all(sync);
    }
}

} // namespace
} // namespace gametest
