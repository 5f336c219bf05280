// Settings that cannot be kept (a link in the settings file's place that is not followed, a
// settings file the player may not read, a settings folder others may write or a file where one
// belongs, the settings' folder on a read-only file system or a full disk, the player's link to a
// settings file on such a disk) are told to the player once, at the start, in the game's own box
// and in one line of the log, naming what is refused and why (the folder where a write failed,
// and the link that leads there); where the progress cannot be kept either, the player meets one
// box when one reason stops both and the two boxes in turn when the reasons differ. The game plays
// on with the settings it could read (the defaults where it could read none), a later save of the
// settings does not tell it again, and the link and the settings the player had stay as they are,
// never written over unread. A refusal first met as the game closes is told in the log only,
// saying the game closes without saving the settings. A disk that is full or read-only is one the
// game meets in a fresh mount of its own (tests/support/FreshMount.h), and so is a file of mode 000
// where the test is root (who reads any mode), played by a player who is not: such a start plays
// in a child of this test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/widgets/QCText.h"
#include "game/app/QCEngine3.h"
#include "game/base/MessageBoxes.h"
#include "game/base/QCBoard_Confirm1.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_Options.h"
#include "game/screens/QCBoard_Splash.h"
#include "platform/host/TextCodec.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreshMount.h"
#include "tests/support/TestEnv.h"
#include "tests/whole/WholeGameKit.h"

namespace {

namespace fs = std::filesystem;
using tovina::test::EnvOverride;
using wholetest::AppearanceCounter;
using wholetest::Places;
using wholetest::WholeGameKit;

// A box as the player reads it: its first line and its second.
struct Told {
    std::u16string title;
    std::string reason;
};

// The disk a folder of the layout lies on.
enum class Disk { Own, ReadOnly, Full };

// What the log's line says the game does, after the reason.
const char* const RUNS_ON = "the game runs with the settings it starts with";
const char* const WITH_THE_DEFAULTS = "the game runs with the default settings";
const char* const CLOSES = "the game closes without saving them";

struct Layout {
    const char* name;
    // Lays out the folders below `top` and names them in places.
    std::function<void(const std::string& top, Places& places)> make;
    // The boxes the player meets, in order ("{key}", "{saves}" and "{top}" stand for the folders).
    std::vector<Told> told;
    // A folder below top that the game leaves empty: what a refused link leads to, the shared
    // folder refused (none: nullptr).
    const char* leftEmpty = nullptr;
    // The settings the player had before the start, in the file that holds them ("{key}",
    // "{top}"), or a file of the player's in the settings' way, which the game leaves whole
    // (none: nullptr).
    const char* settingsFile = nullptr;
    // A folder below top on a disk of its own, read-only or full.
    Disk disk = Disk::Own;
    const char* diskFolder = "";
    // The settings file is mode 000: only a player who is not root cannot read it, so where the
    // test is root such a player plays the start.
    bool unreadable = false;
    // The game starts with the player's settings (the music at 40), else with its defaults.
    bool startsWithTheSettings = false;
    const char* ending = RUNS_ON;
    // Done as the script ends, before the game closes: the game's save of the settings at its
    // close then meets a refusal first, which the log alone tells with this reason.
    std::function<void(const std::string& top, const Places& places)> atTheClose = nullptr;
    const char* closeReason = nullptr;
};
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

// A link the player made at `path` to a folder of the player's.
void LinkToAFolder(const std::string& path, const std::string& folder) {
    fs::create_directories(fs::path(path).parent_path());
    fs::create_directories(folder);
    fs::create_directory_symlink(folder, path);
}

std::string Replaced(std::string text, const std::string& top, const Places& places) {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{key}", places.Key()},
                                      {"{saves}", places.Saves()},
                                      {"{top}", top}}) {
        for (size_t at; (at = text.find(mark)) != std::string::npos;) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

// The settings a player had: the music at 40 (the values file's own lines, as the game writes
// them).
const char* const HAD_SETTINGS =
        "# registry key values: name, type, bytes in hex\nMusicVolume\t4\t28000000\n";

// The player's own link at the settings file to the file in {top}/sync that holds the settings.
void LinkTheSettings(const std::string& top, const Places& places) {
    fs::create_directories(places.Key());
    fs::create_directories(top + "/sync");
    fs::create_symlink(top + "/sync/@values", places.Key() + "/@values");
}

// A long home as players have: the box names folders below it, so its reason must still fit.
constexpr const char* LONG_HOME = "/home/alexandra.longname-example";

const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> layouts = {
            {.name = "SettingsLinkToAFolder",
             .make =
                     [](const std::string& top, Places& places) {
                         LinkToAFolder(places.Key() + "/@values", top + "/sync");
                     },
             .told = {{u"Settings cannot be kept",
                       "{key}/@values is a link to a folder, {top}/sync."}},
             .leftEmpty = "/sync",
             .ending = WITH_THE_DEFAULTS},
            {.name = "UnreadableSettingsFile",
             .make = [](const std::string&, Places&) {},
             .told = {{u"Settings cannot be kept",
                       "{key}/@values cannot be read (access denied)."}},
             .settingsFile = "{key}/@values",
             .unreadable = true,
             .ending = WITH_THE_DEFAULTS},
            {.name = "OneFolderOthersMayWriteAboveBoth",
             .make =
                     [](const std::string& top, Places& places) {
                         places.config = places.data = top + "/shared";
                         fs::create_directories(places.config);
                         ::chmod(places.config.c_str(), 0777);
                     },
             .told = {{u"Progress and settings cannot be kept",
                       "{top}/shared can be written by other users."}},
             .leftEmpty = "/shared"},
            {.name = "AFileWhereTheSettingsFolderBelongs",
             .make =
                     [](const std::string&, Places& places) {
                         fs::create_directories(places.config + "/tovina-registry");
                     },
             .told = {{u"Settings cannot be kept",
                       "{top}/config/tovina-registry/HKEY_CURRENT_USER is not a folder."}},
             .settingsFile = "{top}/config/tovina-registry/HKEY_CURRENT_USER"},
            {.name = "BothLinksToFolders",
             .make =
                     [](const std::string& top, Places& places) {
                         LinkToAFolder(places.Saves() + "/pref.dat", top + "/sync");
                         LinkToAFolder(places.Key() + "/@values", top + "/sync");
                     },
             .told = {{u"Progress cannot be saved",
                       "{saves}/pref.dat is a link to a folder, {top}/sync."},
                      {u"Settings cannot be kept",
                       "{key}/@values is a link to a folder, {top}/sync."}},
             .leftEmpty = "/sync",
             .ending = WITH_THE_DEFAULTS},
            {.name = "SettingsFolderOnAReadOnlyDisk",
             .make = [](const std::string&, Places&) {},
             .told = {{u"Settings cannot be kept", "{key}: read-only file system."}},
             .settingsFile = "{key}/@values",
             .disk = Disk::ReadOnly,
             .diskFolder = "/config",
             .startsWithTheSettings = true},
            {.name = "NoSettingsYetOnAReadOnlyDisk",
             .make =
                     [](const std::string&, Places& places) {
                         fs::create_directories(places.config + "/tovina-registry");
                     },
             .told = {{u"Settings cannot be kept",
                       "{top}/config/tovina-registry/HKEY_CURRENT_USER cannot be made (read-only "
                       "file system)."}},
             .disk = Disk::ReadOnly,
             .diskFolder = "/config"},
            {.name = "NoSettingsFolderOnAReadOnlyDisk",
             .make = [](const std::string&,
                        Places& places) { fs::create_directories(places.config); },
             .told = {{u"Settings cannot be kept",
                       "{top}/config/tovina-registry cannot be made (read-only file system)."}},
             .disk = Disk::ReadOnly,
             .diskFolder = "/config"},
            {.name = "SettingsFolderOnAFullDisk",
             .make = [](const std::string&, Places&) {},
             .told = {{u"Settings cannot be kept", "{key}: disk full."}},
             .settingsFile = "{key}/@values",
             .disk = Disk::Full,
             .diskFolder = "/config",
             .startsWithTheSettings = true},
            {.name = "SettingsLinkToAReadOnlyDisk",
             .make = LinkTheSettings,
             .told = {{u"Settings cannot be kept",
                       "{top}/sync: read-only file system (@values is a link to "
                       "{top}/sync/@values)."}},
             .settingsFile = "{top}/sync/@values",
             .disk = Disk::ReadOnly,
             .diskFolder = "/sync",
             .startsWithTheSettings = true},
            {.name = "SettingsLinkToAFullDisk",
             .make = LinkTheSettings,
             .told = {{u"Settings cannot be kept",
                       "{top}/sync: disk full (@values is a link to {top}/sync/@values)."}},
             .settingsFile = "{top}/sync/@values",
             .disk = Disk::Full,
             .diskFolder = "/sync",
             .startsWithTheSettings = true},
            // The settings kept all along until, as the game closes, a link to a folder stands in
            // the settings file's place.
            {.name = "SettingsLinkMetFirstAtTheClose",
             .make = [](const std::string&, Places&) {},
             .told = {},
             .leftEmpty = "/sync",
             .ending = CLOSES,
             .atTheClose =
                     [](const std::string& top, const Places& places) {
                         fs::remove(places.Key() + "/@values");
                         LinkToAFolder(places.Key() + "/@values", top + "/sync");
                     },
             .closeReason = "{key}/@values is a link to a folder, {top}/sync"},
    };
    return layouts;
}

class UnkeptSettings : public testing::TestWithParam<Layout> {};

// The player who plays a start where the test is root and the start needs a player who is not.
constexpr uid_t kPlayer = 4242;

// The command that runs a program as that player (through env, which finds setpriv on the PATH).
std::vector<std::string> AsThePlayer(const std::string& program) {
    return {"setpriv", "--reuid=" + std::to_string(kPlayer), "--regid=" + std::to_string(kPlayer),
            "--clear-groups", program};
}

// Plays the start of `layout`, laid out at `top`, in a child of this test that sees the layout's
// disk read-only or full in a fresh mount of its own, and that runs as a player who is not root
// where the layout's settings file is one only such a player cannot read; the child's exit code,
// its output in said (-1 when the machine cannot play it so, with why in said).
int PlayInAFreshMount(const Layout& layout, const std::string& top, const Places& places,
                      std::string& said) {
    tovina::test::FreshMount view;
    view.userMap = ::geteuid() == 0 ? "" : "--map-current-user";
    if (!tovina::test::FreshMount::Possible(view.userMap, said)) {
        return -1;
    }
    const bool asThePlayer = layout.unreadable && ::geteuid() == 0;
    if (asThePlayer) {
        tovina::test::ChildProgram probe;
        probe.program = "/usr/bin/env";
        probe.args = AsThePlayer("true");
        probe.outputPath = top + ".probe";
        if (tovina::test::WaitForChild(tovina::test::StartChild(probe), 60) != 0) {
            said = "setpriv cannot run a program as another user here: " +
                   tovina::test::ReadFile(probe.outputPath);
            return -1;
        }
        // The layout is the player's, and so is the child's temporary folder.
        fs::create_directories(top + "/tmp");
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            ::lchown(entry.path().c_str(), kPlayer, kPlayer);
        }
        ::lchown(top.c_str(), kPlayer, kPlayer);
    }
    view.Show(top);
    // The child's temporary folder, where its scratch folder goes (TMPDIR).
    view.Show(tovina::test::ScratchDir() + "/tmp");
    // The game's own files.
    view.Show(tovina::test::SourcePath("."));
    view.Show(tovina::test::BuildPath("."));
    const std::string disk = top + layout.diskFolder;
    if (layout.disk == Disk::ReadOnly) {
        view.ShowReadOnly(disk);
    } else if (layout.disk == Disk::Full) {
        const std::string file = Replaced(layout.settingsFile, top, places);
        view.ShowFull(disk, {file.substr(disk.size() + 1)});
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
            std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    tovina::test::ChildProgram child;
    child.program = view.ShowThisProgram();
    child.args = {filter};
    child.addEnv = {"TOVINA_UNKEPT_TOP=" + top};
    if (asThePlayer) {
        child.args = AsThePlayer(child.program);
        child.args.push_back(filter);
        child.program = "/usr/bin/env";
        child.addEnv.push_back("TMPDIR=" + top + "/tmp");
    }
    child.outputPath = top + ".out";
    const int code = tovina::test::WaitForChild(view.Start(child), 600);
    said = tovina::test::ReadFile(child.outputPath);
    return code;
}

TEST_P(UnkeptSettings, AreToldOnceAtTheStartAndTheGamePlaysOn) {
    const Layout& layout = GetParam();
    // A child of this test that plays in a fresh mount finds the layout laid out.
    const char* laidOut = std::getenv("TOVINA_UNKEPT_TOP");
    const std::string top = laidOut != nullptr
                                    ? std::string(laidOut)
                                    : tovina::test::ScratchDir() + "/unkept-" + layout.name;
    Places places{top + "/config", top + "/data"};
    if (laidOut == nullptr) {
        fs::remove_all(top);
        fs::create_directories(top);
        layout.make(top, places);
        if (layout.settingsFile != nullptr) {
            const std::string file = Replaced(layout.settingsFile, top, places);
            fs::create_directories(fs::path(file).parent_path());
            tovina::test::WriteFile(file, HAD_SETTINGS);
            if (layout.unreadable) {
                ASSERT_EQ(::chmod(file.c_str(), 0), 0);
                if (::geteuid() != 0 && ::access(file.c_str(), R_OK) == 0) {
                    GTEST_SKIP() << "this user reads a file of mode 000 too";
                }
            }
        }
        if (layout.disk != Disk::Own || (layout.unreadable && ::geteuid() == 0)) {
            std::string said;
            const int code = PlayInAFreshMount(layout, top, places, said);
            if (code == -1) {
                GTEST_SKIP() << said;
            }
            EXPECT_EQ(code, 0) << said;
            EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos)
                    << "the child played the start: " << said;
            std::error_code ignored;
            fs::remove_all(top, ignored);
            fs::remove(top + ".out", ignored);
            fs::remove(top + ".probe", ignored);
            return;
        }
    }
    std::vector<std::string> links;
    for (const std::string& path : {places.Key() + "/@values", places.Saves() + "/pref.dat"}) {
        if (fs::is_symlink(path)) links.push_back(path);
    }
    EnvOverride config("XDG_CONFIG_HOME", places.config.c_str());
    EnvOverride data("XDG_DATA_HOME", places.data.c_str());

    win32::ClearDebugOutputLog();
    std::vector<Told> met;
    WholeGameKit kit{WholeGameKit::GamesOwnFolder{}};
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        QCBoard_Confirm1& box = *ConfirmBox1Instance;
        // Counts the box's appearances while updates run until `done`.
        AppearanceCounter boxes(k, box);
        auto until = [&](const std::function<bool()>& done, int limit) {
            return boxes.UpdateUntil(done, limit);
        };
        auto wait = [&](int count) {
            int ran = 0;
            return until([&] { return ++ran > count; }, count + 1);
        };
        for (const Told& expected : layout.told) {
            const std::string reason = Replaced(expected.reason, top, places);
            // The box's texts are filled as it comes in.
            const bool came = until(
                    [&] {
                        return k.Shows("dialogbox_1button/btn_yes") &&
                               box.firstLine->ResolvedText() == expected.title &&
                               host::TextCodec::ToUtf8(box.secondLine->ResolvedText()) == reason;
                    },
                    3000);
            met.push_back({box.firstLine->ResolvedText(),
                           host::TextCodec::ToUtf8(box.secondLine->ResolvedText())});
            ASSERT_TRUE(came) << "no box told: " << reason
                              << "\nthe box says: " << host::TextCodec::ToUtf8(met.back().title)
                              << " / " << met.back().reason;
            EXPECT_FALSE(game.splashBoard->visible) << "the box waits for the splash to end";
            // The whole reason shows in the box for a player whose home is long too: the
            // same reason with the folders below that home fits the box's second line.
            const std::string longReason = Replaced(expected.reason, LONG_HOME,
                                                    {std::string(LONG_HOME) + "/.config",
                                                     std::string(LONG_HOME) + "/.local/share"});
            EXPECT_TRUE(box.secondLine->Fits(host::TextCodec::FromUtf8(longReason)))
                    << "the end of the reason is cut off: " << longReason;
            // Answered once it has come in, the next box or the menu comes.
            ASSERT_TRUE(wait(30));
            ASSERT_TRUE(k.Click("dialogbox_1button/btn_yes"));
            ASSERT_TRUE(until([&] { return !box.visible; }, 200));
        }
        // The first player's name typed into the dialog the menu gives, as a player plays on.
        ASSERT_TRUE(until([&] { return k.Shows("main_menu/settings") && !box.visible; }, 2000));
        // The settings the game could read are the ones it plays with, else its defaults.
        EXPECT_DOUBLE_EQ(game.GetMusicLevel(), layout.startsWithTheSettings ? 0.40 : 0.85);
        k.Type(u"Ines");
        k.Press(win32::VK_RETURN);
        ASSERT_TRUE(until([&] { return !k.Shows("main_menu/create_profile"); }, 200));
        // The options applied save the player data again, and a save of the settings (as the
        // program's at its end) meets the refusal again: neither is told again.
        ASSERT_TRUE(k.Click("main_menu/settings"));
        ASSERT_TRUE(until([&] { return game.optionsBoard->visible; }, 200));
        ASSERT_TRUE(wait(50));
        ASSERT_TRUE(k.Click("options/apply"));
        ASSERT_TRUE(until([&] { return !game.optionsBoard->visible; }, 200));
        game.RegistryWriteInteger("MusicVolume", 40);
        ASSERT_TRUE(k.Click("main_menu/career"));
        ASSERT_TRUE(until([&] { return game.careerBoard->visible; }, 300)) << "the game plays on";
        ASSERT_TRUE(wait(100));
        EXPECT_EQ(boxes.Count(), static_cast<int>(layout.told.size()))
                << "each told once; the box last said: "
                << host::TextCodec::ToUtf8(box.secondLine->ResolvedText());
        if (layout.atTheClose) {
            layout.atTheClose(top, places);
        }
    });

    // The log says it once, with the reason the box gave (the one met at the close).
    std::string reason = layout.closeReason != nullptr ? layout.closeReason : "";
    if (!layout.told.empty()) {
        reason = layout.told.back().reason;
        reason.pop_back();
    }
    const std::string logged = "warning: the settings cannot be kept (" +
                               Replaced(reason, top, places) + "); " + layout.ending + "\n";
    const std::string log = win32::DebugOutputLog();
    int lines = 0;
    for (size_t at = log.find("the settings cannot be kept"); at != std::string::npos;
         at = log.find("the settings cannot be kept", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1) << log;
    EXPECT_NE(log.find(logged), std::string::npos) << log;

    // What was refused stays as it was: a link stays a link, what it leads to stays empty, and
    // the settings the player had are whole.
    for (const std::string& link : links) {
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    }
    if (layout.leftEmpty != nullptr) {
        EXPECT_TRUE(fs::is_empty(top + layout.leftEmpty)) << top + layout.leftEmpty;
    }
    if (layout.settingsFile != nullptr) {
        const std::string file = Replaced(layout.settingsFile, top, places);
        if (layout.unreadable) {
            struct stat info {};
            EXPECT_EQ(::lstat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0u) << "the file the player cannot read stays so";
            ::chmod(file.c_str(), 0600);
        }
        EXPECT_EQ(tovina::test::ReadFile(file), HAD_SETTINGS);
    }
    if (laidOut != nullptr) {
        return;
    }
    std::error_code ignored;
    fs::permissions(top, fs::perms::owner_all, ignored);
    fs::remove_all(top, ignored);
}

INSTANTIATE_TEST_SUITE_P(Starts, UnkeptSettings, testing::ValuesIn(Layouts()),
                         [](const testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
