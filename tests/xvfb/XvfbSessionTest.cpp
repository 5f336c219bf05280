// A player's first session in the real window, on a private X server (Xvfb) with a wide desktop
// (1280 × 720, no window manager): the built game is started from bin/ as scripts/run starts it,
// full screen as a first start is, and driven by real input events only: through the splash to the
// name dialog, a name typed, the main menu, the career book, the day's comic and briefing, day 1
// with its first tutorial steps clicked where the tutorial asks, the HUD's Menu button and the
// escape menu's Resume, Escape for the escape menu, back to the main menu and Quit. The picture is
// letterboxed at 4:3 between black bars, and clicks land where the picture shows the buttons.
// Every screen is kept as a PNG in build/xvfb-session/<test>/.
// Click places come from the sample café's sources (data/sample), and a screen counts as shown
// when its buttons are seen on the X server's picture: the large buttons of the sample are teal,
// the small ones red. The session fails when the game crashes, stops answering (every wait is
// bounded) or ends with a status other than 0.
// Skips itself, saying why, where Xvfb or the X libraries are missing.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitUntil.h"
#include "tests/xvfb/GameSessionTest.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;
using namespace tovina::test;

// A wide desktop: full screen shows the picture at 960 × 720 from x 160.
constexpr int kDesktopWidth = 1280;
constexpr int kDesktopHeight = 720;
constexpr milliseconds kTutorialLimit = seconds(45);
constexpr milliseconds kLevelLoadLimit = seconds(120);

// Whether a tutorial hint is up: its dark brown text in a band of a line's height somewhere
// inside the panel (the text is centred, so its first line moves with its length), where the
// café behind it has nothing of that colour.
bool ShowsHint(const host::Frame& frame, const UiRect& hint) {
    if (frame.pixels.empty()) {
        return false;
    }
    constexpr int kBand = 35;
    constexpr int kHalfWidth = 120;
    std::vector<size_t> rowText;
    for (int py = hint.y + 10; py < hint.y + hint.height - 10; ++py) {
        size_t text = 0;
        for (int px = hint.MiddleX() - kHalfWidth; px < hint.MiddleX() + kHalfWidth; ++px) {
            const uint32_t p =
                    frame.At(px * frame.width / kPictureWidth, py * frame.height / kPictureHeight);
            const int r = static_cast<int>((p >> 16) & 0xFF);
            const int g = static_cast<int>((p >> 8) & 0xFF);
            const int b = static_cast<int>(p & 0xFF);
            text += std::abs(r - 0x4A) < 30 && std::abs(g - 0x34) < 30 && std::abs(b - 0x26) < 30;
        }
        rowText.push_back(text);
    }
    size_t band = 0;
    for (size_t row = 0; row < rowText.size(); ++row) {
        band += rowText[row];
        if (row >= kBand) {
            band -= rowText[row - kBand];
        }
        if (row + 1 >= kBand && band * 50 > static_cast<size_t>(kBand * 2 * kHalfWidth)) {
            return true;
        }
    }
    return false;
}

double DarkShare(const host::Frame& frame) {
    size_t dark = 0;
    for (uint32_t p : frame.pixels) {
        dark += ((p >> 16) & 0xFF) < 24 && ((p >> 8) & 0xFF) < 24 && (p & 0xFF) < 24;
    }
    return frame.pixels.empty() ? 1.0 : static_cast<double>(dark) / frame.pixels.size();
}

// The game's processor time so far (all threads and the main one), in clock ticks.
bool ProcessorTicks(pid_t pid, long& all, long& main) {
    auto read = [](const std::string& path, long& ticks) {
        std::ifstream in(path);
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t end = stat.rfind(')');
        if (end == std::string::npos) {
            return false;
        }
        std::istringstream fields(stat.substr(end + 2));
        std::string field;
        long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) user = std::stol(field);
            if (i == 15) system = std::stol(field);
        }
        ticks = user + system;
        return true;
    };
    const std::string base = "/proc/" + std::to_string(pid);
    return read(base + "/stat", all) && read(base + "/task/" + std::to_string(pid) + "/stat", main);
}

class XvfbSession : public GameSessionTest {
protected:
    void SetUp() override {
        // Each test keeps its screens apart: the two run side by side.
        const std::string why =
                Prepare(kDesktopWidth, kDesktopHeight,
                        std::string("xvfb-session/") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (!why.empty()) {
            GTEST_SKIP() << "real-window session skipped: " << why;
        }
    }
};

// The profile's name as the player data file stores it: UTF-16, little-endian.
bool FileHoldsWideName(const fs::path& folder, const std::string& name) {
    std::string wide;
    for (char c : name) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    std::error_code code;
    for (const auto& entry : fs::recursive_directory_iterator(folder, code)) {
        if (entry.path().filename() == "pref.dat") {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            if (bytes.find(wide) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST_F(XvfbSession, MenuProfileTutorialEscapeMenuAndQuitByRealInput) {
    const UiRect createButton = Widget("main_menu/create_profile/create");
    const UiRect careerButton = Widget("main_menu/main_menu_dlg/right_page/career");
    const UiRect quitButton = Widget("main_menu/main_menu_dlg/right_page/quit");
    const UiRect playButton = Widget("career_menu/career_dlg/right_page/play_button");
    const UiRect comicNext = Widget("career_menu/comix/next_button");
    const UiRect comicLeft = Widget("career_menu/comix/comix00a/left_page/picture");
    const UiRect comicRight = Widget("career_menu/comix/comix00a/right_page/picture");
    const UiRect startButton = Widget("briefing_dialog/start");
    const UiRect hint = Widget("hud/tutorial1");
    const UiRect resumeButton = Widget("escape_menu/escape_dlg/right_page/resume");
    const UiRect hudMenuButton = Widget("hud/menu_btn");
    const UiRect menuButton = Widget("escape_menu/escape_dlg/right_page/quit");
    const UiRect confirmYes = Widget("dialogbox_2button/btn_yes");
    ASSERT_FALSE(HasFailure());

    StartGame();
    ASSERT_TRUE(window.WaitForWindow(kScreenLimit)) << "no window appeared\n" << Output();
    // Full screen covers the desktop; the picture keeps its aspect between black bars.
    const auto coversDesktop = [&] {
        window.Capture();
        return window.WindowPlace().width == kDesktopWidth &&
               window.WindowPlace().height == kDesktopHeight;
    };
    for (auto until = Clock::now() + kScreenLimit; !coversDesktop() && Clock::now() < until;) {
        std::this_thread::sleep_for(milliseconds(100));
    }
    ASSERT_TRUE(coversDesktop()) << window.WindowPlace().width << " x "
                                 << window.WindowPlace().height;
    EXPECT_EQ(window.PicturePlace().x, 160);
    EXPECT_EQ(window.PicturePlace().width, 960);
    EXPECT_EQ(window.PicturePlace().height, 720);

    // The splash: the first picture that is not the dark start.
    ASSERT_FALSE(WaitFor(
                         "01-splash", [](const host::Frame& f) { return DarkShare(f) < 0.5; },
                         kScreenLimit, true)
                         .pixels.empty())
            << Output();
    // The stamp zooms the page in; once it has settled the splash holds still for a moment.
    const host::Frame settled = window.WaitForStill(seconds(3));
    if (DarkShare(settled) < 0.2 && !Shows(settled, createButton, Look::RedButton)) {
        Keep(settled, "01-splash");
    }

    // A first start has no profile: the name dialog comes up over the main menu.
    ASSERT_FALSE(
            WaitFor("02-name-dialog",
                    [&](const host::Frame& f) { return Shows(f, createButton, Look::RedButton); })
                    .pixels.empty())
            << Output();
    EXPECT_TRUE(BarsAreBlack(window.CaptureWindow(), window.PicturePlace()))
            << "the sides of the desktop are not black bars";
    window.Type("Mia");
    Keep(window.WaitForStill(seconds(10)), "03-name-typed");
    ASSERT_FALSE(ClickUntil(createButton, "04-main-menu",
                            [&](const host::Frame& f) {
                                return Shows(f, careerButton, Look::TealButton) &&
                                       !Shows(f, createButton, Look::RedButton);
                            })
                         .pixels.empty())
            << Output();

    ASSERT_FALSE(
            ClickUntil(careerButton, "05-career-book",
                       [&](const host::Frame& f) { return Shows(f, playButton, Look::TealButton); })
                    .pixels.empty())
            << Output();

    // Day 1 opens with its comic of three pages, then the café loads and the briefing shows.
    host::Frame comic = ClickUntil(playButton, "06-comic", [&](const host::Frame& f) {
        return Shows(f, comicNext, Look::RedButton) && !Shows(f, playButton, Look::TealButton);
    });
    ASSERT_FALSE(comic.pixels.empty()) << Output();
    // Each page is a picture across the spread; the pages share the room, so a new page shows as
    // a change of the people and the texts in that picture.
    const UiRect comicPicture{comicLeft.x, comicLeft.y,
                              comicRight.x + comicRight.width - comicLeft.x, comicLeft.height};
    for (int page = 1; page <= 3; ++page) {
        const host::Frame shown = comic;
        comic = ClickUntil(comicNext, "06-comic-after-click-" + std::to_string(page),
                           [&](const host::Frame& f) {
                               return RegionDifference(shown, f, comicPicture) > 0.04;
                           });
        ASSERT_FALSE(comic.pixels.empty()) << Output();
    }
    // The level loads on its thread behind the load screen, which takes long on a sanitizer build
    // of a busy machine; the briefing then pops in over the café, whose animations go on behind
    // it, so the picture need not hold still: the briefing counts as shown once its button does.
    ASSERT_FALSE(
            WaitFor(
                    "07-briefing",
                    [&](const host::Frame& f) { return Shows(f, startButton, Look::TealButton); },
                    kLevelLoadLimit, true)
                    .pixels.empty())
            << Output();

    const host::Frame inPlay = ClickUntil(
            startButton, "08-day-one",
            [&](const host::Frame& f) { return !Shows(f, startButton, Look::TealButton); },
            kScreenLimit, true);
    ASSERT_FALSE(inPlay.pixels.empty()) << Output();

    // The tutorial: the first client's arrival brings its hint; a click on the client takes the
    // order, the boss walks over and the next hint shows; then the worker's table it points at.
    host::Frame before = inPlay;
    const struct {
        const char* name;
        const char* clickOn; // empty: wait for the hint only
    } steps[] = {
            {"09-hint-first-client", ""},
            {"10-hint-after-the-order", "client_place02"},
            {"11-hint-after-the-first-table", "table01"},
    };
    for (const auto& step : steps) {
        // The first hint comes with the first client; each later one replaces the one before.
        const bool first = *step.clickOn == '\0';
        const auto next = [&](const host::Frame& f) {
            return first ? ShowsHint(f, hint)
                         : ShowsHint(f, hint) && RegionDifference(before, f, hint) > 0.02;
        };
        const host::Frame hinted = first ? WaitFor(step.name, next, kTutorialLimit, true)
                                         : ClickUntil(SceneObject(step.clickOn), step.name, next,
                                                      kTutorialLimit, true);
        ASSERT_FALSE(hinted.pixels.empty()) << "the tutorial did not go on: " << step.name << "\n"
                                            << Output();
        before = hinted;
    }

    // The HUD's Menu button, in the picture's top right corner, pauses the day with the escape
    // menu; Resume goes back to the day.
    ASSERT_FALSE(ClickUntil(hudMenuButton, "12-escape-menu-from-the-hud",
                            [&](const host::Frame& f) {
                                return Shows(f, resumeButton, Look::TealButton);
                            })
                         .pixels.empty())
            << Output();
    ASSERT_FALSE(ClickUntil(
                         resumeButton, "13-day-resumed",
                         [&](const host::Frame& f) {
                             return !Shows(f, resumeButton, Look::TealButton) &&
                                    Shows(f, hudMenuButton, Look::RedButton);
                         },
                         kScreenLimit, true)
                         .pixels.empty())
            << Output();

    // Escape pauses the day with the escape menu too; its last button leaves for the main menu
    // after a confirmation.
    window.PressKey(0xFF1B); // XK_Escape
    ASSERT_FALSE(
            WaitFor("14-escape-menu",
                    [&](const host::Frame& f) { return Shows(f, resumeButton, Look::TealButton); })
                    .pixels.empty())
            << Output();
    ASSERT_FALSE(
            ClickUntil(menuButton, "15-leave-the-day",
                       [&](const host::Frame& f) { return Shows(f, confirmYes, Look::RedButton); })
                    .pixels.empty())
            << Output();
    ASSERT_FALSE(ClickUntil(confirmYes, "16-main-menu-again",
                            [&](const host::Frame& f) {
                                return Shows(f, quitButton, Look::TealButton) &&
                                       !Shows(f, confirmYes, Look::RedButton);
                            })
                         .pixels.empty())
            << Output();

    Click(quitButton);
    const pid_t running = game;
    const int status = tovina::test::WaitForChild(running, 60);
    game = -1;
    EXPECT_EQ(status, 0) << "the game did not end by itself with status 0\n" << Output();
    EXPECT_TRUE(FileHoldsWideName(tovina::test::ScratchDir() + "/data", "Mia"))
            << "the typed name is not in the player data";
}

TEST_F(XvfbSession, TheLetterboxedMainMenuHoversUnderAStillPointerAndRests) {
    const UiRect careerButton = Widget("main_menu/main_menu_dlg/right_page/career");
    const UiRect quitButton = Widget("main_menu/main_menu_dlg/right_page/quit");
    ASSERT_FALSE(HasFailure());

    StartGame();
    ASSERT_TRUE(window.WaitForWindow(kScreenLimit)) << "no window appeared\n" << Output();
    ASSERT_TRUE(ReachMainMenu("Mia", "hover-01")) << Output();
    ASSERT_EQ(window.PicturePlace().x, 160) << "the picture is not letterboxed";

    // The pointer away from every button, then still on the Career button, left of its label.
    window.MoveTo(quitButton.x - 60, quitButton.MiddleY());
    const host::Frame away = window.WaitForStill(seconds(10));
    const int pointX = careerButton.x + 20;
    const int pointY = careerButton.MiddleY();
    window.MoveTo(pointX, pointY);
    const host::Frame over = window.WaitForChange(away, seconds(10), 0.001);
    ASSERT_FALSE(over.pixels.empty()) << "nothing changed under the pointer\n" << Output();
    Keep(over, "hover-03-over-the-career-button");
    // The over face: the button's right part, clear of the cursor, looks otherwise.
    const UiRect rightPart{careerButton.x + careerButton.width * 6 / 10, careerButton.y + 8,
                           careerButton.width * 3 / 10, careerButton.height - 16};
    EXPECT_GT(RegionDifference(away, over, rightPart), 0.3) << "no over face under the pointer";
    // The hand cursor at the pointer (window pixels: the picture is 1.2 times larger, from x 160).
    const host::Frame whole = window.CaptureWindow();
    const int wx = window.PicturePlace().x + pointX * window.PicturePlace().width / kPictureWidth;
    const int wy = window.PicturePlace().y + pointY * window.PicturePlace().height / kPictureHeight;
    EXPECT_GT(HandPixels(whole, wx, wy), 60) << "no hand cursor over the button";

    // Still on the button: the menu rests. Without rest the main thread alone takes a whole core.
    long all0 = 0, main0 = 0, all1 = 0, main1 = 0;
    ASSERT_TRUE(ProcessorTicks(game, all0, main0));
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(seconds(5));
    ASSERT_TRUE(ProcessorTicks(game, all1, main1));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double mainShare = (main1 - main0) / ticks / wall;
    std::printf("still letterboxed menu: %.0f%% of a core (main thread %.0f%%)\n",
                100.0 * (all1 - all0) / ticks / wall, 100.0 * mainShare);
#if !defined(__SANITIZE_THREAD__)
    // Under the thread checker every frame costs several times its work, resting or not.
    EXPECT_LT(mainShare, 0.8) << "the main thread does not rest on a still menu";
#endif
    // The button keeps its over face while the pointer holds still.
    EXPECT_GT(RegionDifference(away, window.Capture(), rightPart), 0.3);

    // The game draws its cursor on the picture only, the system's pointer hidden; on the black
    // bars the system's arrow shows instead, so the pointer never vanishes.
    if (window.SystemPointerPixels() < 0) {
        std::printf("the X server cannot show its pointer's picture: the bars are not checked\n");
    } else {
        EXPECT_EQ(window.SystemPointerPixels(), 0) << "a system pointer over the picture";
        for (const int barX : {-60, kPictureWidth + 60}) {
            window.MoveTo(barX, careerButton.MiddleY());
            EXPECT_TRUE(WaitUntil([&] { return window.SystemPointerPixels() > 20; }, 10))
                    << "no pointer on the bar at picture x " << barX << "\n"
                    << Output();
            window.MoveTo(pointX, pointY);
            EXPECT_TRUE(WaitUntil([&] { return window.SystemPointerPixels() == 0; }, 10))
                    << "the system's pointer stays over the picture";
        }
        EXPECT_GT(HandPixels(window.CaptureWindow(), wx, wy), 60)
                << "no hand cursor back on the button";
    }

    QuitFromMainMenu();
}
