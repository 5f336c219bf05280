// The play board's links to the mini-game and to the screens it shows: the upgrade screen, the
// briefing, the escape menu and the screen after a survival run (game/base/BoardLinks.h).
#include "engine/base/EngineServices.h"
#include "game/base/BoardLinks.h"
#include "game/base/GameServices.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "game/play/QCMiniGame.h"
#include "game/play/UpgradeShop.h"
#include "game/screens/QCBoard_Briefing.h"
#include "game/screens/QCBoard_EscapeMenu.h"
#include "game/screens/QCBoard_HiScores.h"
#include "game/screens/QCBoard_Survival.h"
#include "game/screens/QCBoard_Upgrade.h"

namespace {

// The upgrade screen's side of the play board: the board's own operations.
class BoardUpgradeShop : public UpgradeShop {
public:
    int ListOfferedUpgrades(std::vector<UpgradeRecord*>& offered) override {
        if (Game3Instance == nullptr) {
            // The list is emptied as well as the count being 0, so a caller that reuses the vector
            // does not show records from an earlier call.
            offered.clear();
            return 0;
        }
        return Game3Instance->ListOfferedUpgrades(offered);
    }
    void SetUpgradeLevel(UpgradeRecord& record, uint8_t level) override {
        if (Game3Instance != nullptr) {
            Game3Instance->SetUpgradeLevel(record, level);
        }
    }
    void FinishDay() override {
        if (Game3Instance != nullptr) {
            Game3Instance->FinishDay();
        }
    }
};

// Keeps no state of its own: each call looks up Game3Instance afresh, so this one object serves
// whichever board is current.
BoardUpgradeShop boardShop;

} // namespace

QCMiniGame* CreateMiniGame(QBoard_Hud* hud, EngineServices* engine, const XmlNode& uiRoot) {
    // The row lives in the HUD; without a HUD there is nowhere to show it.
    if (hud == nullptr) {
        return nullptr;
    }
    auto* game = new QCMiniGame(hud, engine, uiRoot);
    // The callback looks the board up when a chain pays instead of capturing it here, so a payout
    // with no board published is dropped. It is set before the row joins the HUD.
    game->payChain = [](int32_t type, int32_t count) {
        if (Game3Instance != nullptr) {
            Game3Instance->ApplyMiniGameResult(type, count);
        }
    };
    hud->AddNamedChild("minigame", game);
    return game;
}

// CreateMiniGame answers null without a HUD. This wrapper and the ones below turn such a null into
// no action, so that result can be passed on unchecked.
void MiniGameClear(QCMiniGame* game) {
    if (game != nullptr) {
        game->Clear();
    }
}

void MiniGameAddItem(QCMiniGame* game, int type, uint8_t flag, bool atFront) {
    if (game != nullptr) {
        game->AddItem(type, flag != 0, atFront);
    }
}

void MiniGameAddRandomItem(QCMiniGame* game, int stageIndex) {
    if (game != nullptr) {
        game->AddRandomItem(stageIndex);
    }
}

void MiniGameEnableItem(QCMiniGame* game, int n) {
    if (game != nullptr) {
        game->EnableItem(n);
    }
}

void MiniGameLoadParams(QCMiniGame* game, const XmlNode& level) {
    if (game != nullptr) {
        game->LoadParams(level);
    }
}

QCDialog* CreateUpgradeScreen(QCCandyWidget*, EngineServices* engine, const XmlNode& uiRoot) {
    // The screen gets the address of a namespace-scope object, which exists until the program
    // ends, so the shop is still there however late the screen closes.
    return new QCBoard_Upgrade(engine, uiRoot, &boardShop);
}

QCDialog* CreateBriefing(QCCandyWidget*, EngineServices* engine, const XmlNode& uiRoot) {
    return new QCBoard_Briefing(engine, uiRoot);
}

QCDialog* CreateEscapeMenu(EngineServices* engine, const XmlNode& uiRoot) {
    return new QCBoard_EscapeMenu(engine, uiRoot);
}

// Hands out a screen the game services already hold, unlike the Create functions above, which
// return a new one.
QCDialog* SurvivalEndScreen(bool entered) {
    GameServices* game = GetGameServices();
    if (game == nullptr) {
        return nullptr;
    }
    return entered ? static_cast<QCDialog*>(game->hiScoresBoard)
                   : static_cast<QCDialog*>(game->survivalBoard);
}
