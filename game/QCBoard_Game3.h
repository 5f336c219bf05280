#pragma once
// The game's play board, built from the root of "cfg\ui.xml" on the loading thread. So far it
// fills the engine board's hooks with no café rules: every level event is used as it comes, and
// clicks and frames do nothing; the café's rules, its screens and play come with the game's board.

#include "engine/QCBoard_Game.h"

class QCBoard_Game3 : public QCBoard_Game {
public:
    explicit QCBoard_Game3(const XmlNode& root);
    ~QCBoard_Game3() override;

    void OnLevelStart() override {}
    void OnLevelEnd() override {}
    void OnStopPlay() override {}
    void OnLevelConfig(const XmlNode&, const XmlNode&) override {}
    void OnLevelUnload() override {}
    void OnItemClicked(QCPickItem*) override {}
    void OnFrame() override {}
    void OnGameConfig(const XmlNode&) override {}
    void OnClearGameData() override {}
    void OnMoneyChanged() override {}
    void OnStageChanged() override {}
    bool OnLevelEvent(LevelEvent*) override { return true; }
    void OnPause() override {}
    void OnResume() override {}
};

// The game's play board (the same object as GameBoardInstance).
extern QCBoard_Game3* Game3Instance;
