#pragma once
// The game's application class: the one object of the process the framework drives. The order of
// things it keeps:
// - Initialize (main thread): the texts of "cfg\loc.xml" first, so the window is created with the
//   title "app_title"; then the engine's start-up; then the player data, so the stored screen mode
//   and volumes reach a window and a sound device that exist.
// - LoadInBackground (loading thread): the engine's loading, then the message boxes and the ten
//   boards from "cfg\ui.xml" (the play board first, the splash last). None of them is in the widget
//   tree yet, so the main thread never sees them half built.
// - OnLoadingFinished (main thread, once): the message boxes, then the boards join the widget
//   manager from the menu background (bottom) to the splash (top), and the splash is shown.
// - The player data's first failure to be kept (a read-only folder) is told to the player once, in
//   the game's message box "nosave", a damaged file that was kept aside once, in the box "damaged"
//   naming the copy, and progress kept outside a $HOME that may not be used, in the box
//   "elsewhere" naming both folders; the settings' first refusal (win32::TakeSettingsRefusal:
//   another user's link at the settings file, a registry folder others may write, a settings
//   write the disk refuses, read-only or full), in the box
//   "nosettings" naming it; each at the first loop step after the splash when no other box runs
//   and no level loads (the damaged file first, then the folder elsewhere, then the progress not
//   kept, then the settings). Progress and settings refused for one reason, which the "nosave"
//   box would give word for word, are told in the one box "nosaveorsettings".
// - Destruction: waits for the loading thread, shuts the play board down while the engine's
//   services exist, and deletes whatever the loading thread built that never joined the tree (a
//   quit during loading); the widget manager deletes the rest with the engine.

#include <memory>
#include <string>
#include <vector>

#include "engine/app/QCEngine.h"
#include "game/base/GameServices.h"

class QCDialog;

// The boards and the player data (GameServices) are the game's rooms' view of this object.
class QCEngine3 : public QCEngine, public GameServices {
public:
    explicit QCEngine3(win32::HINSTANCE instance = nullptr);
    ~QCEngine3() override;

    void Initialize() override;
    void LoadInBackground() override;
    void OnLoadingFinished() override;
    void OnLevelLoadingStarted() override;
    void OnLevelLoadingFinished() override;
    bool DoLoopIteration(bool* updated) override;

private:
    // Shows the pending damaged copy, folder elsewhere or keep failure of the progress or the
    // settings when the game can show a box now.
    void TellKeepFailure();

    struct KeepFailure {
        bool pending = false;
        std::string folder;
        std::string reason;
    };
    KeepFailure keepFailure_;
    // The settings' refusal to tell (its folder unused); once one is noted, later ones are not.
    KeepFailure settingsRefused_;
    bool settingsRefusalNoted_ = false;
    struct DamagedCopy {
        bool pending = false;
        std::string copy;
    };
    DamagedCopy damagedCopy_;
    struct SavedElsewhere {
        bool pending = false;
        std::string home;   // $HOME, refused
        std::string reason; // why
        std::string folder; // where the progress is kept instead
    };
    SavedElsewhere savedElsewhere_;

    // What the loading thread built, in the order it joins the widget manager; owned here until
    // it joins.
    std::vector<std::unique_ptr<QCDialog>> waitingToJoin_;
};

// The one game object, created by WinMain.
extern QCEngine3* EngineGameInstance;
