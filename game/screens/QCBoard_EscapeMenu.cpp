/*
 * Runs the in-game menu on top of the play board. AddNamedChild keeps pointers to the buttons as
 * the dialog's children arrive, and OnButtonClicked matches each click against them. Resume,
 * Escape and a confirmed restart or quit all close through Hide, so OnBeforeHide is the one place
 * that ends the pause taken in OnBeforeShow. Settings and help open without hiding this menu, so
 * it keeps its pause behind them.
 */
#include "game/screens/QCBoard_EscapeMenu.h"

#include "engine/base/EngineServices.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/media/SoundBank.h"
#include "engine/widgets/QCButton.h"
#include "framework/core/WidgetManager.h"
#include "game/base/GameServices.h"
#include "game/base/MessageBoxes.h"
#include "game/screens/QCBoard_Help.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Options.h"
#include "platform/win32/VirtualKeys.h"

QCBoard_EscapeMenu::QCBoard_EscapeMenu(EngineServices* engine, const XmlNode& root)
    : QCDialog(nullptr, engine), game(dynamic_cast<GameServices*>(engine)) {
    LoadNamed(root, "escape_menu");
}

QCBoard_EscapeMenu::~QCBoard_EscapeMenu() = default;

void QCBoard_EscapeMenu::AddNamedChild(const std::string& childName, QCCandyWidget* child) {
    if (childName == "escape_dlg") {
        escapePage = child;
        // The buttons are looked up inside the child, so its own children must already be attached
        // when it is handed over.
        if (QCCandyWidget* page = child->FindChild("right_page")) {
            restartButton = dynamic_cast<QCButton*>(page->FindChild("restart"));
            resumeButton = dynamic_cast<QCButton*>(page->FindChild("resume"));
            settingsButton = dynamic_cast<QCButton*>(page->FindChild("settings"));
            helpButton = dynamic_cast<QCButton*>(page->FindChild("help"));
            quitButton = dynamic_cast<QCButton*>(page->FindChild("quit"));
        }
    }
    QCCandyWidget::AddNamedChild(childName, child);
}

void QCBoard_EscapeMenu::OnBeforeShow() {
    // Without a play board no pause is taken and holdsPause stays false, so OnBeforeHide will not
    // resume a game that was not paused here.
    if (!holdsPause && GameBoardInstance != nullptr) {
        GameBoardInstance->PauseGame();
        holdsPause = true;
    }
    if (engine != nullptr && engine->Sounds()) {
        engine->Sounds()->Play("window_open");
    }
    if (engine != nullptr && engine->widgetManager) {
        engine->widgetManager->MoveFocusTo(this);
    }
}

void QCBoard_EscapeMenu::AcquireImages() {
    QCDialog::AcquireImages();
    if (parent != nullptr) {
        parent->RaiseChild(this);
    }
}

void QCBoard_EscapeMenu::ReleaseImages() { QCDialog::ReleaseImages(); }

void QCBoard_EscapeMenu::OnBeforeHide() {
    if (engine != nullptr && engine->widgetManager && GameBoardInstance != nullptr) {
        engine->widgetManager->MoveFocusTo(GameBoardInstance);
    }
    if (holdsPause) {
        // Cleared before ResumeGame, so a hide triggered from inside that call would not resume a
        // second time.
        holdsPause = false;
        if (GameBoardInstance != nullptr) {
            GameBoardInstance->ResumeGame();
        }
    }
}

void QCBoard_EscapeMenu::OnKeyUp(int key) {
    QCDialog::OnKeyUp(key);
    if (key == static_cast<int>(win32::VK_ESCAPE)) {
        Hide();
    }
}

bool QCBoard_EscapeMenu::IsButton(intptr_t buttonId, const QCButton* button) const {
    // A button's id is its address as an integer. The null test comes first, so an id of 0 cannot
    // match a button the dialog lacks.
    return button != nullptr && buttonId == reinterpret_cast<intptr_t>(button);
}

void QCBoard_EscapeMenu::OnButtonClicked(intptr_t buttonId) {
    QCBoard_Game* board = GameBoardInstance;
    if (IsButton(buttonId, restartButton)) {
        if (RunConfirmBox("restlvl") == 1) {
            // Hiding first ends the menu's pause through OnBeforeHide, so the restart does not
            // begin under it.
            Hide();
            if (board != nullptr) {
                board->RestartLevel();
            }
        }
    } else if (IsButton(buttonId, resumeButton)) {
        Hide();
    } else if (IsButton(buttonId, settingsButton)) {
        if (game != nullptr && game->optionsBoard != nullptr) {
            game->optionsBoard->Show();
        }
    } else if (IsButton(buttonId, helpButton)) {
        // Menu and help board get the same event here; closing help during play sends
        // "onshiftleft" to both as the counterpart.
        FireEffectEvent("onshiftright");
        if (game != nullptr && game->helpBoard != nullptr) {
            game->helpBoard->Show();
            game->helpBoard->FireEffectEvent("onshiftright");
        }
    } else if (IsButton(buttonId, quitButton)) {
        if (RunConfirmBox("exitmenu") == 1) {
            Hide();
            if (board != nullptr) {
                board->Hide();
            }
            if (game != nullptr && game->mainMenuBoard != nullptr) {
                game->mainMenuBoard->Show();
            }
            if (board != nullptr) {
                board->StopPlay();
            }
            if (engine != nullptr && engine->Sounds()) {
                engine->Sounds()->StopGroup("game");
            }
        }
    }
}
