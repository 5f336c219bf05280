// The survival café of the sample data played from the main menu by mouse clicks: a first
// profile, the café choice, the café served by a scripted player until its first stage goal (no
// upgrade offered before it; the second stage's upgrade offered by the HUD's button, whose screen
// shows the entries with their pictures and is closed by Done), then no more service, so clients
// leave angry and take the lives; the run's end opens the score tables with the player's row, and
// the record is in pref.dat. Frames in play, of the upgrade screen and of the score tables equal
// golden pictures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/TextVarStore.h"
#include "engine/media/ImageRegistry.h"
#include "engine/media/QCTexture.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItem.h"
#include "engine/scene/QCItemPart.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCText.h"
#include "game/app/QCEngine3.h"
#include "game/play/QCBoard_Game3.h"
#include "game/play/UpgradeRecord.h"
#include "game/player/QCPref.h"
#include "game/screens/QCBoard_HiScores.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Survival.h"
#include "game/screens/QCBoard_Upgrade.h"
#include "tests/whole/SurvivalPlayer.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::SurvivalPlayer;
using wholetest::WholeGameKit;

// The registry entry a button's face shows, or null.
const ImageEntry* FaceImage(QCCandyWidget* button) {
    auto* face = dynamic_cast<QCButton*>(button);
    QCTexture* texture = face != nullptr ? face->GetTexture(QCButton::Normal, 0) : nullptr;
    return texture != nullptr && !texture->frames.empty() ? texture->frames[0].Entry() : nullptr;
}

// The row of the survival table on the score page that names `player`; -1 when none does.
int SurvivalRowOf(WholeGameKit& kit, const std::u16string& player) {
    for (int row = 0; row < 10; ++row) {
        auto* line = dynamic_cast<QCText*>(kit.Find("hiscores/line1" + std::to_string(row)));
        if (line != nullptr && line->TextTemplate() == player) {
            return row;
        }
    }
    return -1;
}

TEST(SurvivalWhole, TheSampleCafeReachesItsStageGoalLosesItsLivesAndEndsOnTheScoreTables) {
    WholeGameKit kit;
    int finalMoney = -1;
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        QCBoard_Game3& board = *game.gameBoard;
        ASSERT_TRUE(k.CreateFirstProfile(u"Tess"));

        // The café choice: a first player has only café 1.
        ASSERT_TRUE(k.Click("main_menu/survival"));
        ASSERT_TRUE(k.UpdateUntil([&] { return !game.mainMenuBoard->visible; }, 300));
        ASSERT_TRUE(k.Shows("survival_menu/cafe1_photo"));
        EXPECT_TRUE(game.survivalBoard->FindChild("survival_dlg")
                            ->FindChild("left_page")
                            ->FindChild("cafe2_button")
                            ->disabled);
        ASSERT_TRUE(k.Click("survival_menu/play_button"));
        ASSERT_TRUE(k.UpdateUntil(
                [&] {
                    return board.playing && board.briefing != nullptr && board.briefing->visible;
                },
                2000));
        EXPECT_TRUE(board.survival);
        EXPECT_EQ(board.loadedLevel, 1);
        ASSERT_TRUE(k.Updates(50));
        ASSERT_TRUE(k.Click(board.briefing->FindChild("start")));
        ASSERT_TRUE(k.UpdateUntil([&] { return board.CanPlay(); }, 100));
        EXPECT_TRUE(k.Shows("game/survival_life/life_3"));
        EXPECT_EQ(board.events.GetStageGoal(), 150);
        // The first stage offers no upgrade.
        EXPECT_TRUE(k.Shows("game/left_survival_part"));
        EXPECT_FALSE(k.Shows("game/left_survival_part/upgrade_btn"));

        // Served until the first stage's goal: the second stage starts with its upgrade offer.
        SurvivalPlayer player(k);
        ASSERT_TRUE(player.PlayUntil([&] { return board.stageCounter == 2; }, 9000))
                << "money " << board.money << " after " << player.clicks << " clicks";
        EXPECT_GE(board.money, 150);
        EXPECT_EQ(board.lives, 3);
        EXPECT_EQ(game.textVariables->Get("day"), u"2");
        EXPECT_EQ(board.events.GetStageGoal(), 400);
        EXPECT_EQ(board.pendingUpgradeKinds, std::vector<int32_t>{UPGRADE_FUNCTIONAL});
        ASSERT_TRUE(k.Updates(30));
        EXPECT_TRUE(k.Shows("game/left_survival_part/upgrade_btn"));
        // Survival shows the stage's goal and the money, and no expert row (it has no expert
        // figure).
        EXPECT_TRUE(k.Shows("game/right_part/goal_value"));
        for (const char* expert :
             {"expert_text", "expert_value", "expert_bkg", "money_expert_value"}) {
            EXPECT_FALSE(k.Shows(std::string("game/right_part/") + expert)) << expert;
        }
        k.ExpectFrameMatchesGolden("survival_second_stage");

        // The button opens the upgrade screen: one tray per entry on offer, each with its
        // picture; the first entry is bought, and Done closes the screen, and the button with
        // it, as no other upgrade waits.
        ASSERT_TRUE(k.Click("game/left_survival_part/upgrade_btn"));
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("game/upgrade_dialog/upgrade"); }, 200));
        auto& screen = dynamic_cast<QCBoard_Upgrade&>(*board.upgradeScreen);
        ASSERT_GT(screen.offeredCount, 0);
        for (size_t i = 0; i < screen.trays.size(); ++i) {
            const bool offered = static_cast<int>(i) < screen.offeredCount;
            EXPECT_EQ(screen.trays[i]->visible, offered) << "tray " << i;
            if (offered) {
                const UpgradeRecord& entry = *screen.offered[i];
                EXPECT_EQ(FaceImage(screen.buttons[i]),
                          game.Images()
                                  ->Find("mn09_char_small_" + entry.object + "_" + entry.name)
                                  .Entry())
                        << "tray " << i;
                EXPECT_NE(FaceImage(screen.buttons[i]), nullptr) << "tray " << i;
            }
        }
        EXPECT_FALSE(board.CanPlay()) << "the screen pauses the café";
        ASSERT_TRUE(k.Updates(60));
        k.ExpectFrameMatchesGolden("survival_upgrade_screen");
        ASSERT_TRUE(k.Click("game/upgrade_dialog/upgrade"));
        ASSERT_TRUE(k.UpdateUntil([&] { return board.CanPlay(); }, 200));
        EXPECT_EQ(board.GetUpgradeLevel(screen.offered[0]->object, screen.offered[0]->name), 1);
        EXPECT_FALSE(k.Shows("game/left_survival_part/upgrade_btn"));
        EXPECT_TRUE(board.pendingUpgradeKinds.empty());

        // No more service: each client who runs out of patience costs a life, the fourth ends
        // the run.
        player.serving = false;
        ASSERT_TRUE(k.UpdateUntil([&] { return board.lives == 2; }, 9000));
        // One picture of the lives left shows, the others not.
        for (int life = 0; life <= 3; ++life) {
            EXPECT_EQ(k.Shows("game/survival_life/life_" + std::to_string(life)), life == 2)
                    << life;
        }
        // A life lost takes no money in survival, and no money popup says it does.
        const QCItem* popups = FindItem("bonus");
        ASSERT_NE(popups, nullptr);
        for (const auto& part : popups->parts) {
            if (part->name == "cash") {
                EXPECT_EQ(part->text.find(u"$-"), std::u16string::npos)
                        << std::string(part->text.begin(), part->text.end());
            }
        }
        k.ExpectFrameMatchesGolden("survival_life_lost");
        finalMoney = board.money;
        ASSERT_TRUE(k.UpdateUntil([&] { return !board.playing; }, 12000)) << board.lives;
        EXPECT_EQ(board.lives, -1);
        EXPECT_EQ(board.money, finalMoney) << "a client who leaves angry costs no money";

        // The score tables turn in with the player's row enabled and the run's money.
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("hiscores/close"); }, 300));
        ASSERT_TRUE(k.Updates(100));
        EXPECT_FALSE(board.visible);
        const int row = SurvivalRowOf(k, u"Tess");
        ASSERT_GE(row, 0);
        std::string suffix = "1";
        suffix += std::to_string(row);
        EXPECT_FALSE(k.Find("hiscores/line" + suffix)->disabled);
        auto* score = dynamic_cast<QCText*>(k.Find("hiscores/score" + suffix));
        ASSERT_NE(score, nullptr);
        const std::string digits = std::to_string(finalMoney);
        EXPECT_EQ(score->TextTemplate(), std::u16string(digits.begin(), digits.end()));
        k.ExpectFrameMatchesGolden("survival_score_tables");
    });

    // The record is in pref.dat, read back by the player data code alone.
    ASSERT_GT(finalMoney, 0);
    QCPref stored;
    stored.SetFilePath(kit.PrefPath());
    ASSERT_TRUE(stored.Load()) << stored.ErrorText();
    bool found = false;
    for (const HiScoreEntry& entry : stored.GetScoreTable(true).entries) {
        if (entry.Name() == u"Tess") {
            found = true;
            EXPECT_EQ(entry.score, finalMoney);
        }
    }
    EXPECT_TRUE(found) << "no survival record of the player in pref.dat";
}

} // namespace
