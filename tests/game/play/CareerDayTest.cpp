// A career day on the play board: the café and day of a level, the goal and expert splashes (one
// per money change), the end of the day (no client and the queue finished; an event nothing
// handles never holds it), the upgrade offered only on the profile's current day and FinishDay's
// save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/TextVarStore.h"
#include "engine/widgets/QCDialog.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "platform/win32/DebugOutput.h"
#include "tests/game/play/CafeDayKit.h"

namespace {

using cafetest::CafeDayKit;
using cafetest::LevelDocument;

TEST(CafeOfLevel, DaysMapToCafesAndDaysWithin) {
    struct Case {
        int level;
        bool survival;
        int cafe;
        int day;
    };
    const Case cases[] = {
            {1, false, 1, 1},  {15, false, 1, 15}, {16, false, 2, 1}, {35, false, 2, 20},
            {36, false, 3, 1}, {59, false, 3, 24}, {60, false, 0, 0}, {75, false, 0, 0},
            {1, true, 1, 1},   {2, true, 2, 2},    {3, true, 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QCBoard_Game3::CafeOfLevel(c.level, c.survival), c.cafe) << c.level;
        EXPECT_EQ(QCBoard_Game3::DayInCafe(c.level), c.day) << c.level;
    }
}

class CareerDay : public ::testing::Test {
protected:
    // Day `level` with goal 100 and expert 200 and the given events; day 2 by default, since
    // day 1 runs the tutorial.
    void StartDay(int level = 2, const std::u16string& events = u"",
                  const std::u16string& attributes = u"", bool keepBriefing = false) {
        kit.WriteLevel(
                level, false,
                LevelDocument(u"<params normal=\"100\" expert=\"200\"/>" + events, attributes));
        kit.StartDay(level, false, keepBriefing);
    }
    QCBoard_Game3& board() { return kit.Board(); }

    CafeDayKit kit;
};

TEST_F(CareerDay, TheDayStartSetsTheTextsAndShowsTheHud) {
    StartDay(20);
    TextVarStore& vars = *kit.engine->textVariables;
    EXPECT_EQ(vars.Get("normal"), u"100");
    EXPECT_EQ(vars.Get("expert"), u"200");
    // "cafe" and "day" are set too, but the briefing opened next shows them as localised texts.
    EXPECT_TRUE(vars.Has("cafe"));
    EXPECT_TRUE(vars.Has("day"));
    EXPECT_TRUE(kit.Hud().visible);
    EXPECT_TRUE(kit.HudShows("left_part"));
    EXPECT_FALSE(kit.HudShows("left_survival_part"));
    EXPECT_TRUE(board().playing);
}

TEST_F(CareerDay, OnePaymentPastGoalAndExpertShowsOneSplashPerMoneyChange) {
    StartDay();
    board().AddMoney(99);
    EXPECT_EQ(kit.Played("goal"), 0);

    board().AddMoney(150); // 249: past both amounts
    EXPECT_TRUE(kit.HudShows("goal_splash"));
    EXPECT_TRUE(kit.HudShows("goal_splash/goal_stars"));
    EXPECT_FALSE(kit.HudShows("expert_splash"));
    EXPECT_EQ(kit.Played("goal"), 1);
    EXPECT_EQ(kit.Played("expert"), 0);
    // The money part turns from the goal to the expert amount.
    EXPECT_FALSE(kit.HudShows("right_part/goal_value"));
    EXPECT_TRUE(kit.HudShows("right_part/expert_value"));

    board().AddMoney(0); // the next change that still meets the expert money
    EXPECT_TRUE(kit.HudShows("expert_splash"));
    EXPECT_EQ(kit.Played("expert"), 1);

    board().AddMoney(500);
    EXPECT_EQ(kit.Played("goal"), 1);
    EXPECT_EQ(kit.Played("expert"), 1);
}

TEST_F(CareerDay, ALossBelowTheExpertMoneyDelaysItsSplash) {
    StartDay();
    board().AddMoney(250);
    board().AddMoney(-100); // 150: the expert money is no longer met
    EXPECT_EQ(kit.Played("expert"), 0);
    board().AddMoney(60);
    EXPECT_EQ(kit.Played("expert"), 1);
}

TEST_F(CareerDay, EventsNothingHandlesNeverHoldTheEndOfTheDay) {
    // No client can come (none is built), and the events are of a type the game has no use for:
    // each is taken off the queue, so the day ends 2 s after the last one.
    StartDay(2, u"<events_queue><time_point time=\"0.05\" type=\"music\" event=\"a\"/>"
                u"<time_point time=\"0.1\" type=\"\" event=\"b\"/></events_queue>");
    const int frames = kit.PlayUntilDayEnds(1000);
    EXPECT_FALSE(board().playing);
    EXPECT_LT(frames, 300);
    EXPECT_NE(win32::DebugOutputLog().find("level event of type \"music\" has no use; skipped"),
              std::string::npos);
}

// A client type without a parameter record can never come: its event is dropped, so the day ends.
TEST_F(CareerDay, AClientEventOfATypeWithoutParametersNeverHoldsTheDay) {
    StartDay(2, u"<events_queue><time_point time=\"0.05\" type=\"client\" event=\"c\"/>"
                u"</events_queue>");
    kit.Frames(400);
    EXPECT_TRUE(board().events.IsFinished());
    EXPECT_FALSE(board().playing);
}

// The screen opens also when the day's kind has nothing left: it then shows no tray.
TEST(CareerDayEnd, TheUpgradeIsOfferedOnlyOnTheCurrentDayWithTheGoalMet) {
    struct Case {
        const char* name;
        int profileDay;
        int money;
        const char16_t* upgrade;
        bool moneyBought;
        bool offered;
    };
    const Case cases[] = {
            {"current day, goal met", 3, 100, u" upgrade=\"func\"", false, true},
            {"visual upgrade", 3, 150, u" upgrade=\"vis\"", false, true},
            {"goal missed", 3, 99, u" upgrade=\"func\"", false, false},
            {"replay of an earlier day", 4, 300, u" upgrade=\"func\"", false, false},
            {"no upgrade", 3, 300, u"", false, false},
            {"unknown kind", 3, 300, u" upgrade=\"functional\"", false, false},
            {"every entry of the kind bought", 3, 300, u" upgrade=\"func\"", true, true},
            {"the other kind bought", 3, 300, u" upgrade=\"vis\"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CafeDayKit day;
        // One entry of each kind for every café.
        day.WriteConfig(u"<upgrade><functional name=\"money\" object=\"bonus\" min_level=\"1\" "
                        u"max_level=\"3\"/><visual name=\"oak\" object=\"bar_a\" "
                        u"min_level=\"1\" max_level=\"3\"/></upgrade>");
        day.prefs.GetProfile().careerDay = c.profileDay;
        day.prefs.GetProfile().upgrades.levels[UpgradeCatalogue::BONUS_MONEY] = c.moneyBought;
        day.WriteLevel(3, false,
                       LevelDocument(u"<params normal=\"100\" expert=\"200\"/>", c.upgrade));
        QCBoard_Game3& b = day.Board();
        day.StartDay(3);
        b.AddMoney(c.money);
        day.PlayUntilDayEnds(1000);
        EXPECT_FALSE(b.playing);
        ASSERT_NE(b.upgradeScreen, nullptr);
        EXPECT_EQ(b.upgradeScreen->visible, c.offered);
        // Without the offer the day is finished at once: the board is hidden.
        EXPECT_EQ(b.visible, c.offered);
        if (c.offered) {
            // Closing the upgrade screen finishes the day.
            b.upgradeScreen->Hide();
            EXPECT_FALSE(b.visible);
        }
    }
}

TEST_F(CareerDay, FinishDaySavesThePlayerData) {
    ASSERT_TRUE(kit.prefs.AddProfile(u"Ann"));
    kit.prefs.GetProfile().careerDay = 7;
    StartDay();
    board().FinishDay();
    EXPECT_FALSE(board().visible);
    QCPref reread;
    reread.SetFilePath(kit.prefs.FilePath());
    ASSERT_TRUE(reread.Load());
    ASSERT_TRUE(reread.profileLoaded);
    EXPECT_EQ(reread.GetProfile().careerDay, 7);
}

TEST_F(CareerDay, AFailedSaveIsLoggedNotSilent) {
    ASSERT_TRUE(kit.prefs.AddProfile(u"Ann"));
    StartDay();
    // A folder that cannot be made: its name is taken by a file.
    const std::string blocker = kit.prefs.FilePath() + ".blocker";
    std::ofstream(blocker) << "file";
    kit.prefs.SetFilePath(blocker + "/pref.dat");
    board().FinishDay();
    EXPECT_NE(win32::DebugOutputLog().find("the day's results could not be saved"),
              std::string::npos);
}

TEST_F(CareerDay, AClickWithoutABossInTheSceneIsIgnored) {
    kit.WriteScene(u"<object class=\"pickable\" name=\"table1\" rgn=\"0 0 10 0 10 10 0 10\"/>");
    kit.WriteLevel(2, false, LevelDocument(u"<objects><object name=\"table1\"/></objects>"));
    kit.StartDay(2);
    kit.ClickItemByName("table1");
    kit.Frames(1);
    EXPECT_NE(win32::DebugOutputLog().find("no boss in the scene"), std::string::npos);
    EXPECT_TRUE(board().playing);
}

} // namespace
