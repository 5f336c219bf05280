/*
 * Lets the player choose one of three cafés and start its survival level. Loading fills arrays of
 * widgets indexed by café, and UpdateCafeChoice sets their whole state from the career day and the
 * selected café. It runs before the page is turned in and again after each choice. Page turns go
 * through the main menu board, which owns the book.
 */
#include "game/screens/QCBoard_Survival.h"

#include "engine/base/EngineServices.h"
#include "engine/media/SoundBank.h"
#include "engine/widgets/QCButton.h"
#include "game/base/GameServices.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/BoardChildren.h"
#include "game/screens/CareerCafes.h"
#include "game/screens/QCBoard_MainMenu.h"

QCBoard_Survival::QCBoard_Survival(EngineServices* engine, const XmlNode& root)
    : QCDialog(nullptr, engine), game(dynamic_cast<GameServices*>(engine)) {
    LoadNamed(root, "survival_menu");
}

QCBoard_Survival::~QCBoard_Survival() = default;

void QCBoard_Survival::AddNamedChild(const std::string& childName, QCCandyWidget* child) {
    if (childName == "survival_dlg") {
        survivalPage = dynamic_cast<QCDialog*>(child);
        const QCCandyWidget* left = child->FindChild("left_page");
        const QCCandyWidget* right = child->FindChild("right_page");
        // Document names count from 1 and the arrays from 0, so index 0 holds "cafe1_button" and
        // index 2 "cafe3_button".
        for (int i = 0; i < CAFES; ++i) {
            const std::string cafe = "cafe" + std::to_string(i + 1);
            cafeButtons[i] = ChildAs<QCButton>(left, cafe + "_button");
            cafeTexts[i] = ChildAs<QCCandyWidget>(left, cafe + "_text");
            smallPhotos[i] = ChildAs<QCButton>(left, cafe + "_small_photo");
            cafePhotos[i] = ChildAs<QCCandyWidget>(right, cafe + "_photo");
            cafeHeads[i] = ChildAs<QCCandyWidget>(right, cafe + "_head");
            cafeDescriptions[i] = ChildAs<QCCandyWidget>(right, cafe + "_desc");
        }
        cancelButton = ChildAs<QCButton>(right, "cancel_button");
        playButton = ChildAs<QCButton>(right, "play_button");
    }
    QCDialog::AddNamedChild(childName, child);
}

// Works in three passes: everything back to a state where only café 1 is open, then the cafés the
// career has reached, then the chosen café's details. Starting from a full reset keeps the result
// independent of what was shown before.
void QCBoard_Survival::UpdateCafeChoice() {
    for (int i = 0; i < CAFES; ++i) {
        SetVisibleIf(smallPhotos[i], i == 0);
        SetDisabledIf(smallPhotos[i], i != 0);
        SetVisibleIf(cafePhotos[i], false);
        SetVisibleIf(cafeTexts[i], false);
        SetVisibleIf(cafeHeads[i], false);
        if (cafeDescriptions[i] != nullptr) {
            cafeDescriptions[i]->Hide();
        }
        SetVisibleIf(cafeButtons[i], false);
        SetDisabledIf(cafeButtons[i], i != 0);
    }

    const int day = game->prefs.GetProfile().careerDay;
    for (int cafe = 2; cafe <= CAFES; ++cafe) {
        // For whole days this means the café opens on its first day: with a first day of 16, day
        // 15 leaves it locked and day 16 opens it.
        if (day > career::FirstDayOf(cafe) - 1) {
            SetDisabledIf(cafeButtons[cafe - 1], false);
            SetVisibleIf(smallPhotos[cafe - 1], true);
            SetDisabledIf(smallPhotos[cafe - 1], false);
        } else if (selectedCafe >= cafe) {
            // With café 3 selected and only café 2 reached, the pass for 2 opens it and the pass
            // for 3 sets the choice to 1. This must be settled before `chosen` is read below, or a
            // locked café's details would show.
            selectedCafe = 1;
        }
    }

    const int chosen = selectedCafe - 1;
    for (QCCandyWidget* widget :
         {cafePhotos[chosen], cafeHeads[chosen], cafeDescriptions[chosen]}) {
        if (widget != nullptr) {
            widget->Show();
        }
    }
    SetVisibleIf(cafeTexts[chosen], true);
    // Locked cafés show their button as well, but it stays disabled from the passes above.
    for (int i = 0; i < CAFES; ++i) {
        if (i != chosen) {
            SetVisibleIf(cafeButtons[i], true);
        }
    }
}

void QCBoard_Survival::OnBeforeShow() {
    // The widgets are set before the turn starts, so the page already carries the current choice
    // as it comes in.
    UpdateCafeChoice();
    engine->Sounds()->Play("briefing_show");
    // Without its page there is nothing to turn in (a null page would mean the main menu).
    if (game->mainMenuBoard != nullptr && survivalPage != nullptr) {
        game->mainMenuBoard->TurnPageTo(survivalPage, false, BookTarget::Survival);
    }
}

void QCBoard_Survival::OnButtonClicked(intptr_t id) {
    if (IsButton(id, cancelButton)) {
        if (game->mainMenuBoard != nullptr) {
            // The null page is what sends the book back to the menu page; TurnPageTo then uses the
            // main menu as its target.
            game->mainMenuBoard->TurnPageTo(nullptr, true, BookTarget::None);
        }
        return;
    }
    if (IsButton(id, playButton)) {
        Hide();
        if (Game3Instance != nullptr) {
            // The café number is passed counting from 1, unlike the array indexes.
            Game3Instance->StartLevel(selectedCafe, true);
        }
        return;
    }
    for (int i = 0; i < CAFES; ++i) {
        // The button and the small photo of a café do the same. UpdateCafeChoice checks the new
        // choice again, so a locked café could not stay selected.
        if (IsButton(id, cafeButtons[i]) || IsButton(id, smallPhotos[i])) {
            selectedCafe = i + 1;
            UpdateCafeChoice();
            return;
        }
    }
}
