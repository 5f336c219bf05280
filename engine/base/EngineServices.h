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
    // Mouse cursors by mode ("cfg\ui.xml").
    virtual CursorManager* Cursors() = 0;
    // Particle systems by owning effect.
    virtual ParticleRegistry* Particles() = 0;
    // Sound effects by name and their channels.
    virtual SoundBank* Sounds() = 0;
    virtual MusicManager* Music() = 0;
    // Loadable images by id.
    virtual ImageRegistry* Images() = 0;
    // Fonts by name.
    virtual QCFont* Fonts() = 0;
    // The texts of "cfg\loc.xml" by key.
    virtual LocTable* Texts() = 0;
    // The variables that texts show ("%money%").
    virtual TextVarStore* TextVariables() = 0;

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
