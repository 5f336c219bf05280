/*
 * Registers the newest board in a global pointer and records level hand-overs; an older board's
 * destructor leaves a newer board's registration alone.
 */
#include "engine/QCBoard_Game.h"

#include "engine/QCEngine.h"

QCBoard_Game* GameBoardInstance = nullptr;

QCBoard_Game::QCBoard_Game() : QCDialog(nullptr, GetEngine()) {
    GameBoardInstance = this;
    if (engine != nullptr) {
        SetBounds(0, 0, engine->screenWidth, engine->screenHeight);
    }
}

QCBoard_Game::~QCBoard_Game() {
    if (GameBoardInstance == this) {
        GameBoardInstance = nullptr;
    }
}

void QCBoard_Game::OnLevelLoaded() {
    levelLoading = false;
    ++levelsHandedOver;
}

void QCBoard_Game::Shutdown() { shutDown = true; }
