// A day or survival café whose level cannot be read (missing, damaged, or naming a scene that
// cannot be read) never becomes an empty day: the play board tells the player in the game's box,
// stays hidden and stopped, goes back to the survival choice in survival, and saves nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/widgets/QCDialog.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "tests/engine/base/XmlTestFiles.h"
#include "tests/game/play/CafeDayKit.h"

namespace {

using cafetest::CafeDayKit;
using cafetest::LevelDocument;

std::vector<std::string> toldKeys;

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int RecordTold(const std::string& key) {
    toldKeys.push_back(key);
    return 1;
}

TEST(UnreadableLevel, IsToldInTheBoxAndNeitherPlaysNorSaves) {
    struct Case {
        const char* name;
        bool survival;
        // The level document's bytes as written; empty: no document at all.
        std::string bytes;
    };
    const std::u16string goodBody = u"<params normal=\"100\" expert=\"200\"/>";
    const Case cases[] = {
            {"career day without its level", false, ""},
            {"career day with a damaged level", false,
             enginetest::Utf16Bytes(u"<level doc=\"scene\\s.xml\"><params normal=\"100\"")},
            {"career day with a level that is no level", false,
             enginetest::Utf16Bytes(u"<root><params normal=\"100\"/></root>")},
            {"career day whose scene cannot be read", false,
             enginetest::Utf16Bytes(u"<level doc=\"scene\\gone.xml\">" + goodBody + u"</level>")},
            {"career day of random bytes", false, std::string("\x01\xFF\x00garbage", 11)},
            {"survival cafe without its level", true, ""},
            {"survival cafe with a damaged level", true,
             enginetest::Utf16Bytes(u"<level doc=\"scene\\s.xml\"><stages>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toldKeys.clear();
        CafeDayKit day;
        day.prefs.GetProfile().careerDay = 5;
        // No document at all means none: another test of this process may have left one.
        const std::string level = enginetest::ScratchFile(c.survival ? "cfg/e2.xml" : "cfg/l5.xml");
        if (c.bytes.empty()) {
            std::filesystem::remove(level);
        } else {
            enginetest::WriteBytes(level, c.bytes);
        }
        QCBoard_Game3& b = day.Board();
        b.tellPlayer = RecordTold;
        const std::string prefsBefore = FileBytes(day.prefs.FilePath());
        QCDialog choice(nullptr, day.engine.get());
        choice.SetVisible(false);
        b.survivalChoiceScreen = &choice;

        day.StartDay(c.survival ? 2 : 5, c.survival, true);

        EXPECT_EQ(toldKeys, std::vector<std::string>{"levelfail"});
        EXPECT_FALSE(b.IsLoading());
        EXPECT_FALSE(b.visible) << "no empty cafe is shown";
        EXPECT_FALSE(b.playing);
        EXPECT_FALSE(b.CanPlay());
        EXPECT_EQ(b.loadedLevel, 0);
        ASSERT_NE(b.briefing, nullptr);
        EXPECT_FALSE(b.briefing->visible) << "no briefing of a day that cannot start";
        EXPECT_EQ(choice.visible, c.survival) << "survival goes back to the cafe choice";
        // Frames later the day has neither ended nor been saved.
        day.Frames(300);
        EXPECT_FALSE(b.playing);
        EXPECT_FALSE(b.visible);
        EXPECT_EQ(day.prefs.GetProfile().careerDay, 5);
        EXPECT_EQ(day.prefs.GetProfile().bestMoney[5], 0);
        EXPECT_EQ(FileBytes(day.prefs.FilePath()), prefsBefore) << "nothing is saved";
        b.survivalChoiceScreen = nullptr;
    }
}

TEST(UnreadableLevel, AReadableLevelAfterwardsPlaysAsUsual) {
    toldKeys.clear();
    CafeDayKit day;
    QCBoard_Game3& b = day.Board();
    b.tellPlayer = RecordTold;
    day.StartDay(6);
    EXPECT_FALSE(b.playing);
    day.WriteLevel(6, false, LevelDocument(u"<params normal=\"100\" expert=\"200\"/>"));
    day.StartDay(6);
    EXPECT_EQ(toldKeys.size(), 1u);
    EXPECT_TRUE(b.visible);
    EXPECT_TRUE(b.playing);
    EXPECT_EQ(b.loadedLevel, 6);
}

} // namespace
