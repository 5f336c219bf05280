#pragma once
// The options screen, built from the dialog "options" of "cfg\ui.xml": sound and music sliders
// (0 to 100), a mute and a full-screen check box, cancel and apply. Reached from the main menu and
// the escape menu.
//
// Rules kept here:
// - Showing it loads the widgets from the stored options (the full-screen box from the screen
//   mode in use) and remembers them; every slider move and mute click is heard at once, through
//   the stored header, before apply.
// - Cancel puts the remembered values back (the header and the volumes with them) without writing
//   the player data; apply stores the widgets' values, applies them (the screen mode switched when
//   it differs) and saves the player data. Either button hides the screen.
// - A child the document lacks is named in the debugger log at load; the setting it stands for
//   then keeps its stored value.

#include "engine/widgets/QCDialog.h"

class GameServices;
class QCButton;
class QCCheckBox;
class QCSlider;
struct PrefHeader;

class QCBoard_Options : public QCDialog {
public:
    static constexpr int MAX_VOLUME = 100;

    QCBoard_Options(EngineServices* engine, const XmlNode& root);
    ~QCBoard_Options() override;

    void Update() override;
    void OnBeforeShow() override;
    void OnBeforeHide() override;
    void AcquireImages() override;
    void ReleaseImages() override;
    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    void OnButtonClicked(intptr_t buttonId) override;

    // While the screen is visible: a mute box or a slider that differs from the header goes into
    // the header and is heard at once.
    void ApplyLive();

    QCCheckBox* muteBox = nullptr;
    QCCheckBox* fullScreenBox = nullptr;
    QCButton* cancelButton = nullptr;
    QCButton* applyButton = nullptr;
    QCSlider* soundSlider = nullptr;
    QCSlider* musicSlider = nullptr;
    int savedSound = MAX_VOLUME;
    int savedMusic = MAX_VOLUME;
    bool savedFullScreen = false;
    bool savedMute = false;
    GameServices* game;

private:
    // The remembered values from the widgets (a missing one gives the stored value).
    void RememberWidgets();
    void SetSoundVolume(int volume);
    void SetMusicVolume(int volume);
};
