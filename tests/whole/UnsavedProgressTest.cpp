// Player data that cannot be written: a player's folder made read-only, the lock file each save
// holds taken by a folder (which stops even a root user), or its lock kept by another copy that
// was stopped in the middle of a save. The game tells the player once, in its own message box,
// that progress cannot be saved, naming the folder and the system's reason; the game plays on,
// later saves do not ask again nor make the player wait, and the player data on the disk stays as
// it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/widgets/QCText.h"
#include "game/app/QCEngine3.h"
#include "game/base/MessageBoxes.h"
#include "game/base/QCBoard_Confirm1.h"
#include "game/player/QCPref.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_Options.h"
#include "game/screens/QCBoard_Splash.h"
#include "platform/host/TextCodec.h"
#include "platform/win32/DiskLock.h"
#include "tests/support/ChildProcess.h"
#include "tests/whole/WholeGameKit.h"

namespace {

namespace fs = std::filesystem;
using wholetest::AppearanceCounter;
using wholetest::WholeGameKit;

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The names and sizes of a folder's entries, to see that nothing was added or changed.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string() +
                        (entry.is_regular_file() ? " " + std::to_string(entry.file_size()) : "/"));
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Blocker {
    const char* name;
    // Makes the folder unwritable; false when that cannot be done here (the reason in `why`).
    bool (*apply)(const std::string& folder, std::string& why);
    void (*undo)(const std::string& folder);
    const char* reason; // the system's reason the box names
};
void PrintTo(const Blocker& b, std::ostream* out) { *out << b.name; }

bool ReadOnlyFolder(const std::string& folder, std::string& why) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    if (access(folder.c_str(), W_OK) == 0) {
        why = "the folder stays writable for this user (root): a read-only mode does not hold";
        return false;
    }
    return true;
}
void WritableFolder(const std::string& folder) { fs::permissions(folder, fs::perms::owner_all); }

bool LockFileTaken(const std::string& folder, std::string& why) {
    (void)why;
    fs::remove(folder + "/pref.dat.lock");
    return fs::create_directory(folder + "/pref.dat.lock");
}
void LockFileFreed(const std::string& folder) { fs::remove(folder + "/pref.dat.lock"); }

// Another copy of the game stopped (Ctrl+Z, a debugger) while it held the lock.
pid_t stoppedCopy = -1;
bool LockHeldByAStoppedCopy(const std::string& folder, std::string& why) {
    stoppedCopy = tovina::test::StartStoppedLockHolder(folder + "/pref.dat.lock");
    why = "no process could be made to hold the lock";
    return stoppedCopy > 0;
}
void StoppedCopyEnds(const std::string& folder) {
    (void)folder;
    tovina::test::KillChild(stoppedCopy);
    stoppedCopy = -1;
}

class UnsavedProgress : public testing::TestWithParam<Blocker> {};

TEST_P(UnsavedProgress, IsToldOnceAndTheGamePlaysOnWithTheDataUntouched) {
    const Blocker& blocker = GetParam();
    // A first start stores a player.
    std::string folder;
    {
        WholeGameKit kit;
        folder = kit.DataFolder();
        kit.Play([](WholeGameKit& k) { ASSERT_TRUE(k.CreateFirstProfile(u"Ines")); });
    }
    const std::vector<uint8_t> before = FileBytes(folder + "/pref.dat");
    ASSERT_GT(before.size(), 40u);
    std::string why;
    if (!blocker.apply(folder, why)) {
        blocker.undo(folder);
        GTEST_SKIP() << why;
    }
    const std::vector<std::string> listing = Listing(folder);

    // The time the player stands waiting for a lock another copy keeps, as the waits are set.
    const long long waitedBefore = win32::DiskLock::WaitedInVainMs();
    long long waitedToTheSplash = 0;
    WholeGameKit kit(folder);
    kit.Play([&](WholeGameKit& k) {
        waitedToTheSplash = win32::DiskLock::WaitedInVainMs() - waitedBefore;
        QCEngine3& game = k.Game();
        QCBoard_Confirm1& box = *ConfirmBox1Instance;
        int more = 0;
        // Counts the box's appearances while updates run until `done`.
        AppearanceCounter boxes(k, box);
        auto until = [&](const std::function<bool()>& done, int limit) {
            return boxes.UpdateUntil(done, limit);
        };
        ASSERT_TRUE(until([&] { return k.Shows("dialogbox_1button/btn_yes"); }, 3000))
                << "no box told the player";
        ASSERT_TRUE(until([&] { return box.secondLine->ResolvedText().size() > 0; }, 30));
        EXPECT_EQ(game.prefs.GetProfile().Name(), u"Ines") << "the stored player is read";
        EXPECT_FALSE(game.splashBoard->visible) << "the box waits for the splash to end";
        EXPECT_EQ(box.firstLine->ResolvedText(), u"Progress cannot be saved");
        const std::string second = host::TextCodec::ToUtf8(box.secondLine->ResolvedText());
        EXPECT_NE(second.find(game.prefs.Folder()), std::string::npos) << second;
        EXPECT_EQ(second.find(game.prefs.Folder()), second.rfind(game.prefs.Folder()))
                << "the folder named once: " << second;
        EXPECT_NE(second.find(blocker.reason), std::string::npos) << second;
        EXPECT_EQ(game.prefs.Folder(), fs::path(folder).lexically_normal().string());

        // Answered, the main menu plays on.
        ASSERT_TRUE(until([&] { return ++more > 30; }, 60));
        ASSERT_TRUE(k.Click("dialogbox_1button/btn_yes"));
        ASSERT_TRUE(until([&] { return !box.visible; }, 200));
        ASSERT_TRUE(k.Click("main_menu/settings"));
        ASSERT_TRUE(until([&] { return game.optionsBoard->visible; }, 200));
        ASSERT_TRUE(k.Updates(50));
        // Options applied save again; the failure is not told a second time.
        ASSERT_TRUE(k.Click("options/apply"));
        ASSERT_TRUE(until([&] { return !game.optionsBoard->visible; }, 200));
        EXPECT_FALSE(game.prefs.ErrorText().empty()) << "the apply tried to save and failed";
        ASSERT_TRUE(k.Click("main_menu/career"));
        ASSERT_TRUE(until([&] { return game.careerBoard->visible; }, 300)) << "the game plays on";
        more = 0;
        ASSERT_TRUE(until([&] { return ++more > 50; }, 100));
        EXPECT_EQ(boxes.Count(), 1) << "told once, not at every save";
    });
    EXPECT_LE(waitedToTheSplash, 2000) << "the start reaches the splash within two seconds";
    EXPECT_EQ(win32::DiskLock::WaitedInVainMs() - waitedBefore, waitedToTheSplash)
            << "no later save makes the player wait";

    EXPECT_EQ(Listing(folder), listing);
    blocker.undo(folder);
    EXPECT_EQ(FileBytes(folder + "/pref.dat"), before)
            << "the player data on the disk is untouched";
}

INSTANTIATE_TEST_SUITE_P(
        Folders, UnsavedProgress,
        testing::Values(Blocker{"ReadOnlyFolder", ReadOnlyFolder, WritableFolder, "access denied"},
                        Blocker{"LockFileTaken", LockFileTaken, LockFileFreed,
                                "pref.dat.lock is a folder and cannot be replaced (access denied)"},
                        Blocker{"LockHeldByAStoppedCopy", LockHeldByAStoppedCopy, StoppedCopyEnds,
                                "held by another copy of the program"}),
        [](const testing::TestParamInfo<Blocker>& info) { return std::string(info.param.name); });

} // namespace
