#pragma once
// The built game on a private X server (Xvfb, no window manager), seen and driven as a player
// would: started from bin/ as scripts/run starts it, its window read from the X server, real input
// events only. Tests derive their fixture from GameSessionTest; screens count as shown when the
// sample's buttons are seen on the picture (the large buttons of the sample are teal, the small
// ones red), and every screen waited for is kept as a PNG under build/<build>/<shots folder>/.
// Every wait is bounded; a test fails when the game crashes or stops answering.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/host/Host.h"
#include "tests/platform/XScreenProbe.h"
#include "tests/platform/XvfbServer.h"
#include "tests/xvfb/GameWindow.h"
#include "tests/xvfb/SampleUiPlaces.h"

namespace tovina::test {

constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 600;
// Sanitizer builds of the game start and draw several times slower than a plain one.
constexpr std::chrono::milliseconds kScreenLimit = std::chrono::seconds(60);

enum class Look { TealButton, RedButton };

// Whether the picture shows a button of that look at `rect` (picture coordinates): most of a
// strip across its left part, where no label is, has the button's colour.
bool Shows(const host::Frame& frame, const UiRect& rect, Look look);
// The share of pixels inside `rect` (picture coordinates) in which two pictures differ.
double RegionDifference(const host::Frame& a, const host::Frame& b, const UiRect& rect);
// Whether the window outside the picture's place is black: the letterbox's bars.
bool BarsAreBlack(const host::Frame& window, const XScreenProbe::Place& picture);
// Pixels of the hand cursor's skin colour in a box of the window around the pointer's place: the
// arrow is golden, the buttons teal, the labels white, and none of them is that colour.
int HandPixels(const host::Frame& window, int x, int y);

class GameSessionTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Starts the X server with a desktop of width × height, opens the window kit and the sample's
    // places, and empties the shots folder build/<build>/`shots`. The reason to skip, or empty.
    std::string Prepare(int desktopWidth, int desktopHeight, const std::string& shots);

    // The built game on the test's X server, as scripts/run starts it: no arguments, the real
    // host, the archives next to it.
    void StartGame();
    // False, and the exit status kept, once the game has ended.
    bool GameRuns();
    std::string Output() const;

    UiRect Widget(const std::string& path);
    UiRect SceneObject(const std::string& name);

    // Waits until a picture of the window satisfies `wanted`, a still one unless `moving` (a
    // screen that is only shown for a moment); an empty frame on time-out or when the game
    // ended. The picture is kept as `name`.png, or as `name`-not-reached.png unless `quiet`.
    host::Frame WaitFor(const std::string& name,
                        const std::function<bool(const host::Frame&)>& wanted,
                        std::chrono::milliseconds limit = kScreenLimit, bool moving = false,
                        bool quiet = false);
    // Clicks `rect` until the screen `wanted` comes (a still one unless `moving`: the café in
    // play never holds still). A click that lands while a page still turns or a dialog still
    // pops in is not taken, and a player would click again; each click waits for its share of
    // the limit.
    host::Frame ClickUntil(const UiRect& rect, const std::string& name,
                           const std::function<bool(const host::Frame&)>& wanted,
                           std::chrono::milliseconds limit = kScreenLimit, bool moving = false);
    // A first start's name dialog, `name` typed and created: the main menu. Its pictures are kept
    // as `prefix`-name-dialog and `prefix`-main-menu. False when a screen did not come.
    bool ReachMainMenu(const std::string& name, const std::string& prefix);
    // Quits from the main menu by its Quit button; the game has to end with status 0.
    void QuitFromMainMenu();

    void Keep(const host::Frame& frame, const std::string& name);
    void Click(const UiRect& rect);

    XvfbServer xvfb;
    GameWindow window;
    SampleUiPlaces ui;
    std::string shots;
    std::string outputPath;
    pid_t game = -1;
    int ended = -1;
};

} // namespace tovina::test
