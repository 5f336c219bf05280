// A survival run on the play board: three lives and the HUD's life widgets, the end of the run
// when they are gone, the stage upgrades reached only in document order, a new run in another
// café offering only its own upgrades, the first client drawn anew by every start and every load,
// and the score entered and saved at the end.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/base/TextVarStore.h"
#include "engine/board/LevelEvent.h"
#include "engine/widgets/QCDialog.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "tests/game/play/CafeDayKit.h"

namespace {

using cafetest::CafeDayKit;
using cafetest::LevelDocument;

// Stage goals 100, 200, 300, ... and the given "stages" entries of the level.
std::u16string SurvivalLevel(const std::u16string& stageEntries) {
    return LevelDocument(u"<events_queue><stages><stage points=\"100\"/><stage points=\"200\"/>"
                         u"<stage points=\"300\"/><stage points=\"400\"/><stage points=\"500\"/>"
                         u"<stage points=\"600\"/></stages></events_queue><stages>" +
                         stageEntries + u"</stages>");
}

class SurvivalRun : public ::testing::Test {
protected:
    void Start(int cafe, const std::u16string& stageEntries) {
        kit.WriteLevel(cafe, true, SurvivalLevel(stageEntries));
        kit.StartDay(cafe, true);
    }
    // Reaches the next stage.
    void NextStage() { board().AddMoney(board().events.GetStageGoal() - board().money); }
    QCBoard_Game3& board() { return kit.Board(); }

    CafeDayKit kit;
};

TEST_F(SurvivalRun, TheFourthUnsatisfiedClientEndsTheRunAndTheHudKeepsLifeZero) {
    Start(2, u"");
    EXPECT_EQ(board().lives, 3);
    EXPECT_TRUE(kit.HudShows("survival_life/life_3"));
    EXPECT_EQ(kit.engine->textVariables->Get("normal"), u"100");

    const char* shown[] = {"survival_life/life_2", "survival_life/life_1", "survival_life/life_0",
                           "survival_life/life_0"};
    for (int i = 0; i < 4; ++i) {
        board().LoseLife();
        for (int w = 0; w < 4; ++w) {
            const std::string widget = "survival_life/life_" + std::to_string(w);
            EXPECT_EQ(kit.HudShows(widget), widget == shown[i])
                    << "loss " << i + 1 << " " << widget;
        }
        EXPECT_EQ(board().IsLevelOver(), i == 3);
    }
    EXPECT_EQ(board().lives, -1);
    EXPECT_EQ(kit.Hud().shownLife, 0);
    // The end waits 2 s of game clock.
    kit.Frames(190);
    EXPECT_TRUE(board().playing);
    kit.Frames(20);
    EXPECT_FALSE(board().playing);
}

TEST_F(SurvivalRun, TheStageTextsNameTheNextStageAndNoExpertFigure) {
    // A fresh profile: no career day set the expert figure before.
    Start(1, u"");
    TextVarStore& vars = *kit.engine->textVariables;
    EXPECT_EQ(vars.Get("normal"), u"100");
    EXPECT_EQ(vars.Get("nextstage"), u"2");
    EXPECT_EQ(vars.Get("expert"), u"");
    NextStage();
    EXPECT_EQ(vars.Get("normal"), u"200");
    EXPECT_EQ(vars.Get("nextstage"), u"3");
}

TEST_F(SurvivalRun, ACareerDayLosesNoLife) {
    kit.WriteLevel(2, false, LevelDocument(u""));
    kit.StartDay(2);
    board().LoseLife();
    EXPECT_EQ(board().lives, 3);
}

TEST(SurvivalStages, StageUpgradesAreReachedOnlyInDocumentOrder) {
    struct Case {
        const char* name;
        const char16_t* entries;
        // The pending kinds after stage 2, 3, ..., 6 was reached.
        std::vector<std::vector<int32_t>> pending;
    };
    const Case cases[] = {
            {"stages 5 then 3: 3 is never reached",
             u"<stage num=\"5\" upgrade=\"func\"/><stage num=\"3\" upgrade=\"vis\"/>",
             {{}, {}, {}, {1}, {1}}},
            {"stages 2 and 4, others skipped",
             u"<stage num=\"2\" upgrade=\"vis\"/><stage num=\"3\"/>"
             u"<stage num=\"3\" upgrade=\"Func\"/><stage num=\"4\" upgrade=\"func\"/>",
             {{2}, {2}, {2, 1}, {2, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CafeDayKit run;
        run.WriteLevel(1, true, SurvivalLevel(c.entries));
        run.StartDay(1, true);
        QCBoard_Game3& b = run.Board();
        for (size_t i = 0; i < c.pending.size(); ++i) {
            b.AddMoney(b.events.GetStageGoal() - b.money);
            EXPECT_EQ(b.stageCounter, static_cast<int>(i) + 2);
            EXPECT_EQ(b.pendingUpgradeKinds, c.pending[i]) << "stage " << i + 2;
            EXPECT_EQ(run.HudShows("left_survival_part/upgrade_btn"), !c.pending[i].empty());
        }
        EXPECT_EQ(run.engine->textVariables->Get("day"), u"6");
        EXPECT_EQ(run.Played("goal"), 5);
    }
}

TEST_F(SurvivalRun, ASecondRunInAnotherCafeOffersOnlyItsOwnUpgrades) {
    kit.WriteLevel(1, true, SurvivalLevel(u"<stage num=\"2\" upgrade=\"func\"/>"));
    kit.WriteLevel(3, true, SurvivalLevel(u"<stage num=\"3\" upgrade=\"vis\"/>"));
    kit.StartDay(1, true);
    NextStage();
    board().LoseLife();
    ASSERT_EQ(board().pendingUpgradeKinds, std::vector<int32_t>{1});

    kit.StartDay(3, true);
    ASSERT_EQ(board().stageUpgrades.size(), 1u);
    EXPECT_EQ(board().stageUpgrades[0].stage, 3);
    EXPECT_EQ(board().stageUpgrades[0].kind, UPGRADE_VISUAL);
    EXPECT_TRUE(board().pendingUpgradeKinds.empty());
    EXPECT_EQ(board().lives, 3);
    EXPECT_TRUE(kit.HudShows("survival_life/life_3"));
    NextStage();
    EXPECT_TRUE(board().pendingUpgradeKinds.empty());
    NextStage();
    EXPECT_EQ(board().pendingUpgradeKinds, std::vector<int32_t>{2});
}

// A café whose first client is any of three, wishing first for any of three products.
std::u16string ThreeClientsOfThreeWishes() {
    std::u16string clients;
    for (const char16_t* who : {u"lady", u"gent", u"student"}) {
        clients += u"<time_point_template type=\"client\" event=\"" + std::u16string(who) +
                   u"\" prob=\"1\" time_min=\"2\" time_max=\"4\" order_template=\"t\"/>";
    }
    return LevelDocument(u"<events_queue><templates><order_template name=\"t\"><stand prob=\"1\">"
                         u"<order_list prob=\"1\"><order name=\"1000\" prob=\"1\"/>"
                         u"<order name=\"0100\" prob=\"1\"/><order name=\"0010\" prob=\"1\"/>"
                         u"</order_list></stand></order_template></templates>"
                         u"<stages><stage points=\"100\">" +
                         clients + u"</stage></stages></events_queue>");
}

// Who the level's first event brings and what they wish.
std::string FirstClient(const QCBoard_Game3& b) {
    if (b.events.Events().empty()) {
        return "(none)";
    }
    const LevelEvent& first = *b.events.Events().front();
    std::string text = first.event;
    for (const std::string& wish : first.orderNames) text += " " + wish;
    return text;
}

// The loading thread draws the first client from a generator of its own, seeded from the run's
// seed and the number of the load: starts of the program (new boards, other seeds) and loads in
// one run each draw anew.
TEST(SurvivalFirstClient, EveryStartAndEveryLoadDrawsItsOwn) {
    constexpr int Draws = 8;
    std::set<std::string> byStart;
    for (uint32_t seed = 1; seed <= Draws; ++seed) {
        CafeDayKit start;
        start.engine->randomSeed = seed * 7919u;
        start.WriteLevel(1, true, ThreeClientsOfThreeWishes());
        start.StartDay(1, true);
        byStart.insert(FirstClient(start.Board()));
    }
    std::set<std::string> byLoad;
    CafeDayKit run;
    run.engine->randomSeed = 7919u;
    run.WriteLevel(1, true, ThreeClientsOfThreeWishes());
    for (int load = 0; load < Draws; ++load) {
        run.StartDay(1, true);
        byLoad.insert(FirstClient(run.Board()));
    }
    // Nine first clients can come; eight draws of one generator started alike would give one.
    EXPECT_GE(byStart.size(), 3u) << "starts of the program";
    EXPECT_GE(byLoad.size(), 3u) << "loads in one run";
}

TEST(SurvivalEnd, TheEndEntersTheScoreAndOpensTheScreenOfItsPlace) {
    struct Case {
        int money;
        bool scoreTables;
    };
    // The default tables are empty of scores (no texts): any money above 0 takes a place.
    for (const Case& c : {Case{150, true}, Case{0, false}}) {
        SCOPED_TRACE(c.money);
        CafeDayKit run;
        ASSERT_TRUE(run.prefs.AddProfile(u"Bea"));
        run.WriteLevel(1, true, SurvivalLevel(u""));
        QCBoard_Game3& b = run.Board();
        auto* tables = new QCDialog(&b, b.engine);
        auto* choice = new QCDialog(&b, b.engine);
        b.AddChild(tables);
        b.AddChild(choice);
        b.scoreTablesScreen = tables;
        b.survivalChoiceScreen = choice;
        run.StartDay(1, true);
        b.AddMoney(c.money);
        for (int i = 0; i < 4; ++i) b.LoseLife();
        run.PlayUntilDayEnds(1000);
        EXPECT_FALSE(b.visible);
        EXPECT_EQ(tables->visible, c.scoreTables);
        EXPECT_EQ(choice->visible, !c.scoreTables);

        QCPref reread;
        reread.SetFilePath(run.prefs.FilePath());
        ASSERT_TRUE(reread.Load());
        const HiScoreTable& table = reread.GetScoreTable(true);
        bool entered = false;
        for (const auto& entry : table.entries) {
            entered |= entry.Name() == u"Bea" && entry.score == c.money;
        }
        EXPECT_EQ(entered, c.scoreTables);
    }
}

} // namespace
