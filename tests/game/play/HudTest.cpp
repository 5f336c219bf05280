// The in-game HUD: the day clock's frames and its alarm, a single-frame clock, the survival stage
// clock hidden while an upgrade waits, ResetDisplays, lives, hint pages, the no-breakdown icon, the
// upgrade button of a first survival run as declared, and a UI document without the HUD's widgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/QCTexture.h"
#include "engine/widgets/QCText.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "tests/game/play/CafeDayKit.h"

namespace {

using cafetest::CafeDayKit;
using cafetest::LevelDocument;

// A career day with `count` events of a type nothing handles, one every 0.1 s: each frame that
// takes one moves the day's progress by 1 / count.
std::u16string DayOfEvents(int count, const std::u16string& extra = u"") {
    std::u16string events = u"<events_queue>";
    for (int i = 0; i < count; ++i) events += u"<time_point time=\"0.1\" type=\"tick\"/>";
    return LevelDocument(events + u"</events_queue>" + extra);
}

// The registry entry the clock's background shows, or null.
ImageEntry* ClockImage(QCCandyWidget* clock) {
    auto* text = dynamic_cast<QCText*>(clock);
    QCTexture* texture = text != nullptr ? text->GetTexture(0, 0) : nullptr;
    return texture != nullptr && !texture->frames.empty() ? texture->frames[0].Entry() : nullptr;
}

class Hud : public ::testing::Test {
protected:
    QBoard_Hud& hud() { return kit.Hud(); }
    CafeDayKit kit;
};

TEST_F(Hud, TheDayClockWalksItsFramesAndRingsTheAlarmOnceAtTheEnd) {
    kit.RegisterImages("hud_watch%02d", 24);
    kit.WriteLevel(2, false, DayOfEvents(23));
    ASSERT_EQ(hud().dayClockFrames.size(), 24u);
    kit.StartDay(2);
    QCCandyWidget* clock = kit.HudWidget("left_part/clock");
    ASSERT_NE(clock, nullptr);
    clock->SetVisible(true);

    std::vector<int> seen;
    bool alarmBeforeEnd = false;
    for (int i = 0; i < 23 * 10 + 5; ++i) {
        kit.Frames(1);
        if (seen.empty() || seen.back() != hud().lastClockFrame)
            seen.push_back(hud().lastClockFrame);
        alarmBeforeEnd |= kit.HudShows("left_part/alarm") && hud().lastClockFrame != 23;
    }
    // Every frame of the clock in turn, ending on frame 23 with its image.
    ASSERT_EQ(seen.size(), 24u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int>(i));
    EXPECT_EQ(ClockImage(clock), kit.engine->imageRegistry->Find("hud_watch23").Entry());
    EXPECT_FALSE(alarmBeforeEnd);
    EXPECT_TRUE(kit.HudShows("left_part/alarm"));
    EXPECT_TRUE(kit.HudShows("left_part/closed"));
    EXPECT_FALSE(hud().alarmPending);

    // Once: hidden again, the alarm stays hidden at the last frame.
    kit.HudWidget("left_part/alarm")->SetVisible(false);
    kit.Frames(5);
    EXPECT_FALSE(kit.HudShows("left_part/alarm"));
}

TEST_F(Hud, ASingleFrameClockRingsAtTheFirstUpdate) {
    kit.RegisterImages("hud_watch%02d", 1);
    kit.WriteLevel(2, false, DayOfEvents(5));
    kit.StartDay(2);
    kit.HudWidget("left_part/clock")->SetVisible(true);
    kit.Frames(1);
    EXPECT_EQ(hud().lastClockFrame, 0);
    EXPECT_TRUE(kit.HudShows("left_part/alarm"));
    EXPECT_TRUE(kit.HudShows("left_part/closed"));
}

TEST_F(Hud, WithoutFramesOrWithAHiddenClockNothingMoves) {
    kit.WriteLevel(2, false, DayOfEvents(2));
    kit.StartDay(2);
    kit.HudWidget("left_part/clock")->SetVisible(true);
    kit.Frames(50);
    EXPECT_EQ(hud().lastClockFrame, -1);
    EXPECT_FALSE(kit.HudShows("left_part/alarm"));
}

TEST_F(Hud, TheStageClockHidesWhileAnUpgradeWaits) {
    kit.RegisterImages("hud_upgrade_%02d", 5);
    kit.WriteLevel(1, true,
                   LevelDocument(u"<events_queue><stages><stage points=\"100\"/>"
                                 u"<stage points=\"200\"/></stages></events_queue>"
                                 u"<stages><stage num=\"2\" upgrade=\"func\"/></stages>"));
    kit.StartDay(1, true);
    QBoard_Hud& h = hud();
    // The clocks move only while the day clock's own flag is set.
    kit.HudWidget("left_part/clock")->SetVisible(true);
    QCBoard_Game3& b = kit.Board();
    b.AddMoney(50); // half way to the stage goal
    kit.Frames(1);
    EXPECT_EQ(h.lastClockFrame, 2);
    EXPECT_TRUE(kit.HudShows("left_survival_part/clock"));
    EXPECT_EQ(ClockImage(kit.HudWidget("left_survival_part/clock")),
              kit.engine->imageRegistry->Find("hud_upgrade_02").Entry());

    b.AddMoney(50); // stage 2: an upgrade waits
    kit.Frames(3);
    EXPECT_FALSE(kit.HudShows("left_survival_part/clock"));
    b.pendingUpgradeKinds.clear(); // the upgrade screen took it
    kit.Frames(1);
    EXPECT_TRUE(kit.HudShows("left_survival_part/clock"));
}

TEST_F(Hud, ResetDisplaysHidesEverythingOfTheDay) {
    kit.WriteLevel(1, true, LevelDocument(u""));
    kit.StartDay(1, true);
    hud().ShowGoalSplash();
    hud().ShowExpertSplash();
    hud().ShowUpgradeButton(true);
    hud().ShowHintPage(3, true);
    hud().SetLives(1);
    kit.Board().StopPlay();
    EXPECT_FALSE(hud().visible);
    EXPECT_EQ(hud().shownLife, 0);
    for (const char* name : {"survival_life/life_0",
                             "survival_life/life_1",
                             "survival_life/life_2",
                             "left_part",
                             "left_survival_part",
                             "goal_splash",
                             "goal_splash/goal_stars",
                             "expert_splash",
                             "expert_splash/expert_stars",
                             "right_part/goal_value",
                             "right_part/expert_value",
                             "right_part/goal_bkg",
                             "right_part/expert_bkg",
                             "right_part/goal_text",
                             "right_part/expert_text",
                             "right_part/money_goal_value",
                             "right_part/money_expert_value",
                             "right_part/money_goal_value_ghost",
                             "right_part/money_expert_value_ghost",
                             "survival_life",
                             "left_survival_part/upgrade_btn",
                             "left_survival_part/upgrade_back",
                             "right_part",
                             "tutorial3"}) {
        EXPECT_FALSE(kit.HudShows(name)) << name;
    }
}

TEST_F(Hud, LivesSwapOneWidgetForAnother) {
    struct Step {
        int count;
        int shown;
    };
    // 3 → 0, then counts out of range change nothing.
    const Step steps[] = {{3, 3}, {2, 2}, {2, 2}, {0, 0}, {-1, 0}, {4, 0}, {1, 1}};
    for (const Step& s : steps) {
        hud().SetLives(s.count);
        EXPECT_EQ(hud().shownLife, s.shown);
        for (int w = 1; w < 4; ++w) {
            EXPECT_EQ(hud().lifeWidgets[w]->visible, w == s.shown) << s.count << " " << w;
        }
    }
}

TEST_F(Hud, HintPagesWithoutAWidgetAreIgnored) {
    EXPECT_EQ(hud().hintPages.size(), 2u);
    hud().ShowHintPage(1, true);
    hud().ShowHintPage(2, true);
    EXPECT_TRUE(hud().IsHintPageShown(1));
    EXPECT_FALSE(hud().IsHintPageShown(2));
    hud().ShowHintPage(1, false);
    EXPECT_FALSE(hud().IsHintPageShown(1));
}

TEST_F(Hud, ANewHintPageTakesThePlaceOfTheOneShown) {
    hud().ShowHintPage(1, true);
    hud().ShowHintPage(3, true);
    EXPECT_FALSE(hud().IsHintPageShown(1)) << "two hint panels stacked";
    EXPECT_TRUE(hud().IsHintPageShown(3));
    // Hiding a page that is already gone changes nothing.
    hud().ShowHintPage(1, false);
    EXPECT_TRUE(hud().IsHintPageShown(3));
}

TEST(HudDays, TheNoBreakdownIconFollowsTheDaysParameter) {
    for (const char16_t* achparams : {u"<achparams no_broke=\"0\"/>", u"<achparams/>", u""}) {
        CafeDayKit day;
        day.WriteLevel(2, false, LevelDocument(achparams));
        day.StartDay(2);
        EXPECT_EQ(day.HudShows("achievments/ach_4"),
                  std::u16string(achparams).find(u"\"0\"") == std::u16string::npos);
        EXPECT_FALSE(day.HudShows("achievments/ach_1"));
    }
}

// The HUD is reset when play stops, not before: the first survival run of a new board shows the
// upgrade button and its back as the document declares them (the sample declares them hidden); a
// stage that brings an upgrade shows them, and the stop of play hides them for the next run.
TEST(HudDays, TheUpgradeButtonIsAsTheDocumentDeclaresUntilPlayStops) {
    for (const bool declaredShown : {false, true}) {
        SCOPED_TRACE(declaredShown ? "declared shown" : "declared hidden");
        CafeDayKit first;
        std::u16string ui = std::u16string(cafetest::kHudDialog) + cafetest::kMiniGameDialog;
        for (const std::u16string name : {u"name=\"upgrade_btn\"", u"name=\"upgrade_back\""}) {
            const size_t at = ui.find(name);
            ASSERT_NE(at, std::u16string::npos);
            ui.insert(at + name.size(),
                      declaredShown ? u" visible=\"true\"" : u" visible=\"false\"");
        }
        first.WriteUi(ui);
        first.WriteLevel(1, true,
                         LevelDocument(u"<events_queue><stages><stage points=\"100\"/>"
                                       u"<stage points=\"200\"/></stages></events_queue>"
                                       u"<stages><stage num=\"2\" upgrade=\"func\"/></stages>"));
        first.StartDay(1, true);
        EXPECT_TRUE(first.HudShows("left_survival_part"));
        EXPECT_EQ(first.HudShows("left_survival_part/upgrade_btn"), declaredShown);
        EXPECT_EQ(first.HudShows("left_survival_part/upgrade_back"), declaredShown);
        first.Board().AddMoney(100);
        EXPECT_TRUE(first.HudShows("left_survival_part/upgrade_btn"));
        EXPECT_TRUE(first.HudShows("left_survival_part/upgrade_back"));
        first.Board().StopPlay();
        first.StartDay(1, true);
        EXPECT_FALSE(first.HudShows("left_survival_part/upgrade_btn")) << "the next run";
        EXPECT_FALSE(first.HudShows("left_survival_part/upgrade_back"));
    }
}

TEST(HudDays, AUiDocumentWithoutTheHudsWidgetsPlaysADayWithoutThem) {
    CafeDayKit bare;
    bare.WriteUi(u"<element type=\"qcdialog\" name=\"hud\"><element type=\"qcdialog\" "
                 u"name=\"right_part\"/></element>");
    bare.RegisterImages("hud_watch%02d", 3);
    bare.WriteLevel(2, false, DayOfEvents(2, u"<params normal=\"1\" expert=\"2\"/>"));
    bare.StartDay(2);
    QCBoard_Game3& b = bare.Board();
    b.AddMoney(5);
    b.AddMoney(5);
    b.ApplyMiniGameResult(CHAIN_CLEAN, 2);
    b.ApplyMiniGameResult(CHAIN_ICE, 2);
    bare.Hud().SetLives(1);
    bare.Hud().ShowHintPage(1, true);
    bare.Frames(300);
    EXPECT_FALSE(b.playing);
    EXPECT_EQ(bare.Played("goal"), 1);
    EXPECT_EQ(bare.Played("expert"), 1);
}

} // namespace
