#pragma once
// The engine's application class. The game derives its own application from it; it is never
// created by itself. The order of things it keeps:
// - Construction: the executable's folder becomes the current directory (every relative path of
//   the program starts there), the archives "loc.pak", "data.pak" and "mod.pak" are mounted in that
//   order (a later archive's entry replaces an earlier one's; a missing archive is no error), then
//   the services are created empty: cursors, the sound device, sounds, music, images, fonts, texts,
//   text variables, particle systems; last the input blocker joins the widget manager, hidden.
// - Initialize (main thread): the framework's start-up, the random seed, the resource manifest and
//   its group "Init" (a failure ends the program), the effect document, the sound device.
// - LoadInBackground (loading thread, while the main loop runs): "cfg\cfg.xml" for music and
//   sounds, then "cfg\ui.xml" for textures, fonts and cursors, in that order because cursors name
//   their images by registry id. A document that cannot be read counts as empty.
// - Destruction: every top-level widget is deleted first (boards, dialogs, the input blocker),
//   then the services in a fixed order, the effect document, and the archive reader last.
// Every service is owned here; the engine's rooms reach them through EngineServices
// (engine/base/EngineServices.h), which this class implements.

#include <memory>
#include <string>

#include "engine/base/EngineServices.h"
#include "platform/win32/Types.h"

namespace Dovra {
class PakInterface;
class Font;
} // namespace Dovra

class QCEngine : public EngineServices {
public:
    explicit QCEngine(win32::HINSTANCE instance = nullptr);
    ~QCEngine() override;

    void OnLoadingFinished() override;
    void LoadInBackground() override;
    void Initialize() override;
    void OnFocusGained() override;
    void OnFocusLost() override;
    // The level being built on the level-loading thread.
    bool AppLoadAwaitingHandOver() override;
    void HandOverAppLoad() override;
    void DrawAfterWidgets(Dovra::Graphics* g) override;

    // Empty here.
    void OnLevelLoadingStarted() override;
    void OnLevelLoadingFinished() override;

    std::unique_ptr<Dovra::PakInterface> pakInterface;

protected:
    // When a start-up file could not be read: the "FATAL ERROR" box naming it, and exit code 1.
    // False (nothing done) otherwise.
    bool EndStartOnFailure();
};

// The engine object, set by its constructor; the engine's and the game's rooms reach it as
// GetServices.
extern QCEngine* EngineInstance;
QCEngine* GetEngine();
