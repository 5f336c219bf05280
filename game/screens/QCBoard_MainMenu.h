#pragma once
// The main menu, drawn as an open book, built from the dialog "main_menu" of "cfg\ui.xml" on the
// loading thread: the menu page ("main_menu_dlg": career, survival, scores, settings, help, quit),
// the profile page ("select_profile": the list of players with create, select and delete) and the
// name dialog ("create_profile").
//
// Rules kept here:
// - Without a stored profile the name dialog opens with cancel disabled and Escape ignored: a
//   player must exist before anything else. A name already stored (every UTF-16 unit equal) adds
//   nothing; an empty name keeps the dialog open. The last remaining profile cannot be deleted.
// - Creating, selecting or deleting a profile sets the career book's selected day to -1, so the
//   book starts again at the current profile's current day.
// - The book page turn (TurnPageTo) is the one way every book-like board changes screens. It
//   lasts 0.7 s (game/screens/PageTurn.h has the geometry), changes board visibility only through
//   SetVisible (no show hooks run) and, when it ends, leaves exactly the target's board visible
//   (none for target 0). A new turn while one runs starts over with the new page and target.
// - A child missing from the document leaves its field null; every use is tested, so a missing
//   button simply never matches and a turn without its sheet or pages still ends on time.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/widgets/QCDialog.h"
#include "game/player/ProfileRecord.h"

class QCButton;
class QCEditWidget;
class GameServices;
class QCList;

// The board that stays visible when a page turn ends.
enum class BookTarget : int {
    None = 0,
    MainMenu = 1,
    Help = 2,
    Career = 3,
    Survival = 4,
    HiScores = 5,
};

class QCBoard_MainMenu : public QCDialog {
public:
    QCBoard_MainMenu(EngineServices* engine, const XmlNode& root);
    ~QCBoard_MainMenu() override;

    void Update() override;
    void OnKeyDown(int key) override;
    void OnBeforeShow() override;
    void AcquireImages() override;
    void ReleaseImages() override;
    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    void OnButtonClicked(intptr_t buttonId) override;

    // Starts a page turn to `page` (null: back to the menu page, target MainMenu).
    void TurnPageTo(QCCandyWidget* page, bool backward, BookTarget target);
    void ShowMenuPage();
    void OpenProfilePage();
    void OpenCreateProfile(bool cancelDisabled);
    void RefreshProfiles();
    bool IsNewProfileName(const std::u16string& name);

    bool IsTurning() const { return turning; }
    float TurnProgress() const { return turnProgress; }
    const std::vector<ProfileRecord>& Profiles() const { return profiles; }

    // Asks a yes/no question by its key and gives 1 for yes (RunConfirmBox); tests answer here.
    int (*askConfirm)(const std::string& key);

    GameServices* game;
    QCCandyWidget* menuPage = nullptr;
    QCButton* careerButton = nullptr;
    QCButton* survivalButton = nullptr;
    QCButton* scoresButton = nullptr;
    QCButton* settingsButton = nullptr;
    QCButton* helpButton = nullptr;
    QCButton* quitButton = nullptr;
    QCButton* profileOpenButton = nullptr;
    QCDialog* profilePage = nullptr;
    QCButton* createButton = nullptr;
    QCButton* selectButton = nullptr;
    QCButton* profileCloseButton = nullptr;
    QCButton* deleteButton = nullptr;
    QCList* profileList = nullptr;
    QCDialog* nameDialog = nullptr;
    QCButton* cancelButton = nullptr;
    QCButton* confirmButton = nullptr;
    QCEditWidget* nameEntry = nullptr;

private:
    void ConfirmName();
    void EnableProfileButtons();
    // The turn's last step: pages at rest, the target's board alone visible.
    void EndTurn();
    void ApplyTurnFrame();
    void SetTargetVisibility(BookTarget target);
    void ForgetCareerDay();

    std::vector<ProfileRecord> profiles;
    bool turning = false;
    bool turnBackward = false;
    QCCandyWidget* turnPage = nullptr;
    BookTarget turnTarget = BookTarget::None;
    float turnProgress = 0.0f;
};
