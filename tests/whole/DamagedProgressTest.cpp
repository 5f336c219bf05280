// Damaged player data met at two starts in a row: each start keeps a copy of its damaged file
// under a name of its own and tells the player once, in the game's own box, naming the copy; the
// game plays on and the next start with a sound file tells nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/widgets/QCText.h"
#include "game/app/QCEngine3.h"
#include "game/base/MessageBoxes.h"
#include "game/base/QCBoard_Confirm1.h"
#include "game/player/QCPref.h"
#include "platform/host/TextCodec.h"
#include "tests/support/ChildProcess.h"
#include "tests/whole/WholeGameKit.h"

namespace {

namespace fs = std::filesystem;
using tovina::test::ReadFile;
using tovina::test::WriteFile;
using wholetest::WholeGameKit;

// Plays a start on folder's pref.dat until the menu has run a while; the number of times the
// damaged box showed, and the second line it showed.
int StartAndCountDamagedBoxes(const std::string& folder, std::string& secondLine) {
    int shown = 0;
    WholeGameKit kit(folder);
    kit.Play([&](WholeGameKit& k) {
        QCBoard_Confirm1& box = *ConfirmBox1Instance;
        bool wasShown = false;
        auto until = [&](const std::function<bool()>& done, int limit) {
            return k.UpdateUntil(
                    [&] {
                        const bool damagedBox =
                                box.visible &&
                                box.firstLine->ResolvedText() == u"Saved progress was damaged";
                        if (damagedBox && !wasShown) {
                            ++shown;
                            secondLine = host::TextCodec::ToUtf8(box.secondLine->ResolvedText());
                        }
                        wasShown = damagedBox;
                        return done();
                    },
                    limit);
        };
        int steps = 0;
        int settled = 0;
        // The box, or the menu a while without one.
        ASSERT_TRUE(until(
                [&] {
                    return k.Shows("dialogbox_1button/btn_yes") ||
                           (k.Shows("main_menu/career") && ++settled > 60);
                },
                3000));
        if (k.Shows("dialogbox_1button/btn_yes")) {
            ASSERT_TRUE(until([&] { return ++steps > 30; }, 60));
            ASSERT_TRUE(k.Click("dialogbox_1button/btn_yes"));
            ASSERT_TRUE(until([&] { return !box.visible; }, 200));
        }
        // The game plays on (the player, whose choice was reset with the options, is asked for
        // a name) and the box does not come back.
        steps = 0;
        ASSERT_TRUE(until([&] { return ++steps > 200; }, 300));
    });
    return shown;
}

TEST(DamagedProgress, EachDamagedFileIsKeptApartAndToldOnce) {
    std::string folder;
    {
        WholeGameKit kit;
        folder = kit.DataFolder();
        kit.Play([](WholeGameKit& k) { ASSERT_TRUE(k.CreateFirstProfile(u"Ines")); });
    }
    const std::string good = ReadFile(folder + "/pref.dat");
    ASSERT_GT(good.size(), 5240u);

    std::vector<std::string> damaged = {good, good.substr(0, 30)}; // a header cut short
    damaged[0][16] = 14;                                           // another version
    const std::vector<std::string> copies = {folder + "/pref.dat.damaged",
                                             folder + "/pref.dat.damaged.2"};
    for (size_t start = 0; start < damaged.size(); ++start) {
        SCOPED_TRACE(start);
        WriteFile(folder + "/pref.dat", damaged[start]);
        std::string secondLine;
        EXPECT_EQ(StartAndCountDamagedBoxes(folder, secondLine), 1);
        EXPECT_NE(secondLine.find(copies[start]), std::string::npos) << secondLine;
    }
    for (size_t start = 0; start < damaged.size(); ++start) {
        EXPECT_EQ(ReadFile(copies[start]), damaged[start]) << copies[start];
    }
    std::string secondLine;
    EXPECT_EQ(StartAndCountDamagedBoxes(folder, secondLine), 0) << "a sound file tells nothing";
    EXPECT_FALSE(fs::exists(folder + "/pref.dat.damaged.3"));
}

} // namespace
