// The end of a day as the play board hands it to the menus: a career day goes to the career book's
// debriefing with the results saved, a survival run to the score tables when its score entered the
// table and to the survival choice otherwise.
#include <gtest/gtest.h>

#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_HiScores.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Survival.h"
#include "tests/game/screens/MenuTestKit.h"

namespace gametest {
namespace {

class MenuScreenChain : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        StartGame();
        EngineGameInstance = game.get();
        AddProfile(u"Ann", 2);
        AddPlayBoard();
    }
    void TearDown() override {
        EngineGameInstance = nullptr;
        MenuTest::TearDown();
    }
    // A level of the play board finished with this money.
    void Finish(int level, bool survivalRun, int money) {
        Game3Instance->loadedLevel = level;
        Game3Instance->survival = survivalRun;
        Game3Instance->money = money;
        Game3Instance->goalMoney = 100;
        Game3Instance->expertMoney = 200;
        Game3Instance->FinishDay();
        Tick(71);
    }
};

TEST_F(MenuScreenChain, ACareerDayEndsInTheDebriefingWithTheResultsSaved) {
    career->selectedDay = 2;
    Finish(2, false, 250);
    EXPECT_TRUE(career->visible);
    EXPECT_FALSE(Game3Instance->visible);
    std::vector<ProfileRecord> stored;
    MakePrefs()->ListProfiles(stored);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].careerDay, 3);
    EXPECT_EQ(stored[0].expertReached[2], 1);
    EXPECT_GE(stored[0].bestMoney[2], 250);
}

TEST_F(MenuScreenChain, ASurvivalRunEndsInTheScoreTablesOnlyWhenItsScoreEntered) {
    struct Case {
        int money;
        bool scores;
    };
    for (const Case& c : {Case{0, false}, Case{100000, true}}) {
        SCOPED_TRACE(c.money);
        Finish(1, true, c.money);
        EXPECT_EQ(scores->visible, c.scores);
        EXPECT_EQ(survival->visible, !c.scores);
        EXPECT_FALSE(menu->visible);
    }
}

} // namespace
} // namespace gametest
