/*
 * Runs the main menu, the player profiles and the page turn that the other book screens share. A
 * turn starts in TurnPageTo, which records the page, direction and target board; Update then
 * advances turnProgress each frame and places the halves through ApplyTurnFrame, until EndTurn
 * puts them at rest and leaves only the target board visible. The profile part works on copies
 * held in profiles, which RefreshProfiles reloads after each change, so code that compares names
 * or counts profiles depends on a recent refresh.
 */
#include "game/screens/QCBoard_MainMenu.h"

#include "engine/base/EngineServices.h"
#include "engine/base/TextVarStore.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/media/ImageRegistry.h"
#include "engine/media/MusicManager.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCEditWidget.h"
#include "engine/widgets/QCList.h"
#include "engine/widgets/QCText.h"
#include "framework/core/WidgetManager.h"
#include "game/base/GameServices.h"
#include "game/base/MessageBoxes.h"
#include "game/screens/BoardChildren.h"
#include "game/screens/PageTurn.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_Help.h"
#include "game/screens/QCBoard_HiScores.h"
#include "game/screens/QCBoard_Options.h"
#include "game/screens/QCBoard_Survival.h"
#include "platform/win32/VirtualKeys.h"

// The delete question is asked through the held askConfirm, which starts out as RunConfirmBox. The
// other boards are reached through game, so the engine must also be a GameServices.
QCBoard_MainMenu::QCBoard_MainMenu(EngineServices* engine, const XmlNode& root)
    : QCDialog(nullptr, engine), askConfirm(RunConfirmBox),
      game(dynamic_cast<GameServices*>(engine)) {
    LoadNamed(root, "main_menu");
}

QCBoard_MainMenu::~QCBoard_MainMenu() = default;

// Collects the widgets the board works with, each group from the child that contains it. Two
// different buttons are named "create": the one on the profile page opens the name dialog
// (createButton), the one inside that dialog accepts the name (confirmButton).
void QCBoard_MainMenu::AddNamedChild(const std::string& childName, QCCandyWidget* child) {
    if (childName == "main_menu_dlg") {
        menuPage = child;
        const QCCandyWidget* right = child->FindChild("right_page");
        careerButton = ChildAs<QCButton>(right, "career");
        survivalButton = ChildAs<QCButton>(right, "survival");
        scoresButton = ChildAs<QCButton>(right, "scores");
        settingsButton = ChildAs<QCButton>(right, "settings");
        helpButton = ChildAs<QCButton>(right, "help");
        quitButton = ChildAs<QCButton>(right, "quit");
    } else if (childName == "profile_open") {
        profileOpenButton = dynamic_cast<QCButton*>(child);
    } else if (childName == "profile_close") {
        profileCloseButton = dynamic_cast<QCButton*>(child);
    } else if (childName == "select_profile") {
        profilePage = dynamic_cast<QCDialog*>(child);
        const QCCandyWidget* left = child->FindChild("left_page");
        createButton = ChildAs<QCButton>(left, "create");
        selectButton = ChildAs<QCButton>(left, "select");
        deleteButton = ChildAs<QCButton>(left, "delete");
        profileList = ChildAs<QCList>(left, "list");
    } else if (childName == "create_profile") {
        nameDialog = dynamic_cast<QCDialog*>(child);
        cancelButton = ChildAs<QCButton>(child, "cancel");
        confirmButton = ChildAs<QCButton>(child, "create");
        nameEntry = ChildAs<QCEditWidget>(child, "entername_text");
    }
    QCDialog::AddNamedChild(childName, child);
}

void QCBoard_MainMenu::AcquireImages() { QCDialog::AcquireImages(); }

void QCBoard_MainMenu::ReleaseImages() {
    QCDialog::ReleaseImages();
    // The held profile copies go with the images; RefreshProfiles must run before profiles is read
    // again.
    profiles.clear();
}

void QCBoard_MainMenu::OnBeforeShow() {
    engine->Music()->Play("main_menu");
    if (game->prefs.profileLoaded) {
        ShowMenuPage();
    } else {
        // A player without a stored profile must create one first.
        OpenCreateProfile(true);
    }
    // The open and close buttons take turns: open is shown only while close is not on screen, that
    // is, while the profile page is not the one in use.
    if (profileCloseButton == nullptr || !profileCloseButton->IsVisibleWithParents()) {
        SetVisibleIf(profileOpenButton, true);
    }
}

void QCBoard_MainMenu::ShowMenuPage() {
    // Comes before the playing check, so the profile list and the name shown on screen are updated
    // even when the menu then hides itself.
    RefreshProfiles();
    if (GameBoardInstance != nullptr && GameBoardInstance->playing) {
        Hide();
        return;
    }
    SetVisibleIf(menuPage, true);
    SetVisibleIf(profileOpenButton, true);
    SetVisibleIf(profileCloseButton, false);
    if (profilePage != nullptr) {
        profilePage->SetModal(false);
    }
}

void QCBoard_MainMenu::RefreshProfiles() {
    QCPref& prefs = game->prefs;
    // The held copies are read even without a list on the page, so a duplicate name is still
    // recognised.
    profiles.clear();
    prefs.ListProfiles(profiles);
    if (profileList != nullptr) {
        profileList->ClearItems();
        for (const ProfileRecord& profile : profiles) {
            profileList->AddItem(profile.Name());
        }
        // List rows are added in the order of profiles, so a row number doubles as a profile index
        // here and in SelectProfile and DeleteProfile.
        profileList->SetCheckedIndex(prefs.header.currentProfile);
        profileList->SetSelectedIndex(prefs.header.currentProfile);
        // The last profile cannot be deleted: 1 profile disables the button, 2 enable it.
        SetDisabledIf(deleteButton, profiles.size() <= 1);
    }
    engine->TextVariables()->SetText("profile_name", prefs.GetProfile().Name());
}

// Refreshes first, so the name is compared with the stored profiles and not with older copies. The
// comparison is exact, so "Ann" and "ann" count as two names.
bool QCBoard_MainMenu::IsNewProfileName(const std::u16string& name) {
    RefreshProfiles();
    for (const ProfileRecord& profile : profiles) {
        if (profile.Name() == name) {
            return false;
        }
    }
    return true;
}

// Turns the profile page in and swaps the open button for the close button. With a profile page
// TurnPageTo has already hidden the open button; the check below matters when there is none.
// Showing the close button now also tells EndTurn to keep the open button hidden.
void QCBoard_MainMenu::OpenProfilePage() {
    if (profilePage != nullptr) {
        TurnPageTo(profilePage, true, BookTarget::MainMenu);
        profilePage->ShowChildren();
    }
    if (profileOpenButton != nullptr && profileOpenButton->visible) {
        profileOpenButton->Hide();
    }
    if (profileCloseButton != nullptr && !profileCloseButton->visible) {
        profileCloseButton->Show();
    }
    RefreshProfiles();
}

// Opens the name dialog with an empty entry and blocks both profile buttons until
// EnableProfileButtons is called. With cancelDisabled true the dialog can be left only by entering
// a name, because OnKeyDown refuses Escape while the cancel button is disabled.
void QCBoard_MainMenu::OpenCreateProfile(bool cancelDisabled) {
    SetDisabledIf(profileOpenButton, true);
    SetDisabledIf(profileCloseButton, true);
    if (nameDialog != nullptr) {
        RaiseChild(nameDialog);
        if (nameEntry != nullptr) {
            nameEntry->SetText(u"", true);
            engine->widgetManager->MoveFocusTo(nameEntry);
        }
        nameDialog->Show();
    }
    SetDisabledIf(cancelButton, cancelDisabled);
}

void QCBoard_MainMenu::EnableProfileButtons() {
    SetDisabledIf(profileOpenButton, false);
    SetDisabledIf(profileCloseButton, false);
}

// Called when a profile is added, selected or deleted, so that a day picked under the previous
// profile does not stay selected on the career board.
void QCBoard_MainMenu::ForgetCareerDay() {
    if (game->careerBoard != nullptr) {
        game->careerBoard->selectedDay = QCBoard_Career::NO_DAY;
    }
}

// Accepts the typed name. An empty one, or a missing entry field, adds nothing and leaves the
// dialog open. A name that already exists adds nothing either, but closes the dialog like a new
// one; it does not select that profile.
void QCBoard_MainMenu::ConfirmName() {
    const std::u16string name = nameEntry != nullptr ? nameEntry->Text() : std::u16string();
    if (!name.empty()) {
        // Without a loaded profile OnBeforeShow opened the name dialog instead of the menu page,
        // so the page is brought up here.
        if (!game->prefs.profileLoaded) {
            ShowMenuPage();
        }
        if (IsNewProfileName(name)) {
            game->prefs.AddProfile(name);
            ForgetCareerDay();
        }
        if (nameDialog != nullptr) {
            nameDialog->Hide();
        }
        // Reads the profiles once more, since the refresh inside IsNewProfileName ran before the
        // new one was added.
        RefreshProfiles();
    }
    EnableProfileButtons();
}

// Escape does what the cancel button does. Any other key that passes the check for a closed dialog
// confirms the name, whatever its code.
void QCBoard_MainMenu::OnKeyDown(int key) {
    if (key == static_cast<int>(win32::VK_ESCAPE)) {
        // Without a cancel button the dialog cannot be left either.
        if (cancelButton == nullptr || cancelButton->disabled) {
            return;
        }
        if (nameDialog != nullptr) {
            nameDialog->Hide();
        }
        EnableProfileButtons();
        return;
    }
    // Only the name entry passes keys here; a key that reaches the board while the name dialog
    // is closed must not add the entry's old text as a profile again.
    if (nameDialog != nullptr && !nameDialog->visible) {
        return;
    }
    ConfirmName();
}

void QCBoard_MainMenu::OnButtonClicked(intptr_t id) {
    if (IsButton(id, careerButton)) {
        if (game->careerBoard != nullptr) {
            game->careerBoard->Show();
        }
    } else if (IsButton(id, survivalButton)) {
        if (game->survivalBoard != nullptr) {
            game->survivalBoard->Show();
        }
    } else if (IsButton(id, quitButton)) {
        engine->Quit();
    } else if (IsButton(id, helpButton)) {
        if (game->helpBoard != nullptr) {
            // Help opens at page 0, and pages left visible by an earlier reading would otherwise
            // show during the first turn.
            game->helpBoard->HideAllPages();
            game->helpBoard->Show();
        }
    } else if (IsButton(id, settingsButton)) {
        if (game->optionsBoard != nullptr) {
            game->optionsBoard->Show();
        }
    } else if (IsButton(id, scoresButton)) {
        if (game->hiScoresBoard != nullptr) {
            game->hiScoresBoard->Show();
        }
    } else if (IsButton(id, profileOpenButton)) {
        OpenProfilePage();
    } else if (IsButton(id, selectButton)) {
        if (profileList != nullptr) {
            const int index = profileList->GetSelectedIndex();
            // A negative index means no row is selected; the current profile then stays, and the
            // menu page still turns back in.
            if (index >= 0) {
                game->prefs.SelectProfile(index);
            }
            RefreshProfiles();
            ForgetCareerDay();
        }
        // ShowMenuPage must come first. It shows the menu page and the open button, which
        // TurnPageTo hides again for the animation; in the reverse order both would be visible
        // before the turn begins. It also hides the close button, so EndTurn knows to show the
        // open button.
        ShowMenuPage();
        TurnPageTo(menuPage, false, BookTarget::MainMenu);
    } else if (IsButton(id, profileCloseButton)) {
        ShowMenuPage();
        TurnPageTo(menuPage, false, BookTarget::MainMenu);
    } else if (IsButton(id, deleteButton)) {
        // The count is tested before the question, so with a single profile nobody is asked. The
        // row is read after the answer.
        if (profileList != nullptr && profiles.size() > 1 && askConfirm("delprof") == 1) {
            const int index = profileList->GetSelectedIndex();
            if (index >= 0) {
                game->prefs.DeleteProfile(index);
                ForgetCareerDay();
            }
            RefreshProfiles();
        }
    } else if (IsButton(id, createButton)) {
        OpenCreateProfile(false);
    } else if (IsButton(id, cancelButton)) {
        if (nameDialog != nullptr) {
            nameDialog->Hide();
        }
        EnableProfileButtons();
    } else if (IsButton(id, confirmButton)) {
        ConfirmName();
    }
}

// ---- The book page turn ----

void QCBoard_MainMenu::TurnPageTo(QCCandyWidget* page, bool backward, BookTarget target) {
    turnTarget = target;
    if (page == nullptr) {
        page = menuPage;
        turnTarget = BookTarget::MainMenu;
        SetVisibleIf(profilePage, false);
    } else {
        SetVisibleIf(profileOpenButton, false);
    }
    turnProgress = 0.0f;
    turnBackward = backward;
    // Stored before the null check because EndTurn reads turnPage: with null it skips the page and
    // only sets which boards are visible, instead of working on the page of an earlier turn.
    turnPage = page;
    if (page == nullptr) {
        // Nothing can turn in: the screen changes at once.
        EndTurn();
        return;
    }
    turning = true;

    // The page's board lies above every other board.
    for (Dovra::WidgetContainer* node = page; node->parent != nullptr; node = node->parent) {
        node->parent->RaiseChild(dynamic_cast<Dovra::Widget*>(node));
    }
    // The turning sheet and the cover are siblings of the page, so each board supplies its own; a
    // board without them turns its page without them.
    QCCandyWidget* book = page->ParentWidget();
    if (auto* sheet = ChildAs<QCText>(book, "f_pages")) {
        book->RaiseChild(sheet);
        sheet->SetBackgroundImage(engine->Images()->Find(backward ? "pages_b" : "pages_f"));
    }
    // Shown again by the first animation step.
    page->SetVisible(false);

    // The target board must be visible now for the turn to be seen. The board being left is not
    // hidden here; SetTargetVisibility does that when the turn ends.
    switch (turnTarget) {
    case BookTarget::MainMenu:
        SetVisible(true);
        // The page was just raised above these buttons, so they are brought back in front.
        if (profileCloseButton != nullptr) {
            RaiseChild(profileCloseButton);
        }
        if (profileOpenButton != nullptr) {
            RaiseChild(profileOpenButton);
        }
        break;
    case BookTarget::Help:
        if (QCBoard_Help* help = game->helpBoard) {
            help->SetVisible(true);
            // The arrows stay hidden while the page moves; EndTurn shows them again.
            SetVisibleIf(help->nextButton, false);
            SetVisibleIf(help->previousButton, false);
        }
        break;
    case BookTarget::Career:
        SetVisibleIf(game->careerBoard, true);
        break;
    case BookTarget::Survival:
        SetVisibleIf(game->survivalBoard, true);
        break;
    case BookTarget::HiScores:
        SetVisibleIf(game->hiScoresBoard, true);
        break;
    case BookTarget::None:
        break;
    }
    // Raised last, so the cover lies above the sheet and the buttons raised before it.
    if (QCCandyWidget* cover = book != nullptr ? book->FindChild("f_cover") : nullptr) {
        book->RaiseChild(cover);
    }
}

void QCBoard_MainMenu::Update() {
    if (!turning) {
        QCDialog::Update();
        return;
    }
    QCCandyWidget* book = turnPage->ParentWidget();
    QCCandyWidget* cover = book != nullptr ? book->FindChild("f_cover") : nullptr;
    SetVisibleIf(cover, true);
    turnProgress += FrameTimeSeconds();
    turnPage->SetVisible(true);
    // A long frame may jump straight past the end. No turn frame is applied then, because EndTurn
    // sets the resting positions itself.
    if (turnProgress >= pageturn::DURATION) {
        // The base update does not run in the update that ends the turn.
        EndTurn();
        return;
    }
    ApplyTurnFrame();
    // Raised again at each step because a board may raise its own buttons after starting the turn,
    // as QCBoard_Help::ShowPage does.
    if (cover != nullptr) {
        book->RaiseChild(cover);
    }
    QCDialog::Update();
}

// Places both halves and the sheet for the present moment. The frame is computed from the total
// progress and the direction, not from the last positions, so uneven frame times do not add up to
// an error. Missing parts are skipped.
void QCBoard_MainMenu::ApplyTurnFrame() {
    const PageTurnFrame frame = pageturn::FrameAt(turnProgress, turnBackward);
    QCCandyWidget* left = turnPage->FindChild("left_page");
    QCCandyWidget* right = turnPage->FindChild("right_page");
    if (left != nullptr) {
        left->SetBounds(frame.left.x, frame.left.y, frame.left.width, frame.left.height);
    }
    if (right != nullptr) {
        right->SetBounds(frame.right.x, frame.right.y, frame.right.width, frame.right.height);
        right->SetShift(frame.rightShiftX, 0);
    }
    QCCandyWidget* book = turnPage->ParentWidget();
    if (QCCandyWidget* sheet = book != nullptr ? book->FindChild("f_pages") : nullptr) {
        sheet->SetVisible(true);
        sheet->SetAlpha(frame.sheetAlpha);
        sheet->MoveTo(frame.sheetX, frame.sheetY);
    }
}

// Finishes a turn, or switches boards at once when there is no page. The last applied frame lies
// before the end of the turn, so the halves are set to their exact resting bounds and the right
// half's shift is cleared.
void QCBoard_MainMenu::EndTurn() {
    if (turnPage != nullptr) {
        const PageTurnFrame rest = pageturn::RestFrame();
        for (auto [name, rect] : {std::pair{"left_page", rest.left}, {"right_page", rest.right}}) {
            if (QCCandyWidget* half = turnPage->FindChild(name)) {
                half->SetBounds(rect.x, rect.y, rect.width, rect.height);
                half->SetShift(0, 0);
            }
        }
        QCCandyWidget* book = turnPage->ParentWidget();
        if (book != nullptr) {
            SetVisibleIf(book->FindChild("f_pages"), false);
            SetVisibleIf(book->FindChild("f_cover"), false);
        }
    }
    turning = false;
    // Must precede the switch: the close button counts as visible only if its parents are, and
    // this board may have been hidden until now.
    SetTargetVisibility(turnTarget);
    switch (turnTarget) {
    case BookTarget::MainMenu:
        if (profileCloseButton == nullptr || !profileCloseButton->IsVisibleWithParents()) {
            SetVisibleIf(profileOpenButton, true);
        }
        break;
    case BookTarget::Help:
        if (QCBoard_Help* help = game->helpBoard) {
            for (QCButton* button : {help->nextButton, help->previousButton}) {
                if (button != nullptr) {
                    button->RewindTextures();
                    button->Show();
                }
            }
        }
        break;
    case BookTarget::Career:
        if (QCBoard_Career* career = game->careerBoard) {
            career->SelectCafe(false);
            career->ShowSelectedCafe();
        }
        break;
    default:
        break;
    }
    // Reset only after the switch has used it. turnPage keeps its value, but Update does not read
    // it while turning is false.
    turnTarget = BookTarget::None;
}

// Leaves at most one of these five boards visible. None matches no board and hides them all, which
// is how help returns to the escape menu during play.
void QCBoard_MainMenu::SetTargetVisibility(BookTarget target) {
    SetVisible(target == BookTarget::MainMenu);
    SetVisibleIf(game->careerBoard, target == BookTarget::Career);
    SetVisibleIf(game->helpBoard, target == BookTarget::Help);
    SetVisibleIf(game->hiScoresBoard, target == BookTarget::HiScores);
    SetVisibleIf(game->survivalBoard, target == BookTarget::Survival);
}
