#pragma once
// The game's play board, built from the root of "cfg\ui.xml" on the loading thread. So far it is
// the engine's play board; the café's rules, its screens and play come with the game's board.

#include "engine/QCBoard_Game.h"

class QCBoard_Game3 : public QCBoard_Game {
public:
    explicit QCBoard_Game3(const XmlNode& root);
    ~QCBoard_Game3() override;
};

// The game's play board (the same object as GameBoardInstance).
extern QCBoard_Game3* Game3Instance;
