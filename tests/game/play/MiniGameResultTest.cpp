// What a paid mini-game chain does on the play board: coin money (with and without the money
// upgrade), the timed ice and speed bonuses of equal length, the bonus displays and sounds, and
// the achievement steps of the HUD.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/widgets/QCCandyWidget.h"
#include "game/play/LevelBonusSettings.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "tests/game/play/CafeDayKit.h"

namespace {

using cafetest::CafeDayKit;
using cafetest::LevelDocument;

// Each test gets a new kit with the bonus configuration already written. The test then calls this
// class's StartDay, which writes the level and starts it, and pays chains straight into the board
// without playing the mini-game.
class MiniGameResult : public ::testing::Test {
protected:
    void SetUp() override {
        // BonusSettings is a global that outlives the kit, so it is put back to its defaults
        // before the configuration is written and again in TearDown. Without that, values from one
        // test could show up in the next.
        BonusSettings = LevelBonusSettings{};
        kit.WriteConfig(u"<level bonus_cash=\"10\" bonus_cash_upgrade=\"25\" "
                        u"bonus_wstamina=\"3\" bonus_cstamina=\"4\" bonus_iceagetimeout=\"2.5\" "
                        u"client_pause=\"7\"/>");
    }
    void TearDown() override { BonusSettings = LevelBonusSettings{}; }
    // The achievement targets decide which step a chain reaches, so a test that needs others
    // passes its own. The goal and expert money are set far above anything paid here, which keeps
    // the splash sounds out of kit.sounds.
    void StartDay(const std::u16string& achparams = u"<achparams clean=\"5\" freeze=\"3\"/>") {
        // A client that never comes keeps the day open.
        kit.WriteLevel(2, false,
                       LevelDocument(u"<params normal=\"1000\" expert=\"2000\"/>"
                                     u"<events_queue><time_point time=\"100\" type=\"client\"/>"
                                     u"</events_queue>" +
                                     achparams));
        kit.StartDay(2);
    }
    // Which of the five steps of an achievement are shown ("..X.." style).
    std::string Steps(int achievement) {
        // Character s - 1 stands for step s. A step without a widget reads as '.', the same as a
        // hidden one.
        std::string shown;
        for (int s = 1; s <= 5; ++s) {
            QCCandyWidget* step = kit.Hud().AchievementStep(achievement, s);
            shown += step != nullptr && step->visible ? 'X' : '.';
        }
        return shown;
    }
    QCBoard_Game3& board() { return kit.Board(); }

    CafeDayKit kit;
};

TEST(CoinChain, PaysTheUpgradedAmountOnceTheMoneyUpgradeIsBought) {
    struct Case {
        uint8_t bought;
        int expected;
    };
    // The amount paid is the configured cash times 3: 10 × 3 = 30 without the upgrade, 25 × 3 = 75
    // with it.
    for (const Case& c : {Case{0, 30}, Case{1, 75}}) {
        CafeDayKit day;
        day.WriteConfig(u"<level bonus_cash=\"10\" bonus_cash_upgrade=\"25\"/><upgrade>"
                        u"<functional name=\"money\" object=\"bonus\" min_level=\"1\" "
                        u"max_level=\"3\"/></upgrade>");
        day.WriteLevel(2, false, LevelDocument(u"<params normal=\"1000\" expert=\"2000\"/>"));
        day.prefs.GetProfile().upgrades.levels[13] = c.bought;
        QCBoard_Game3& b = day.Board();
        day.StartDay(2);
        // Confirms that slot 13 of the profile's levels is the one read for "bonus" and "money".
        // If the slots moved, the bought case would fail here as well as at the amount.
        EXPECT_EQ(b.GetUpgradeLevel("bonus", "money"), c.bought);
        b.ApplyMiniGameResult(CHAIN_COIN, 3); // a chain of 5
        EXPECT_EQ(b.money, c.expected);
        EXPECT_EQ(day.Played("minigame_coin"), 1);
    }
}

TEST_F(MiniGameResult, IceAndSpeedOfEqualChainsLastEquallyLong) {
    StartDay();
    EXPECT_EQ(BonusSettings.iceDuration, 2.5f);
    // The single bonus_iceagetimeout value fills both durations.
    EXPECT_EQ(BonusSettings.speedDuration, 2.5f);
    EXPECT_EQ(BonusSettings.clientPause, 7.0f);
    board().ApplyMiniGameResult(CHAIN_ICE, 2);
    board().ApplyMiniGameResult(CHAIN_SPEED, 2);
    // 2.5 s × 2 = 5 s, read before a frame has run the countdown down.
    EXPECT_FLOAT_EQ(board().freezeCountdown.Remaining(), 5.0f);
    EXPECT_FLOAT_EQ(board().speedCountdown.Remaining(), 5.0f);
    EXPECT_EQ(kit.sounds, (std::vector<std::string>{"minigame_ice", "minigame_speed"}));

    // The freeze display shows with its children and goes when its time is over.
    EXPECT_TRUE(kit.HudShows("freeze"));
    EXPECT_TRUE(kit.HudShows("freeze/step_2"));
    EXPECT_EQ(kit.HudWidget("freeze/step_1")->scale, 4.0f);
    // At 0.01 s a frame this is 4.9 s, just short of the 5 s; the 20 frames below bring it to 5.1
    // s. The margin on both sides absorbs rounding in the summed frame times.
    kit.Frames(490);
    EXPECT_TRUE(kit.HudShows("freeze"));
    EXPECT_TRUE(board().speedCountdown.IsRunning());
    kit.Frames(20);
    EXPECT_FALSE(kit.HudShows("freeze"));
    EXPECT_FALSE(kit.HudShows("freeze/step_2"));
    EXPECT_FALSE(board().freezeCountdown.IsRunning());
    EXPECT_FALSE(board().speedCountdown.IsRunning());
}

TEST_F(MiniGameResult, CleanChainsStepTheirAchievement) {
    StartDay();
    board().ApplyMiniGameResult(CHAIN_CLEAN, 1);
    EXPECT_TRUE(kit.HudShows("globalclean"));
    EXPECT_TRUE(kit.HudShows("globalclean/globalcleaning"));
    EXPECT_TRUE(kit.HudShows("achievments/ach_2"));
    EXPECT_EQ(Steps(2), "X....");
    board().ApplyMiniGameResult(CHAIN_CLEAN, 1);
    // With a target of 5 each chain of 1 is worth one step. Only the step reached last stays
    // visible, so the first is hidden again.
    EXPECT_EQ(Steps(2), ".X...");
    EXPECT_EQ(board().achievementCounters.cleanChains, 2);
    EXPECT_EQ(kit.Played("minigame_clean"), 2);
}

TEST_F(MiniGameResult, OneLongChainReachesTheLastStepButCountsOnce) {
    StartDay();
    board().ApplyMiniGameResult(CHAIN_CLEAN, 5);
    EXPECT_EQ(Steps(2), "....X");
    // The step follows the size of the chain, while this counter goes up by one per paid chain.
    EXPECT_EQ(board().achievementCounters.cleanChains, 1);
}

TEST_F(MiniGameResult, AchievementsLineUpInTheOrderTheyFirstProgress) {
    StartDay(u"<achparams clean=\"5\" freeze=\"3\" candy=\"0\"/>");
    board().ApplyMiniGameResult(CHAIN_ICE, 1); // freeze: 1 × 5 / 3 → step 1
    board().ApplyMiniGameResult(CHAIN_CLEAN, 1);
    board().ApplyMiniGameResult(CHAIN_ICE, 1); // 2 × 5 / 3 → step 3
    board().ApplyMiniGameResult(CHAIN_HAPPY, 4);
    EXPECT_EQ(kit.Hud().AchievementIcon(1)->boundsX, 40);
    // Steps are moved along with their icon, even one that is not shown.
    EXPECT_EQ(kit.Hud().AchievementStep(1, 4)->boundsX, 40);
    EXPECT_EQ(kit.Hud().AchievementIcon(2)->boundsX, 80);
    // Two achievements took 40 and 80. The second ice chain claims no new place, and neither does
    // the chain whose target is 0.
    EXPECT_EQ(kit.Hud().nextAchievementX, 120);
    EXPECT_EQ(Steps(1), "..X..");
    // A target of 0 has no achievement: nothing shown, nothing counted.
    EXPECT_FALSE(kit.HudShows("achievments/ach_3"));
    EXPECT_EQ(Steps(3), ".....");
    EXPECT_EQ(board().achievementCounters.candyChains, 0);
    EXPECT_EQ(board().achievementCounters.freezeChains, 2);

    // The next day starts over: counters 0, positions from 40.
    kit.StartDay(2);
    // The kit's own StartDay replays the level already written, so the targets are unchanged and
    // only the progress is cleared.
    EXPECT_EQ(board().achievementCounters.freezeChains, 0);
    EXPECT_EQ(kit.Hud().nextAchievementX, 40);
    EXPECT_EQ(Steps(1), ".....");
}

TEST_F(MiniGameResult, AnUnknownChainTypeChangesNothing) {
    StartDay();
    // One value above the known chain types and one below them, so both ends of the range are
    // covered.
    board().ApplyMiniGameResult(7, 3);
    board().ApplyMiniGameResult(-1, 3);
    EXPECT_EQ(board().money, 0);
    EXPECT_TRUE(kit.sounds.empty());
}

} // namespace
