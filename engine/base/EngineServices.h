#pragma once
// What the engine's widgets, items, effects and boards use of the engine application: the
// framework's application object under it (widget manager, screen, clipboard, main loop) and the
// services it owns. The engine application (engine/app/QCEngine.h) implements it and is the only
// one to; the rooms of the engine and the game include this header, never the application's.
// Rules kept here:
// - Every service is owned by the application and lives as long as it does; an accessor answers
//   null only before the service is made or after it is gone (construction and destruction).
// - GetServices is the application object while it lives, null before and after, exactly as the
//   engine object is; every function declared here is defined by the engine application.
// - The input blocker and the fonts by name belong to the main thread.

#include <memory>
#include <string>

#include "framework/core/DovraAppBase.h"

namespace Dovra {
class Font;
} // namespace Dovra

class CursorManager;
class ParticleRegistry;
class SoundBank;
class MusicManager;
class ImageRegistry;
class QCFont;
class LocTable;
class TextVarStore;
class QCDialog;

class EngineServices : public Dovra::DovraAppBase {
public:
    // Defined by the engine application, where the services' types are complete.
    ~EngineServices() override;

    // Plain reads, not virtual: a level-loading thread that looks a service up while the
    // application is being torn down (it waits for that thread) reads no table of virtual
    // functions that the destructor rewrites.
    // Mouse cursors by mode ("cfg\ui.xml").
    CursorManager* Cursors() const { return cursorManager.get(); }
    // Particle systems by owning effect.
    ParticleRegistry* Particles() const { return particleSystems.get(); }
    // Sound effects by name and their channels.
    SoundBank* Sounds() const { return soundBank.get(); }
    MusicManager* Music() const { return musicManager.get(); }
    // Loadable images by id.
    ImageRegistry* Images() const { return imageRegistry.get(); }
    // Fonts by name.
    QCFont* Fonts() const { return fonts.get(); }
    // The texts of "cfg\loc.xml" by key.
    LocTable* Texts() const { return locTable.get(); }
    // The variables that texts show ("%money%").
    TextVarStore* TextVariables() const { return textVariables.get(); }

    // Made by the engine application's constructor, dropped by its destructor in its own order.
    std::unique_ptr<CursorManager> cursorManager;
    std::unique_ptr<ParticleRegistry> particleSystems;
    std::unique_ptr<SoundBank> soundBank;
    std::unique_ptr<MusicManager> musicManager;
    std::unique_ptr<ImageRegistry> imageRegistry;
    std::unique_ptr<QCFont> fonts;
    std::unique_ptr<LocTable> locTable;
    std::unique_ptr<TextVarStore> textVariables;

    // Called by the play board on the main thread just before a level-loading thread starts, and
    // when the loaded level has been handed over.
    virtual void OnLevelLoadingStarted() = 0;
    virtual void OnLevelLoadingFinished() = 0;
};

// The engine application, or null.
EngineServices* GetServices();

// An invisible, empty, full-screen dialog that takes every mouse event while it is shown.
extern QCDialog* InputBlocker;
// Raises the blocker above every other top-level widget, then shows it. No nesting: one hide
// undoes any number of shows.
void ShowInputBlocker();
// Hides the blocker; nothing when it does not exist.
void HideInputBlocker();

// The engine's font of that name from "cfg\ui.xml", or null.
Dovra::Font* FindFont(const std::string& name);
