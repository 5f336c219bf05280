/*
 * Gives the café code plain functions for reaching the play board, its tutorial, the bonus
 * settings and the sound bank. The board is looked up through a global pointer on each call, so
 * without one no freeze is active, tutorial checks pass, and lost lives and money are dropped.
 */
#include "game/cafe/QCClientLinks.h"

#include "engine/base/EngineHelpers.h"
#include "engine/base/EngineServices.h"
#include "engine/media/SoundBank.h"
#include "game/play/LevelBonusSettings.h"
#include "game/play/QCBoard_Game3.h"
#include "game/play/TutorialScript.h"

namespace cafe {

namespace {

// Returns a reference so that SetSoundWatcher can assign through it; null means nobody listens.
cafe::SoundWatcher& Watcher() {
    static cafe::SoundWatcher watcher = nullptr;
    return watcher;
}

} // namespace

bool FreezeActive() {
    return Game3Instance != nullptr && Game3Instance->freezeCountdown.IsRunning();
}

bool TutorialAllows(int event) {
    return Game3Instance == nullptr || !Game3Instance->tutorial ||
           Game3Instance->tutorial->IsEventAllowed(event);
}

void TutorialEvent(int event) {
    if (Game3Instance != nullptr && Game3Instance->tutorial) {
        Game3Instance->tutorial->OnEvent(event);
    }
}

void LoseLife() {
    if (Game3Instance != nullptr) {
        Game3Instance->LoseLife();
    }
}

float ClientPause() { return BonusSettings.clientPause; }

void AddMoney(int amount) {
    if (GameBoardInstance != nullptr) {
        GameBoardInstance->AddMoney(amount);
    }
}

// The watcher hears the name first, even when there is no sound bank to play it.
void PlaySound(const std::string& name) {
    if (Watcher() != nullptr) {
        Watcher()(name);
    }
    if (EngineServices* engine = GetServices(); engine != nullptr && engine->Sounds()) {
        engine->Sounds()->Play(name);
    }
}

void SetSoundWatcher(SoundWatcher watcher) { Watcher() = watcher; }

} // namespace cafe
