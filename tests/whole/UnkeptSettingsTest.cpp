// Settings that cannot be kept (a link in the settings file's place that is not followed, a
// settings folder others may write, the settings' folder on a read-only file system or a full
// disk, the player's link to a settings file on such a disk) are told to the player once, at the
// start, in the game's own box and in one line of the log, naming what is refused and why (the
// folder where a write failed, and the link that leads there); where the progress cannot be kept
// either, the player meets one box when one reason stops both and the two boxes in turn when the
// reasons differ. The game plays on, a later save of the settings does not tell it again, and the
// link and the settings the player had stay as they are. A disk that is full or read-only is one
// the game meets in a fresh mount of its own (tests/support/FreshMount.h): such a start plays in a
// child of this test.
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

struct Layout {
    const char* name;
    // Lays out the folders below `top` and names them in places.
    std::function<void(const std::string& top, Places& places)> make;
    // The boxes the player meets, in order ("{key}", "{saves}" and "{top}" stand for the folders).
    std::vector<Told> told;
    // A folder below top that the game leaves empty: what a refused link leads to, the shared
    // folder refused (none: nullptr).
    const char* leftEmpty;
    // The settings the player had before the start, in the file that holds them ("{key}",
    // "{top}"), which the game leaves whole (none: nullptr).
    const char* settingsFile = nullptr;
    // A folder below top on a disk of its own, read-only or full.
    Disk disk = Disk::Own;
    const char* diskFolder = "";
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
            {"SettingsLinkToAFolder",
             [](const std::string& top, Places& places) {
                 LinkToAFolder(places.Key() + "/@values", top + "/sync");
             },
             {{u"Settings cannot be kept", "{key}/@values is a link to a folder, {top}/sync."}},
             "/sync"},
            {"OneFolderOthersMayWriteAboveBoth",
             [](const std::string& top, Places& places) {
                 places.config = places.data = top + "/shared";
                 fs::create_directories(places.config);
                 ::chmod(places.config.c_str(), 0777);
             },
             {{u"Progress and settings cannot be kept",
               "{top}/shared can be written by other users."}},
             "/shared"},
            {"BothLinksToFolders",
             [](const std::string& top, Places& places) {
                 LinkToAFolder(places.Saves() + "/pref.dat", top + "/sync");
                 LinkToAFolder(places.Key() + "/@values", top + "/sync");
             },
             {{u"Progress cannot be saved", "{saves}/pref.dat is a link to a folder, {top}/sync."},
              {u"Settings cannot be kept", "{key}/@values is a link to a folder, {top}/sync."}},
             "/sync"},
            {"SettingsFolderOnAReadOnlyDisk",
             [](const std::string&, Places&) {},
             {{u"Settings cannot be kept", "{key}: read-only file system."}},
             nullptr,
             "{key}/@values",
             Disk::ReadOnly,
             "/config"},
            {"NoSettingsYetOnAReadOnlyDisk",
             [](const std::string&, Places& places) {
                 fs::create_directories(places.config + "/tovina-registry");
             },
             {{u"Settings cannot be kept", "{top}/config/tovina-registry/HKEY_CURRENT_USER cannot "
                                           "be made (read-only file system)."}},
             nullptr,
             nullptr,
             Disk::ReadOnly,
             "/config"},
            {"SettingsFolderOnAFullDisk",
             [](const std::string&, Places&) {},
             {{u"Settings cannot be kept", "{key}: disk full."}},
             nullptr,
             "{key}/@values",
             Disk::Full,
             "/config"},
            {"SettingsLinkToAReadOnlyDisk",
             LinkTheSettings,
             {{u"Settings cannot be kept",
               "{top}/sync: read-only file system (@values is a link to {top}/sync/@values)."}},
             nullptr,
             "{top}/sync/@values",
             Disk::ReadOnly,
             "/sync"},
            {"SettingsLinkToAFullDisk",
             LinkTheSettings,
             {{u"Settings cannot be kept",
               "{top}/sync: disk full (@values is a link to {top}/sync/@values)."}},
             nullptr,
             "{top}/sync/@values",
             Disk::Full,
             "/sync"},
    };
    return layouts;
}

class UnkeptSettings : public testing::TestWithParam<Layout> {};

// Plays the start of `layout`, laid out at `top`, in a child of this test that sees the layout's
// disk read-only or full in a fresh mount of its own; the child's exit code, its output in said.
int PlayInAFreshMount(const Layout& layout, const std::string& top, const Places& places,
                      std::string& said) {
    tovina::test::FreshMount view;
    view.userMap = ::geteuid() == 0 ? "" : "--map-current-user";
    if (!tovina::test::FreshMount::Possible(view.userMap, said)) {
        return -1;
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
    } else {
        const std::string file = Replaced(layout.settingsFile, top, places);
        view.ShowFull(disk, {file.substr(disk.size() + 1)});
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    tovina::test::ChildProgram child;
    child.program = view.ShowThisProgram();
    child.args = {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
    child.addEnv = {"TOVINA_UNKEPT_TOP=" + top};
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
        }
        if (layout.disk != Disk::Own) {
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
    });

    // The log says it once, with the reason the box gave.
    const std::string& lastReason = layout.told.back().reason;
    const std::string logged = "warning: the settings cannot be kept (" +
                               Replaced(lastReason.substr(0, lastReason.size() - 1), top, places) +
                               "); the game runs with the settings it starts with\n";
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
        EXPECT_EQ(tovina::test::ReadFile(Replaced(layout.settingsFile, top, places)), HAD_SETTINGS);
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
