#pragma once
// The engine's application class. It mounts the three archives before any file is read, owns the
// archive reader (deleted last among its services) and loads the resource group "Init" after the
// framework's start-up. The game derives its own application from it.

#include "framework/core/DovraAppBase.h"

namespace Dovra {
class PakInterface;
class Font;
} // namespace Dovra

class QCEngine : public Dovra::DovraAppBase {
public:
    QCEngine();
    ~QCEngine() override;

    void OnLoadingFinished() override;
    void LoadInBackground() override;
    void Initialize() override;
    void OnFocusGained() override;
    void OnFocusLost() override;
    bool DoLoopIteration(bool* updated) override;
    void DrawAfterWidgets(Dovra::Graphics* g) override;

    // Called by the play board around a level load; empty here.
    virtual void OnLevelLoadingStarted();
    virtual void OnLevelLoadingFinished();

    Dovra::PakInterface* pakInterface = nullptr;

protected:
    // The fonts and the ground image of group "Init"; false when a lookup failed (the slots
    // filled so far keep their values).
    bool ExtractInitResources();
};

// The engine object, set by its constructor.
extern QCEngine* EngineInstance;
QCEngine* GetEngine();

// The fonts and the ground image taken from group "Init".
extern Dovra::Font* FONT_ARIAL10;
extern Dovra::Font* FONT_ARIAL6;
extern Dovra::Font* FONT_ARIAL8;
extern Dovra::Font* FONT_DEFAULT;
extern Dovra::SharedImageHandle* GFX_GAME_GROUND;
