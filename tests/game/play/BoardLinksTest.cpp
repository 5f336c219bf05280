// The board's screens and helpers working together: a chain bonus stage feeds the mini-game row,
// a new day empties it, a paid chain reaches the board's result, the chain breaks after the rush
// timeout of play frames, and a survival upgrade taken by the upgrade screen removes the HUD's
// upgrade button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/play/LevelBonusSettings.h"
#include "game/play/QCBoard_Game3.h"
#include "game/play/QCMiniGame.h"
#include "tests/game/play/CafeDayKit.h"

namespace {

using cafetest::CafeDayKit;
using cafetest::LevelDocument;

class BoardLinks : public ::testing::Test {
protected:
    void SetUp() override {
        BonusSettings = LevelBonusSettings{};
        kit.WriteConfig(u"<level bonus_cash=\"10\"/><bonus_config rush_timeout=\"1\">"
                        u"<bonus_stages action=\"2\" bonus=\"5\"/></bonus_config>");
        // Coins only on the first bonus stage; a client that never comes keeps the day open.
        kit.WriteLevel(2, false,
                       LevelDocument(u"<partparams bonus0101=\"1\" speed=\"100\"/>"
                                     u"<events_queue><time_point time=\"100\" type=\"client\"/>"
                                     u"</events_queue>"));
    }
    void TearDown() override { BonusSettings = LevelBonusSettings{}; }
    QCBoard_Game3& board() { return kit.Board(); }
    size_t RowSize() { return board().miniGame->Row().size(); }

    CafeDayKit kit;
};

TEST_F(BoardLinks, AChainStageFeedsTheMiniGameAndANewDayEmptiesIt) {
    kit.StartDay(2);
    ASSERT_NE(board().miniGame, nullptr);
    board().bonus.HandleEvent(BONUS_CHAIN_ACTION, nullptr);
    EXPECT_EQ(RowSize(), 0u);
    board().bonus.HandleEvent(BONUS_CHAIN_ACTION, nullptr); // stage 0 reached
    ASSERT_EQ(RowSize(), 1u);
    EXPECT_EQ(board().miniGame->Row()[0].type, CHAIN_COIN);

    kit.StartDay(2);
    EXPECT_EQ(RowSize(), 0u);
    EXPECT_EQ(board().bonus.ChainCount(), 0);
}

TEST_F(BoardLinks, PlayFramesBreakTheChainAfterTheRushTimeout) {
    kit.StartDay(2);
    board().bonus.HandleEvent(BONUS_CHAIN_ACTION, nullptr);
    kit.Frames(90);
    EXPECT_EQ(board().bonus.ChainCount(), 1);
    kit.Frames(20);
    EXPECT_EQ(board().bonus.ChainCount(), 0);
}

TEST_F(BoardLinks, APaidChainOfTheMiniGameReachesTheBoard) {
    kit.StartDay(2);
    ASSERT_TRUE(board().miniGame->payChain);
    board().miniGame->payChain(CHAIN_COIN, 2);
    EXPECT_EQ(board().money, 20);
}

TEST_F(BoardLinks, TakingTheLastWaitingSurvivalUpgradeRemovesItsButton) {
    kit.WriteLevel(1, true,
                   LevelDocument(u"<events_queue><stages><stage points=\"10\"/></stages>"
                                 u"</events_queue><stages><stage num=\"2\" upgrade=\"func\"/>"
                                 u"<stage num=\"3\" upgrade=\"vis\"/></stages>"));
    kit.StartDay(1, true);
    QCBoard_Game3& b = board();
    b.AddMoney(10);
    b.AddMoney(10);
    ASSERT_EQ(b.pendingUpgradeKinds, (std::vector<int32_t>{1, 2}));
    std::vector<UpgradeRecord*> offered;
    b.ListOfferedUpgrades(offered);
    EXPECT_TRUE(kit.HudShows("left_survival_part/upgrade_btn"));
    b.ListOfferedUpgrades(offered);
    EXPECT_TRUE(b.pendingUpgradeKinds.empty());
    EXPECT_FALSE(kit.HudShows("left_survival_part/upgrade_btn"));
}

} // namespace
