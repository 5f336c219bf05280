#pragma once
// The play board: loads levels on a thread of its own and hands each loaded level over on the main
// thread. So far it keeps the hand-over flag that the engine's loop step polls and counts the
// hand-overs; levels, items and play come with the play board's own module.

#include <atomic>

#include "engine/QCDialog.h"

class QCBoard_Game : public QCDialog {
public:
    // A top-level board of the application's full size.
    QCBoard_Game();
    ~QCBoard_Game() override;

    // Takes over the level that the level-loading thread built; runs on the main thread, once per
    // level, and clears the level-loading flag.
    virtual void OnLevelLoaded();
    // Unloads the level and clears the game's data while every engine service still exists.
    virtual void Shutdown();

    // Set when a level-loading thread starts, cleared by OnLevelLoaded.
    std::atomic<bool> levelLoading{false};
    int levelsHandedOver = 0;
    bool shutDown = false;
};

// The current play board: set by its constructor, cleared by its destructor.
extern QCBoard_Game* GameBoardInstance;
