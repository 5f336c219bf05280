#pragma once
// The in-game menu over the paused play board, built from the dialog "escape_menu" of
// "cfg\ui.xml" by the play board: restart, resume, settings, help and quit.
//
// Rules kept here:
// - Showing the menu pauses the play board once and gives the menu the keyboard focus; hiding it
//   gives the focus back to the play board and ends that pause. The menu holds at most one pause:
//   a second Show while it is up, or a Hide while it is hidden, changes nothing, so every way of
//   closing it (resume, Escape, restart, quit) ends exactly the pause it began.
// - Restart and quit ask first ("restlvl", "exitmenu"); only a yes acts.
// - Quit hides the menu and the play board, shows the main menu, stops play and the sound group
//   "game".
// - The buttons are taken from the "right_page" of the child "escape_dlg"; a missing one is never
//   clicked and so never acts.

#include "engine/widgets/QCDialog.h"

class GameServices;
class QCButton;

class QCBoard_EscapeMenu : public QCDialog {
public:
    // The game's boards (options, help, main menu) are reached through the engine when it is the
    // game's application.
    QCBoard_EscapeMenu(EngineServices* engine, const XmlNode& root);
    ~QCBoard_EscapeMenu() override;

    void OnKeyUp(int key) override;
    void OnBeforeShow() override;
    void OnBeforeHide() override;
    void AcquireImages() override;
    void ReleaseImages() override;
    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    void OnButtonClicked(intptr_t buttonId) override;

    // True while the menu holds its pause of the play board.
    bool HoldsPause() const { return holdsPause; }

    GameServices* game; // null when the engine is not the game's application
    QCButton* restartButton = nullptr;
    QCButton* resumeButton = nullptr;
    QCButton* settingsButton = nullptr;
    QCButton* helpButton = nullptr;
    QCButton* quitButton = nullptr;
    // The page the help board turns back in.
    QCCandyWidget* escapePage = nullptr;

private:
    bool IsButton(intptr_t buttonId, const QCButton* button) const;

    bool holdsPause = false;
};
