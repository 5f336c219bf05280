#pragma once
// The game's application class.

#include "engine/QCEngine.h"

class QCEngine3 : public QCEngine {
public:
    QCEngine3();
    ~QCEngine3() override;

    void OnLoadingFinished() override;
    void LoadInBackground() override;
    void Initialize() override;
};

// The one game object, created by WinMain.
extern QCEngine3* EngineGameInstance;
