// A survival run on the play board: three lives and the HUD's life widgets, the end of the run
// when they are gone, the stage upgrades reached only in document order, a new run in another
// café offering only its own upgrades, and the score entered and saved at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/TextVarStore.h"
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
