// The play board's configuration: the bonus settings of the game configuration (no defaults), the
// per-level goal money, skins, upgrade kinds and achievement parameters, and levels or
// configurations with missing or damaged elements, which change nothing and never crash.
#include <gtest/gtest.h>

#include <string>

#include "game/play/LevelBonusSettings.h"
#include "game/play/QCBoard_Game3.h"
#include "tests/game/play/CafeDayKit.h"

namespace {

using cafetest::CafeDayKit;
using cafetest::LevelDocument;

TEST(BoardConfig, BonusSettingsKeepWhatAMissingOrDamagedAttributeDoesNotSay) {
    BonusSettings = LevelBonusSettings{};
    CafeDayKit kit;
    kit.WriteConfig(u"<level bonus_cash=\"12\" bonus_cash_upgrade=\"20\" bonus_wstamina=\"1.5\" "
                    u"bonus_cstamina=\"2\" bonus_iceagetimeout=\"3\" client_pause=\"4\"/>");
    kit.Board().LoadGameConfig();
    EXPECT_EQ(BonusSettings.bonusCash, 12);
    EXPECT_EQ(BonusSettings.bonusWorkerStamina, 1.5f);

    // A later configuration: one value changed, one damaged, the rest missing.
    kit.WriteConfig(u"<level bonus_cash=\"7\" bonus_iceagetimeout=\"x\"/>");
    kit.Board().LoadGameConfig();
    EXPECT_EQ(BonusSettings.bonusCash, 7);
    EXPECT_EQ(BonusSettings.bonusCashUpgrade, 20);
    EXPECT_EQ(BonusSettings.bonusClientStamina, 2.0f);
    EXPECT_EQ(BonusSettings.clientPause, 4.0f);
    // A number of no digits reads as 0.
    EXPECT_EQ(BonusSettings.iceDuration, BonusSettings.speedDuration);

    // No "level" element, then no configuration file at all: nothing changes.
    kit.WriteConfig(u"<bonus_config/>");
    kit.Board().LoadGameConfig();
    std::remove("cfg/cfg.xml");
    kit.Board().LoadGameConfig();
    EXPECT_EQ(BonusSettings.bonusCash, 7);
    EXPECT_EQ(BonusSettings.clientPause, 4.0f);
    BonusSettings = LevelBonusSettings{};
}

TEST(BoardConfig, AchievementParametersTakeTheirDefaults) {
    struct Case {
        const char* name;
        const char16_t* element;
        AchievementParams expected;
    };
    const Case cases[] = {
            {"no element", u"", {5, 5, 5, 1, 50, 4, 100}},
            {"empty element", u"<achparams/>", {5, 5, 5, 1, 50, 4, 100}},
            {"without bonus_super",
             u"<achparams freeze=\"2\" clean=\"3\" candy=\"4\" "
             u"no_broke=\"0\" bonus_cash=\"9\" bonus_super_cash=\"8\"/>",
             {2, 3, 4, 0, 9, 4, 8}},
            {"every attribute",
             u"<achparams freeze=\"1\" clean=\"1\" candy=\"1\" no_broke=\"1\" "
             u"bonus_cash=\"1\" bonus_super=\"1\" bonus_super_cash=\"1\"/>",
             {1, 1, 1, 1, 1, 1, 1}},
    };
    CafeDayKit kit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous day's values never carry over.
        kit.WriteLevel(1, false, LevelDocument(c.element));
        kit.StartDay(1);
        const AchievementParams& p = kit.Board().achievementParams;
        EXPECT_EQ(p.freeze, c.expected.freeze);
        EXPECT_EQ(p.clean, c.expected.clean);
        EXPECT_EQ(p.candy, c.expected.candy);
        EXPECT_EQ(p.noBroke, c.expected.noBroke);
        EXPECT_EQ(p.bonusCash, c.expected.bonusCash);
        EXPECT_EQ(p.bonusSuper, c.expected.bonusSuper);
        EXPECT_EQ(p.bonusSuperCash, c.expected.bonusSuperCash);
    }
}

// Day 1 with goal 120, expert 240, a visual upgrade and the skins "gold" and "wood".
void StartWellFormedDay(CafeDayKit& kit) {
    kit.WriteScene(u"", u"<param upgrade_skin=\"gold\" default_skin=\"wood\"/>");
    kit.WriteLevel(1, false,
                   LevelDocument(u"<params normal=\"120\" expert=\"240\"/>", u" upgrade=\"vis\""));
    kit.StartDay(1);
}

TEST(BoardConfig, LevelValuesAndWhatAMissingOrDamagedElementLeaves) {
    {
        CafeDayKit kit;
        StartWellFormedDay(kit);
        QCBoard_Game3& b = kit.Board();
        EXPECT_EQ(b.goalMoney, 120);
        EXPECT_EQ(b.expertMoney, 240);
        EXPECT_EQ(b.upgradeSkin, "gold");
        EXPECT_EQ(b.defaultSkin, "wood");
        EXPECT_EQ(b.dayUpgradeKind, UPGRADE_VISUAL);
    }

    struct Case {
        const char* name;
        const char16_t* scene;
        const char16_t* level; // whole document, or null for no level file
        int goal;
        int expert;
        // False where the level or its scene cannot be read: no empty day is played.
        bool plays = true;
    };
    const Case cases[] = {
            {"no params", u"", u"<level doc=\"scene\\s.xml\"/>", 120, 240},
            {"params without values", u"<param/>", u"<level doc=\"scene\\s.xml\"><params/></level>",
             120, 240},
            {"only the expert", u"",
             u"<level doc=\"scene\\s.xml\"><params expert=\"300\"/></level>", 120, 300},
            {"numbers of no digits", u"",
             u"<level doc=\"scene\\s.xml\"><params normal=\"many\" expert=\"-\"/></level>", 0, 0},
            {"no scene document", nullptr, u"<level doc=\"scene\\none.xml\"/>", 120, 240, false},
            {"a level that does not parse", u"", u"<level doc=\"scene\\s.xml\"><params", 120, 240,
             false},
            {"no level file", u"", nullptr, 120, 240, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CafeDayKit day;
        StartWellFormedDay(day);
        if (c.scene != nullptr) day.WriteScene(u"", c.scene);
        if (c.level != nullptr) {
            day.WriteLevel(2, false, c.level);
        }
        day.StartDay(2);
        QCBoard_Game3& board = day.Board();
        EXPECT_EQ(board.goalMoney, c.goal);
        EXPECT_EQ(board.expertMoney, c.expert);
        // The skins and the day's upgrade kind are the new level's own (empty, none).
        EXPECT_EQ(board.dayUpgradeKind, UPGRADE_NONE);
        if (c.scene != nullptr) {
            EXPECT_TRUE(board.upgradeSkin.empty());
        }
        EXPECT_EQ(board.playing, c.plays);
        day.Frames(10);
    }
}

TEST(BoardConfig, SkinNamesLongerThan127CharactersAreCut) {
    CafeDayKit kit;
    const std::u16string longName(300, u'k');
    kit.WriteScene(u"", u"<param upgrade_skin=\"" + longName + u"\"/>");
    kit.WriteLevel(1, false, LevelDocument(u""));
    kit.StartDay(1);
    EXPECT_EQ(kit.Board().upgradeSkin, std::string(127, 'k'));
    EXPECT_TRUE(kit.Board().defaultSkin.empty());
}

} // namespace
