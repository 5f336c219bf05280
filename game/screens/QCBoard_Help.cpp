/*
 * Shows the help pages one at a time and lets the main menu board animate each change.
 * AddNamedChild gathers the pages, ShowPage picks one by index and passes it to TurnPageTo, and
 * the buttons step currentPage by one. The direction flag turnBackward must be set before ShowPage
 * is called, because ShowPage hands it on. Where close leads depends on whether a level is being
 * played.
 */
#include "game/screens/QCBoard_Help.h"

#include "engine/base/EngineServices.h"
#include "engine/media/SoundBank.h"
#include "engine/widgets/QCButton.h"
#include "framework/core/WidgetManager.h"
#include "game/base/GameServices.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/BoardChildren.h"
#include "game/screens/QCBoard_MainMenu.h"

QCBoard_Help::QCBoard_Help(EngineServices* engine, const XmlNode& root)
    : QCDialog(nullptr, engine), game(dynamic_cast<GameServices*>(engine)) {
    LoadNamed(root, "help");
}

QCBoard_Help::~QCBoard_Help() = default;

void QCBoard_Help::AddNamedChild(const std::string& childName, QCCandyWidget* child) {
    QCDialog::AddNamedChild(childName, child);
    if (childName == "prev_btn") {
        previousButton = dynamic_cast<QCButton*>(child);
    } else if (childName == "next_btn") {
        nextButton = dynamic_cast<QCButton*>(child);
    } else if (childName == "close") {
        closeButton = dynamic_cast<QCButton*>(child);
    } else if (childName.find("page_") != std::string::npos) {
        // The index ShowPage takes is the position in this list, not a number read from the
        // child's name.
        pages.push_back(child);
    }
}

void QCBoard_Help::HideAllPages() {
    // ShowPage does not hide the page it leaves, so the main menu calls this before opening help;
    // otherwise a page from the last reading could still be visible.
    for (QCCandyWidget* page : pages) {
        page->SetVisible(false);
    }
}

void QCBoard_Help::ShowPage(int index) {
    currentPage = index;
    const int count = static_cast<int>(pages.size());
    // With 3 pages, indexes 0 to 2 start a turn; any other index leaves the pages as they are.
    if (index >= 0 && index < count && game->mainMenuBoard != nullptr) {
        game->mainMenuBoard->TurnPageTo(pages[static_cast<size_t>(index)], turnBackward,
                                        BookTarget::Help);
    }
    // TurnPageTo has just raised the page within its parent, so the buttons are raised again to
    // stay in front of it.
    for (QCButton* button : {previousButton, nextButton, closeButton}) {
        if (button != nullptr) {
            RaiseChild(button);
        }
    }
    SetDisabledIf(previousButton, false);
    SetDisabledIf(nextButton, false);
    // With 3 pages, index 0 disables previous, index 2 disables next and index 1 leaves both
    // enabled; a single page disables both.
    if (currentPage == 0) {
        SetDisabledIf(previousButton, true);
    }
    if (currentPage == count - 1) {
        SetDisabledIf(nextButton, true);
    }
    if (currentPage < 0 || currentPage > count) {
        SetDisabledIf(previousButton, true);
        SetDisabledIf(nextButton, true);
    }
}

void QCBoard_Help::OnBeforeShow() {
    engine->widgetManager->RaiseChild(this);
    engine->widgetManager->MoveFocusTo(this);
    turnBackward = false;
    ShowPage(0);
    engine->Sounds()->Play("window_open");
}

void QCBoard_Help::OnBeforeHide() {
    if (GameBoardInstance != nullptr) {
        engine->widgetManager->MoveFocusTo(GameBoardInstance);
    }
}

void QCBoard_Help::OnButtonClicked(intptr_t id) {
    if (IsButton(id, closeButton)) {
        QCBoard_MainMenu* menu = game->mainMenuBoard;
        if (menu == nullptr) {
            return;
        }
        if (GameBoardInstance != nullptr && GameBoardInstance->playing) {
            // Opened from the escape menu: its page comes back over the play board.
            QCDialog* escape = Game3Instance != nullptr ? Game3Instance->escapeMenu : nullptr;
            QCCandyWidget* escapePage =
                    escape != nullptr ? escape->FindChild("escape_dlg") : nullptr;
            if (escapePage != nullptr) {
                // With BookTarget::None, EndTurn hides the main menu, career, help, score and
                // survival boards, which leaves the escape page over the play board.
                menu->TurnPageTo(escapePage, true, BookTarget::None);
                FireEffectEvent("onshiftleft");
                escape->FireEffectEvent("onshiftleft");
            } else {
                // No escape menu to return to: help simply closes over the play board.
                SetVisible(false);
            }
            return;
        }
        // For a null page TurnPageTo picks the menu page and BookTarget::MainMenu itself, so the
        // None given here is replaced.
        menu->TurnPageTo(nullptr, true, BookTarget::None);
    } else if (IsButton(id, previousButton)) {
        turnBackward = true;
        ShowPage(currentPage - 1);
    } else if (IsButton(id, nextButton)) {
        turnBackward = false;
        ShowPage(currentPage + 1);
    }
}
