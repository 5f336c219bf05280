// A reason too long for the box's lines has the paths in it shortened in their middle, so the
// player still reads what is wrong at its end, the file's name and the folder it lies in; a reason
// that fits shows whole, and the log keeps every reason whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/widgets/QCText.h"
#include "game/app/QCEngine3.h"
#include "game/base/MessageBoxes.h"
#include "game/base/QCBoard_Confirm1.h"
#include "platform/host/TextCodec.h"
#include "platform/win32/DebugOutput.h"
#include "tests/support/TestEnv.h"
#include "tests/whole/WholeGameKit.h"

namespace {

namespace fs = std::filesystem;
using tovina::test::EnvOverride;
using wholetest::Places;
using wholetest::WholeGameKit;

// A path of exactly `length` characters below `base`, of folders named "folder-<n>-..." and
// ending in `name`.
std::string LongPath(const std::string& base, size_t length, const std::string& name) {
    std::string path = base;
    for (int n = 1; path.size() + 1 + name.size() < length; ++n) {
        // Room for the folder and the slash before it, leaving none or room for another one.
        size_t room = length - path.size() - 1 - name.size() - 1;
        size_t part = std::min<size_t>(room, 40);
        if (room - part == 1) --part;
        std::string folder = "folder-" + std::to_string(n) + "-of-a-synced-tree";
        folder.resize(part, 'x');
        path += "/" + folder;
    }
    return path + "/" + name;
}

// The last folder's name and the file's of a path, as "/<folder>/<file>".
std::string PathEnd(const std::string& path) {
    const fs::path p(path);
    return "/" + p.parent_path().filename().string() + "/" + p.filename().string();
}

struct Case {
    const char* name;
    // Lays out the folders below `top`, naming them in places; gives the reason in full, as the
    // log says it, and the path in it that is long.
    std::function<std::string(const std::string& top, Places& places, std::string& path)> make;
    std::u16string title;
    // What the reason says after its long path.
    const char* end;
    // The full reason does not fit the box.
    bool tooLong;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// pref.dat is the player's own link to a file in a synced folder that is not there (yet).
std::string DanglingLink(const Places& places, const std::string& target) {
    fs::create_directories(places.Saves());
    fs::create_symlink(target, places.Saves() + "/pref.dat");
    return places.Saves() + "/pref.dat is a link to " + target + ", which is not there";
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
            {"DanglingLinkToALongPath",
             [](const std::string& top, Places& places, std::string& path) {
                 path = LongPath(top + "/sync", 473, "pref.dat");
                 return DanglingLink(places, path);
             },
             u"Progress cannot be saved", ", which is not there.", true},
            {"LongFolderOthersMayWrite",
             [](const std::string& top, Places& places, std::string& path) {
                 path = LongPath(top, 700, "shared");
                 places.config = places.data = path;
                 fs::create_directories(path);
                 ::chmod(path.c_str(), 0777);
                 return path + " can be written by other users";
             },
             u"Progress and settings cannot be kept", " can be written by other users.", true},
            {"DanglingLinkToAShortPath",
             [](const std::string& top, Places& places, std::string& path) {
                 path = top + "/sync/pref.dat";
                 return DanglingLink(places, path);
             },
             u"Progress cannot be saved", ", which is not there.", false},
    };
    return cases;
}

class LongReason : public testing::TestWithParam<Case> {};

TEST_P(LongReason, ShowsItsEndAndTheFilesNameWithTheWholeReasonInTheLog) {
    const Case& c = GetParam();
    const std::string top = tovina::test::ScratchDir() + "/long-" + c.name;
    Places places = Places::Below(top);
    std::string path;
    const std::string reason = c.make(top, places, path);
    EnvOverride config("XDG_CONFIG_HOME", places.config.c_str());
    EnvOverride data("XDG_DATA_HOME", places.data.c_str());

    WholeGameKit kit{WholeGameKit::GamesOwnFolder{}};
    kit.Play([&](WholeGameKit& k) {
        QCBoard_Confirm1& box = *ConfirmBox1Instance;
        ASSERT_TRUE(k.UpdateUntil(
                [&] {
                    return k.Shows("dialogbox_1button/btn_yes") &&
                           box.firstLine->ResolvedText() == c.title &&
                           !box.secondLine->ResolvedText().empty();
                },
                3000))
                << "no box told: " << reason;
        const std::u16string shown = box.secondLine->ResolvedText();
        const std::string said = host::TextCodec::ToUtf8(shown);
        const std::string full = reason + ".";
        EXPECT_EQ(box.secondLine->Fits(host::TextCodec::FromUtf8(full)), !c.tooLong) << full;
        EXPECT_TRUE(box.secondLine->Fits(shown)) << "the box cuts off: " << said;
        if (!c.tooLong) {
            EXPECT_EQ(said, full) << "a reason that fits shows whole";
        } else {
            EXPECT_LT(said.size(), full.size()) << said;
            EXPECT_NE(said.find("..."), std::string::npos) << said;
            EXPECT_EQ(said.rfind(full.substr(0, full.find(path)), 0), 0u)
                    << "what comes before the long path shows whole: " << said;
        }
        const std::string end = c.end;
        ASSERT_GE(said.size(), end.size());
        EXPECT_EQ(said.substr(said.size() - end.size()), end) << "what is wrong shows: " << said;
        EXPECT_NE(said.find(PathEnd(path) + end), std::string::npos)
                << "the file's name and its folder show: " << said;
        ASSERT_TRUE(k.Updates(30));
        ASSERT_TRUE(k.Click("dialogbox_1button/btn_yes"));
        ASSERT_TRUE(k.UpdateUntil([&] { return !box.visible; }, 200));
    });
    EXPECT_NE(win32::DebugOutputLog().find(reason), std::string::npos)
            << "the log names the whole path: " << reason;
    std::error_code ignored;
    fs::remove_all(top, ignored);
}

INSTANTIATE_TEST_SUITE_P(Reasons, LongReason, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
