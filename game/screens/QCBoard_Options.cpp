/*
 * Edits the sound, music, mute and full-screen settings, with the stored preference header as the
 * live copy of the first three. Opening copies the header into the widgets and remembers the
 * values; from then on each update carries widget changes into the header and on to the sound bank
 * and music manager. Cancel puts the remembered values into the widgets and lets the same path
 * undo the changes. Apply writes the widgets' values to the header, then applies and saves them;
 * the screen mode waits for that step.
 */
#include "game/screens/QCBoard_Options.h"

#include "engine/base/EngineServices.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SoundBank.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCCheckBox.h"
#include "engine/widgets/QCSlider.h"
#include "framework/core/WidgetManager.h"
#include "game/base/GameServices.h"

QCBoard_Options::QCBoard_Options(EngineServices* engine, const XmlNode& root)
    : QCDialog(nullptr, engine), game(dynamic_cast<GameServices*>(engine)) {
    if (!LoadNamed(root, "options")) {
        return;
    }
    // The fields are filled by AddNamedChild while LoadNamed runs, so this table, which copies the
    // pointers, has to be built after the load.
    const std::pair<const void*, const char*> children[] = {
            {muteBox, "mute_checkbox"},     {fullScreenBox, "fullscreen_checkbox"},
            {cancelButton, "cancel"},       {applyButton, "apply"},
            {soundSlider, "sndvol_slider"}, {musicSlider, "musvol_slider"}};
    for (const auto& [child, childName] : children) {
        if (child == nullptr) {
            LogUiProblem(std::string("dialog 'options': no child '") + childName +
                         "'; its setting keeps the stored value");
        }
    }
    // With the maximum at 100 a slider value is stored as a volume without conversion.
    for (QCSlider* slider : {soundSlider, musicSlider}) {
        if (slider != nullptr) {
            slider->SetMaximum(MAX_VOLUME);
        }
    }
}

QCBoard_Options::~QCBoard_Options() = default;

// A child with a known name but another widget type gives null from the cast and then counts as
// missing.
void QCBoard_Options::AddNamedChild(const std::string& childName, QCCandyWidget* child) {
    if (childName == "mute_checkbox") {
        muteBox = dynamic_cast<QCCheckBox*>(child);
    } else if (childName == "fullscreen_checkbox") {
        fullScreenBox = dynamic_cast<QCCheckBox*>(child);
    } else if (childName == "cancel") {
        cancelButton = dynamic_cast<QCButton*>(child);
    } else if (childName == "apply") {
        applyButton = dynamic_cast<QCButton*>(child);
    } else if (childName == "sndvol_slider") {
        soundSlider = dynamic_cast<QCSlider*>(child);
    } else if (childName == "musvol_slider") {
        musicSlider = dynamic_cast<QCSlider*>(child);
    }
    QCCandyWidget::AddNamedChild(childName, child);
}

// Serves two moments: on opening it fixes the values cancel goes back to, and on apply it gathers
// the values to store. The full-screen flag is the inverse of windowedMode.
void QCBoard_Options::RememberWidgets() {
    const PrefHeader& header = game->prefs.header;
    savedMusic = musicSlider != nullptr ? musicSlider->GetValue() : header.musicVolume;
    savedSound = soundSlider != nullptr ? soundSlider->GetValue() : header.soundVolume;
    savedFullScreen = fullScreenBox != nullptr ? fullScreenBox->IsChecked() : !engine->windowedMode;
    savedMute = muteBox != nullptr ? muteBox->IsChecked() : header.mute != 0;
}

void QCBoard_Options::OnBeforeShow() {
    if (parent != nullptr) {
        parent->RaiseChild(this);
        if (engine->widgetManager) {
            engine->widgetManager->MoveFocusTo(this);
        }
    }
    const PrefHeader& header = game->prefs.header;
    if (fullScreenBox != nullptr) {
        fullScreenBox->SetChecked(!engine->windowedMode);
    }
    if (muteBox != nullptr) {
        muteBox->SetChecked(header.mute != 0);
    }
    if (soundSlider != nullptr) {
        soundSlider->SetValue(header.soundVolume);
    }
    if (musicSlider != nullptr) {
        musicSlider->SetValue(header.musicVolume);
    }
    // Must follow the setters above, because it reads the values back from the widgets. Run
    // earlier, it would remember what the last visit left there, and cancel would restore that.
    RememberWidgets();
    if (engine->Sounds()) {
        engine->Sounds()->Play("window_open");
    }
}

void QCBoard_Options::AcquireImages() {
    QCDialog::AcquireImages();
    const PrefHeader& header = game->prefs.header;
    savedFullScreen = !engine->windowedMode;
    savedMute = header.mute != 0;
    savedSound = header.soundVolume;
    savedMusic = header.musicVolume;
}

void QCBoard_Options::ReleaseImages() { QCDialog::ReleaseImages(); }

void QCBoard_Options::Update() {
    QCDialog::Update();
    // Changes are found by comparing widgets with the header on each update, so a slider being
    // dragged is heard while it moves.
    ApplyLive();
}

void QCBoard_Options::SetSoundVolume(int volume) {
    if (engine->Sounds()) {
        engine->Sounds()->SetVolume(volume);
    }
}

void QCBoard_Options::SetMusicVolume(int volume) {
    if (engine->Music()) {
        engine->Music()->SetVolume(volume);
    }
}

void QCBoard_Options::ApplyLive() {
    // While the screen is hidden its widgets may hold old values; without this test they would
    // overwrite the header.
    if (!visible) {
        return;
    }
    PrefHeader& header = game->prefs.header;
    // Muting sends volume 0 but leaves the volumes in the header alone. With a sound volume of 70,
    // muting stores mute 1 and sends 0; unmuting sends 70 again. The box is handled before the
    // sliders so that they see the new mute state.
    if (muteBox != nullptr && muteBox->IsChecked() != (header.mute != 0)) {
        header.mute = muteBox->IsChecked() ? 1 : 0;
        SetSoundVolume(header.mute != 0 ? 0 : header.soundVolume);
        SetMusicVolume(header.mute != 0 ? 0 : header.musicVolume);
    }
    // A slider moved while muted is only stored; it is heard when the mute is lifted.
    if (soundSlider != nullptr && soundSlider->GetValue() != header.soundVolume) {
        header.soundVolume = soundSlider->GetValue();
        if (header.mute == 0) {
            SetSoundVolume(header.soundVolume);
        }
    }
    if (musicSlider != nullptr && musicSlider->GetValue() != header.musicVolume) {
        header.musicVolume = musicSlider->GetValue();
        if (header.mute == 0) {
            SetMusicVolume(header.musicVolume);
        }
    }
}

void QCBoard_Options::OnButtonClicked(intptr_t buttonId) {
    auto is = [buttonId](const QCButton* button) {
        return button != nullptr && buttonId == reinterpret_cast<intptr_t>(button);
    };
    if (is(cancelButton)) {
        if (musicSlider != nullptr) {
            musicSlider->SetValue(savedMusic);
        }
        if (soundSlider != nullptr) {
            soundSlider->SetValue(savedSound);
        }
        if (fullScreenBox != nullptr) {
            fullScreenBox->SetChecked(savedFullScreen);
        }
        if (muteBox != nullptr) {
            muteBox->SetChecked(savedMute);
        }
        // Called here rather than left to the next update, since Hide follows and ApplyLive does
        // nothing once the screen is invisible. Opened at 40 and dragged to 90, the header holds
        // 90; the slider is back at 40, the two differ, and 40 is stored and, unless muted, sent.
        ApplyLive();
    } else if (is(applyButton)) {
        RememberWidgets();
        // The header is filled before ApplyOptions and Save so that both see the new values. The
        // full-screen flag is stored inverted, as `windowed`.
        PrefHeader& header = game->prefs.header;
        header.musicVolume = savedMusic;
        header.soundVolume = savedSound;
        header.windowed = savedFullScreen ? 0 : 1;
        header.mute = savedMute ? 1 : 0;
        game->prefs.ApplyOptions();
        game->prefs.Save();
    }
    Hide();
}

void QCBoard_Options::OnBeforeHide() {
    // Keyboard focus returns to the game board only when a game is being played; opened from the
    // main menu without one, the focus is left as it is.
    QCBoard_Game* board = GameBoardInstance;
    if (board != nullptr && board->playing && engine->widgetManager) {
        engine->widgetManager->MoveFocusTo(board);
    }
}
