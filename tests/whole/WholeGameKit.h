#pragma once
// The whole game in a test: the game's application (QCEngine3) started headless from the sample
// café's archives next to the test program, played by a script through the host's input events.
//
// How it runs:
// - Play() runs the game's main loop on this thread and the script on a thread of its own, in
//   lockstep: the game waits at the start of every update until the script grants updates, and
//   the script runs only while the game waits there (after the previous update's frame was drawn).
//   So the script sees a still game and nested loops (message boxes) go on like any other.
// - Input goes in as the host's mouse and key events and travels the real path (window messages,
//   the deferred queue, the widget manager); it takes effect in the updates that follow.
// - The run's seed is fixed (1 unless SeedWith names another), so the random generators of the
//   main thread and of the level-loading threads draw the same in every run.
// - The player data lives in a folder of the kit's own (pref.dat there; a GamesOwnFolder start
//   lets the game choose it, as the program does); the headless host's
//   virtual clock makes every update 10 ms of game time, and no update runs while a loading
//   thread works (loading takes real time), so every run sees the same updates. The script starts
//   once the game's boards are built and never runs while a load is under way.
// - When the script returns (or fails an assertion) the game quits; a game that ends on its own
//   makes Updates() give false.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/host/Host.h"

class QCCandyWidget;
class QCEngine3;
namespace Dovra {
class Widget;
struct IntPoint;
} // namespace Dovra

namespace wholetest {

class WholeGame;

class WholeGameKit {
public:
    WholeGameKit();
    // The next start of the game on the player data of an earlier kit (its DataFolder()); the
    // registry settings are the process's own, so they carry over too.
    explicit WholeGameKit(const std::string& dataFolder);
    // A start whose player data is where the game itself puts it, as the program's is: in
    // $XDG_DATA_HOME or the home folder, by the folder rule (DataFolder() then names it).
    struct GamesOwnFolder {};
    explicit WholeGameKit(GamesOwnFolder);
    ~WholeGameKit();
    WholeGameKit(const WholeGameKit&) = delete;
    WholeGameKit& operator=(const WholeGameKit&) = delete;

    // Before Play: the game starts full screen (on whatever desktop the test set on the host), and
    // with the random generators it seeds itself instead of the kit's fixed seeds.
    void StartFullScreen();
    void KeepTheGamesOwnSeeds();
    // Before Play: the fixed seed of the run is `seed` instead of 1, as another start of the
    // program (with another clock) would have another.
    void SeedWith(uint32_t seed);
    // Before Play: a hook the game calls after every update it ran.
    void AfterEveryUpdate(std::function<void(QCEngine3&)> hook);
    // Before Play: the game starts full screen with hardware 3D on a desktop of that size, as a
    // first start does; on a desktop wider than 4:3 the picture is letterboxed (presented at
    // 960 × 720 from x 160 of a 1280 × 720 mode). Mouse input given in the picture's coordinates
    // is placed through the same rectangle.
    void FullScreenOn(int desktopWidth, int desktopHeight);

    // Starts the game and runs `script` beside it until the script returns; the game then quits.
    void Play(const std::function<void(WholeGameKit&)>& script);

    // --- For the script ---
    QCEngine3& Game();
    // Lets `count` updates run; false when the game ended first.
    bool Updates(int count);
    // Lets `count` updates run without waiting for a load under way, as the game runs for a player
    // while a level loads; false when the game ended first. For scripts that act during a load
    // only: what those updates see depends on the loading thread's pace.
    bool UpdatesWhileLoading(int count);
    // Runs updates until `done` holds (checked before each one), at most `limit`; false when the
    // limit was reached or the game ended.
    bool UpdateUntil(const std::function<bool()>& done, int limit);
    // Updates until the splash has ended and the main menu shows, at most `limit`.
    bool UntilMainMenu(int limit = 2000);
    // From the start: the main menu, then `name` typed into the name dialog a first player gets
    // and Enter; true once the profile is stored and the dialog has gone.
    bool CreateFirstProfile(const std::u16string& name);
    // From the main menu: "career" clicked, then updates until the book's page has turned in and
    // 40 more; false when it never does.
    bool OpenCareerBook();
    // From the main menu: "Profiles" clicked, then updates until the profile page has turned in
    // and 30 more; false when it never does.
    bool OpenProfilePage();
    // From the main menu: "Settings" clicked, then updates until the options screen shows and 50
    // more, while it pops in; false when it never does.
    bool OpenOptions();
    // From the main menu: the options screen opened, its full-screen box clicked and Apply, which
    // makes the window anew in the other screen mode; false when the options screen never went.
    bool SwitchScreenModeOnOptions();

    // A widget by a path of names: the first part names a board (its dialog name, "game" for the
    // play board), each further part a widget anywhere below the one before. Null when missing.
    QCCandyWidget* Find(const std::string& path);
    // Widget and all its parents visible.
    bool Shows(const std::string& path);

    // Mouse input at screen coordinates (the application's; sent at the window's pixel that the
    // game maps back onto them, so they land the same full screen): move there, press and
    // release the left button.
    void ClickAt(int x, int y);
    void MoveTo(int x, int y);
    // The pointer moved to (x, y) and the wheel turned there by `notches` (positive: away from
    // the player), one host wheel event of 120 per notch.
    void WheelAt(int x, int y, int notches);
    // Clicks the middle of a widget's screen rectangle; false (and nothing sent) when it is null.
    bool Click(Dovra::Widget* widget);
    // Clicks the widget the path names; false when it is missing or hidden.
    bool Click(const std::string& path);
    // Clicks a scene item of the level in play at a point of its region where it is the item the
    // board's hover chooses (the first pickable one in name order); false when the item is
    // missing or no such point exists.
    bool ClickItem(const std::string& name);
    // Moves the pointer to that point of the item without a click; false as for ClickItem.
    bool MoveToItem(const std::string& name);
    // A key pressed and released, with the control character the host sends after its key-down
    // (Enter, Escape, Backspace, Tab).
    void Press(uint32_t virtualKey);
    // `key` pressed and released while the `held` keys are down (pressed in order, released in
    // reverse), as a player holds Shift or Ctrl and Alt.
    void PressWith(std::initializer_list<uint32_t> held, uint32_t key);
    // Characters as typed, one character event each.
    void Type(const std::u16string& text);

    // The last frame the game presented. One update in ten is drawn (drawing is most of the
    // cost of an update and no rule of the game depends on it).
    host::Frame Frame() const;
    // From now on one update in `count` is drawn (and the ones a golden frame needs): a long run
    // through many days draws less.
    void DrawOneIn(int count) { drawOneIn_ = count < 1 ? 1 : count; }
    // Runs updates, drawn, until one presents a frame, and compares that frame with the PNG tests/data/whole/<name>.png;
    // with TOVINA_UPDATE_GOLDEN=1 writes it instead. Mismatches are reported as test failures
    // naming the first pixel.
    void ExpectFrameMatchesGolden(const std::string& name);

    // The folder holding pref.dat.
    const std::string& DataFolder() const { return dataFolder_; }
    std::string PrefPath() const;

private:
    friend class WholeGame;
    // Called by the game at the start of every update: waits for the script's grant.
    bool TakeUpdate();
    // Waits (in real time) while the game loads; false when it never finishes.
    bool WaitForLoading();
    // Lets one update run and waits until the game stands at the next one (GrantDuringLoad does
    // not wait for a load before and after).
    bool Grant();
    bool GrantDuringLoad();
    // The point ClickItem and MoveToItem use; false when the item is missing or has none.
    bool PointOnItem(const std::string& name, Dovra::IntPoint& out);
    // The window's pixel the game maps onto the application's point (x, y).
    void ToWindow(int& x, int& y) const;

    std::unique_ptr<WholeGame> game_;
    std::string dataFolder_;
    struct Lockstep;
    std::unique_ptr<Lockstep> step_;
    // The next update is drawn (set and read only while the game stands at an update's start).
    bool drawNext_ = false;
    // Updates from one drawn update to the next (set only while the game stands at an update).
    int drawOneIn_ = 10;
};

// The folders a start of the game keeps its files in, as XDG_CONFIG_HOME and XDG_DATA_HOME name
// them: the settings and the program's data.
struct Places {
    // "config" and "data" in the folder `top`, which is made afresh (empty).
    static Places Below(const std::string& top);
    std::string config;
    std::string data;
    // The settings key's folder.
    std::string Key() const;
    // pref.dat's folder.
    std::string Saves() const { return data + "/Qeldar Games/Tovina"; }
};

// Counts a widget's appearances (each time it turns visible) while the game updates.
class AppearanceCounter {
public:
    AppearanceCounter(WholeGameKit& kit, const Dovra::Widget& widget)
        : kit_(kit), widget_(widget) {}
    // WholeGameKit::UpdateUntil, looking at the widget before every look at `done`.
    bool UpdateUntil(const std::function<bool()>& done, int limit);
    int Count() const { return count_; }

private:
    WholeGameKit& kit_;
    const Dovra::Widget& widget_;
    bool wasShown_ = false;
    int count_ = 0;
};

} // namespace wholetest
