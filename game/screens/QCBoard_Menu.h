#pragma once
// The background behind every menu board: the dialogs "global_bkg" and "menu_bg" of "cfg\ui.xml"
// loaded onto one board, so both dialogs' children and attributes land on it, the second's
// attributes last. The splash shows it when it ends; it then stays visible.

#include "engine/widgets/QCDialog.h"

class GameServices;

class QCBoard_Menu : public QCDialog {
public:
    QCBoard_Menu(EngineServices* engine, const XmlNode& root);
    ~QCBoard_Menu() override;

    void AcquireImages() override;
    void ReleaseImages() override;

    GameServices* game;
};
