// The options screen: slider moves and mute clicks heard at once, cancel putting the remembered
// values back without writing the player data, apply storing, switching the screen mode and
// saving, and a document that lacks the screen's children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/board/QCBoard_Game.h"
#include "engine/media/MusicManager.h"
#include "engine/media/SoundBank.h"
#include "engine/widgets/QCCheckBox.h"
#include "engine/widgets/QCSlider.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_Options.h"
#include "tests/game/player/PlayerDataFixture.h"
#include "tests/game/screens/ScreenTestGame.h"

namespace gametest {
namespace {

// The sliders are given no range here, so the maximum of 100 that the first test expects does not
// come from this document.
const char16_t* const kOptionsUi =
        u"<root><element type=\"qcdialog\" name=\"options\" width=\"400\" height=\"300\">"
        u"<element type=\"qccheckbox\" name=\"mute_checkbox\" width=\"20\" height=\"20\"/>"
        u"<element type=\"qccheckbox\" name=\"fullscreen_checkbox\" y=\"30\" width=\"20\" "
        u"height=\"20\"/>"
        u"<element type=\"qcbutton\" name=\"cancel\" y=\"60\" width=\"80\" height=\"20\"/>"
        u"<element type=\"qcbutton\" name=\"apply\" y=\"90\" width=\"80\" height=\"20\"/>"
        u"<element type=\"qcslider\" name=\"sndvol_slider\" y=\"120\" width=\"200\" "
        u"height=\"20\"/>"
        u"<element type=\"qcslider\" name=\"musvol_slider\" y=\"150\" width=\"200\" "
        u"height=\"20\"/>"
        u"</element></root>";

// The screen-mode switches the game is asked for, recorded.
class OptionsGame : public ScreenTestGame {
public:
    // The test's name becomes a folder of its own, so one test never reads the pref.dat another
    // has written.
    explicit OptionsGame(const std::string& test) {
        prefs.SetFilePath(enginetest::ScratchFile("options/" + test + "/pref.dat"));
    }
    // The switch is recorded and the mode taken over; the window itself is not rebuilt while
    // the loop runs.
    void ApplyScreenMode(bool windowed) override {
        // Tests compare the whole list, so a switch that is asked for twice or without need shows
        // up as well.
        switches.push_back(windowed);
        windowedMode = windowed;
    }
    // The screen over stored options of music 35, sound 80, sound on, in a window.
    QCBoard_Options* Open() {
        prefs.header.musicVolume = 35;
        prefs.header.soundVolume = 80;
        prefs.header.mute = 0;
        prefs.header.windowed = 1;
        prefs.ApplyOptions();
        // Writing the file now gives the tests stored bytes to compare with later. EXPECT is used
        // because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(prefs.Save());
        auto* options = new QCBoard_Options(this, LoadUi(kOptionsUi));
        widgetManager->AddChild(options);
        options->Show();
        // Comes last, so that switches asked for while setting up are forgotten and the list holds
        // only what the test itself causes.
        switches.clear();
        return options;
    }
    // Reads the file from disk, not the header in memory, and so shows only what was really saved.
    Bytes FileBytes() { return ReadFileBytes(prefs.FilePath()); }

    std::vector<bool> switches;
};

// The screen is told which button was clicked by the button's address as an integer; a null button
// gives 0.
intptr_t Id(QCButton* button) { return reinterpret_cast<intptr_t>(button); }

TEST(OptionsScreen, ShowingItLoadsTheWidgetsFromTheStoredOptions) {
    OptionsGame game("show");
    // The test body runs as a script inside Play, which passes the game as its base class. The
    // cast back is valid because the object handed to Play is an OptionsGame.
    game.script = [](ScreenTestGame& g) {
        auto& og = static_cast<OptionsGame&>(g);
        QCBoard_Options* options = og.Open();
        ASSERT_NE(options->muteBox, nullptr);
        ASSERT_NE(options->musicSlider, nullptr);
        EXPECT_EQ(options->musicSlider->maximum, 100);
        EXPECT_EQ(options->soundSlider->maximum, 100);
        EXPECT_EQ(options->musicSlider->GetValue(), 35);
        EXPECT_EQ(options->soundSlider->GetValue(), 80);
        EXPECT_FALSE(options->muteBox->IsChecked());
        // The box says full screen while the game keeps windowed, so the two are always opposite.
        EXPECT_EQ(options->fullScreenBox->IsChecked(), !og.windowedMode);
        // These remembered copies are taken when the screen is shown; they are what cancel goes
        // back to.
        EXPECT_EQ(options->savedMusic, 35);
        EXPECT_EQ(options->savedSound, 80);
        EXPECT_EQ(og.widgetManager->focusWidget, options);
    };
    Play(game);
}

TEST(OptionsScreen, CancelPutsTheVolumesBackAtOnceAndWritesNothing) {
    OptionsGame game("cancel");
    game.script = [](ScreenTestGame& g) {
        auto& og = static_cast<OptionsGame&>(g);
        QCBoard_Options* options = og.Open();
        // Taken after Open has saved, so a later difference could only come from the screen
        // writing the file.
        const Bytes before = og.FileBytes();
        options->musicSlider->SetValue(0);
        options->soundSlider->SetValue(10);
        // Setting a slider alone is not enough for this check: Update carries its value to the
        // heard volume and to the header in memory, while the file stays as it was.
        options->Update();
        EXPECT_EQ(MusicManager::GetVolume(), 0);
        EXPECT_EQ(SoundBank::Volume(), 10);
        EXPECT_EQ(og.prefs.header.musicVolume, 0);

        // No Update follows, so the click itself has to restore the heard volumes, the header and
        // the sliders.
        options->OnButtonClicked(Id(options->cancelButton));
        EXPECT_EQ(MusicManager::GetVolume(), 35);
        EXPECT_EQ(SoundBank::Volume(), 80);
        EXPECT_EQ(og.prefs.header.musicVolume, 35);
        EXPECT_EQ(og.prefs.header.soundVolume, 80);
        EXPECT_EQ(options->musicSlider->GetValue(), 35);
        EXPECT_FALSE(options->visible);
        EXPECT_EQ(og.FileBytes(), before);
        EXPECT_TRUE(og.switches.empty());
    };
    Play(game);
}

// Keeps heard and stored volumes apart: mute brings the heard ones to 0 while the header keeps the
// values to return to.
TEST(OptionsScreen, MuteSilencesAtOnceAndUnmutingRestoresTheStoredVolumes) {
    OptionsGame game("mute");
    game.script = [](ScreenTestGame& g) {
        auto& og = static_cast<OptionsGame&>(g);
        QCBoard_Options* options = og.Open();
        options->muteBox->SetChecked(true);
        options->Update();
        EXPECT_EQ(MusicManager::GetVolume(), 0);
        EXPECT_EQ(SoundBank::Volume(), 0);
        EXPECT_EQ(og.prefs.header.mute, 1);
        // A slider moved while muted is stored but not heard.
        options->soundSlider->SetValue(50);
        options->Update();
        EXPECT_EQ(SoundBank::Volume(), 0);
        EXPECT_EQ(og.prefs.header.soundVolume, 50);
        options->muteBox->SetChecked(false);
        options->Update();
        // Sound returns at 50, the value set during the mute, and music at 35, which was never
        // moved.
        EXPECT_EQ(SoundBank::Volume(), 50);
        EXPECT_EQ(MusicManager::GetVolume(), 35);
        // Hidden, the screen no longer changes anything.
        options->Hide();
        // The box is ticked after hiding, so an Update that still read the widgets would set mute
        // to 1 and silence the sound.
        options->muteBox->SetChecked(true);
        options->Update();
        EXPECT_EQ(og.prefs.header.mute, 0);
        EXPECT_EQ(SoundBank::Volume(), 50);
    };
    Play(game);
}

TEST(OptionsScreen, ApplyStoresTheWidgetsSwitchesTheScreenModeWhenItChangedAndSaves) {
    for (bool toggleFullScreen : {false, true}) {
        SCOPED_TRACE(toggleFullScreen ? "full screen ticked" : "same screen mode");
        OptionsGame game(toggleFullScreen ? "apply-switch" : "apply-same");
        game.script = [&](ScreenTestGame& g) {
            auto& og = static_cast<OptionsGame&>(g);
            QCBoard_Options* options = og.Open();
            const bool wasWindowed = og.windowedMode;
            if (toggleFullScreen) {
                // Full screen is ticked exactly when the game was windowed, which asks for the
                // opposite of the present mode.
                options->fullScreenBox->SetChecked(wasWindowed);
            }
            options->soundSlider->SetValue(70);
            options->musicSlider->SetValue(20);
            options->muteBox->SetChecked(true);
            // The widgets were changed without an Update, so apply has to read them itself.
            options->OnButtonClicked(Id(options->applyButton));

            const bool windowed = toggleFullScreen ? !wasWindowed : wasWindowed;
            // A changed mode must be asked for exactly once, an unchanged one not at all.
            EXPECT_EQ(og.switches,
                      toggleFullScreen ? std::vector<bool>{windowed} : std::vector<bool>{});
            EXPECT_EQ(og.windowedMode, windowed);
            const Bytes file = og.FileBytes();
            // Guards the reads below, the furthest of which is at offset 29; a shorter file ends
            // the script here.
            ASSERT_GE(file.size(), 40u);
            // The two volumes are ints at offsets 20 (music) and 24 (sound), followed by single
            // bytes for windowed at 28 and mute at 29.
            EXPECT_EQ(IntAt(file, 20), 20);
            EXPECT_EQ(IntAt(file, 24), 70);
            EXPECT_EQ(file[28], windowed ? 1 : 0);
            EXPECT_EQ(file[29], 1);
            // Music is stored as 20 but heard at 0, since mute was applied along with it.
            EXPECT_EQ(MusicManager::GetVolume(), 0);
            // Apply also moves the remembered values, so they now match what was stored and not
            // what Open set up.
            EXPECT_EQ(options->savedSound, 70);
            EXPECT_TRUE(options->savedMute);
            EXPECT_FALSE(options->visible);
        };
        Play(game);
    }
}

TEST(OptionsScreen, HidingGivesThePlayingBoardTheFocus) {
    OptionsGame game("focus");
    game.script = [](ScreenTestGame& g) {
        auto& og = static_cast<OptionsGame&>(g);
        QCBoard_Options* options = og.Open();
        // With a board playing, closing the options has to hand the focus back to it; showing the
        // screen had taken the focus.
        og.gameBoard->playing = true;
        options->OnButtonClicked(Id(options->cancelButton));
        EXPECT_EQ(og.widgetManager->focusWidget, og.gameBoard);
    };
    Play(game);
}

TEST(OptionsScreen, ADocumentWithoutItsChildrenKeepsTheStoredOptions) {
    OptionsGame game("bare");
    game.script = [](ScreenTestGame& g) {
        auto& og = static_cast<OptionsGame&>(g);
        og.prefs.header.musicVolume = 35;
        og.prefs.header.soundVolume = 80;
        const bool windowed = og.windowedMode;
        og.switches.clear();
        // The game's own options board, from a dialog without children.
        QCBoard_Options* options = og.optionsBoard;
        ASSERT_EQ(options->muteBox, nullptr);
        options->Show();
        options->Update();
        // With no buttons there is no real id to send. 0 is what a null button's address converts
        // to, and the screen has to close on it without touching the missing widgets.
        options->OnButtonClicked(0);
        EXPECT_FALSE(options->visible);
        // A screen with only its apply button stores and saves what was stored.
        auto* applyOnly = new QCBoard_Options(
                &og, og.LoadUi(u"<root><element type=\"qcdialog\" name=\"options\" "
                               u"width=\"400\" height=\"300\"><element type=\"qcbutton\" "
                               u"name=\"apply\" width=\"80\" height=\"20\"/></element></root>"));
        og.widgetManager->AddChild(applyOnly);
        ASSERT_NE(applyOnly->applyButton, nullptr);
        applyOnly->Show();
        applyOnly->Update();
        applyOnly->OnButtonClicked(Id(applyOnly->applyButton));
        EXPECT_FALSE(applyOnly->visible);
        // Offset 20 is the stored music volume. With no slider to read, apply has to save the 35
        // from the header and not a default such as 0.
        EXPECT_EQ(IntAt(og.FileBytes(), 20), 35);
        EXPECT_EQ(og.prefs.header.musicVolume, 35);
        EXPECT_EQ(og.prefs.header.soundVolume, 80);
        // Without the full screen box, apply must not take the missing tick for a wish to change
        // the mode.
        EXPECT_EQ(og.windowedMode, windowed);
        EXPECT_TRUE(og.switches.empty());
    };
    Play(game);
}

} // namespace
} // namespace gametest
