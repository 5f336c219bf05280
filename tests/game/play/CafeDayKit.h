#pragma once
// The headless day harness of the game's tests: a café day played on the real play board
// (QCBoard_Game3) from small documents written into the scratch folder, without a window.
//
// What it does:
// - Makes an engine with a display on the headless desktop (tests/engine/scene/SceneEngine.h) and
//   moves into the scratch folder, where every document below is written (UTF-16 with the mark).
// - WriteUi/WriteConfig/WriteScene/WriteLevel write "cfg\ui.xml" (by default the HUD and
//   mini-game fixtures kHudDialog and kMiniGameDialog), "cfg\cfg.xml", a scene document and
//   "cfg\l<N>.xml" / "cfg\e<N>.xml".
// - Board() builds the play board from the UI document on first use and reads the game
//   configuration (QCBoard_Game::LoadGameConfig), as the game's loading thread does.
// - StartDay loads a level on the board's loading thread and hands it over on this thread (what
//   the engine's loop step does), so the day starts at once: OnLevelStart ran, the briefing was
//   closed, play runs. Career day 1 runs the tutorial script: use another day unless the test is
//   about the tutorial.
// - Frames(n) runs n play frames of 10 ms: the board's update, then the HUD's (what the widget
//   manager's walk does for the board's children).
// - ClickItemByName queues a click on a pick item; the board sees it in the next frame.
// - Message boxes: none are built, so RunMessageBox returns at once, as if answered.
// - Records every sound the game plays by name (PlayGameSound) in `sounds`.
// - Player data: a QCPref of its own in the scratch folder, handed to the board (SetPrefs).
//
// Scene items of the café's own classes join when their parts register them (SetItemClass); the
// engine's "pickable" items serve as click targets meanwhile.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "game/player/QCPref.h"
#include "tests/engine/scene/AnmTestFiles.h"
#include "tests/engine/scene/SceneEngine.h"

class QCBoard_Game3;
class QBoard_Hud;
class QCCandyWidget;

namespace cafetest {

// The dialog "hud" with every widget the HUD binds: lives, splashes (each with a child), the
// career and survival parts with their clocks, the money part's ten values, buttons, the bonus
// displays, two hint pages ("tutorial1", "tutorial3"), the tutorial background and the
// achievement panel with its 4 icons and 15 steps.
extern const char16_t* const kHudDialog;
// The dialog "minigame" with its 16 item buttons ("tray00" ..) and effect texts ("effect_ele00" ..).
extern const char16_t* const kMiniGameDialog;

// A level document: `body` inside "level", the scene document "scene\s.xml".
std::u16string LevelDocument(const std::u16string& body,
                             const std::u16string& attributes = std::u16string());

class CafeDayKit {
public:
    CafeDayKit();
    ~CafeDayKit();

    // The UI document: `dialogs` inside "root" (the HUD fixture when not called).
    void WriteUi(const std::u16string& dialogs);
    // The game configuration: `sections` inside "root".
    void WriteConfig(const std::u16string& sections);
    // The scene document "scene\s.xml": `objects` inside "root/objects", `extra` after it.
    void WriteScene(const std::u16string& objects, const std::u16string& extra = u"");
    void WriteLevel(int level, bool survival, const std::u16string& document);
    // Registers `count` images "format" % 0, 1, ... (files made in the scratch folder).
    void RegisterImages(const char* format, int count);

    QCBoard_Game3& Board();
    QBoard_Hud& Hud();
    // The briefing the day start opens is closed at once (as the player would), so play runs;
    // `keepBriefing` leaves it open (and the game paused).
    void StartDay(int level, bool survival = false, bool keepBriefing = false);
    void Frames(int count);
    // Play frames until the board stopped playing (the day ended), at most `limit` frames; the
    // number of frames run.
    int PlayUntilDayEnds(int limit);
    void ClickItemByName(const std::string& name);

    // A widget of the HUD by its path of names ("right_part/goal_value"); null when missing.
    QCCandyWidget* HudWidget(const std::string& path);
    bool HudShows(const std::string& path);
    // How often a sound of that name was played.
    int Played(const std::string& name) const;

    std::unique_ptr<enginetest::SceneEngine> engine;
    std::optional<enginetest::InScratchFolder> folder;
    QCPref prefs;
    std::vector<std::string> sounds;

private:
    std::unique_ptr<XmlDocument> ui;
    QCBoard_Game3* board = nullptr;
};

} // namespace cafetest
