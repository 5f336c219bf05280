#pragma once
// The picture shown while a level loads, built from the dialog "load_screen" of "cfg\ui.xml". The
// application's level-loading hooks raise, focus and show it, and hide it again
// (QCEngine3::OnLevelLoadingStarted, OnLevelLoadingFinished); it has no behaviour of its own.

#include "engine/widgets/QCDialog.h"

class GameServices;

class QCBoard_LoadScreen : public QCDialog {
public:
    QCBoard_LoadScreen(EngineServices* engine, const XmlNode& root);
    ~QCBoard_LoadScreen() override;
};
