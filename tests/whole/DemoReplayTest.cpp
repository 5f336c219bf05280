// A survival session of the real game recorded into a demo full screen, letterboxed on a wide
// desktop, with the game's own random seeds and its levels loaded on the level-loading thread,
// then played back windowed in fresh processes, at plain speed and fast-forwarded from the start:
// every update sees the same state, the run ends at the same update in the same state, and
// pref.dat is byte for byte the recording's. And a menu session played back in a window grown to a
// wide shape shows the same pictures with the real pointer on the picture or on a black bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "engine/widgets/QCCandyWidget.h"
#include "framework/base/MersenneTwister.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "framework/render/DDInterface.h"
#include "game/app/QCEngine3.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/CRandom.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"
#include "tests/whole/CareerRoute.h"
#include "tests/whole/SurvivalPlayer.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::SurvivalPlayer;
using wholetest::WholeGameKit;

const char* const RoleVariable = "TOVINA_DEMO_REPLAY_ROLE";
const char* const OutVariable = "TOVINA_DEMO_REPLAY_OUT";
const char* const FolderVariable = "TOVINA_DEMO_REPLAY_FOLDER";

// What the run looks like after an update: noted every 25 updates and whenever the level, the
// play or the money changes, so a replay that leaves the recorded path shows where.
class RunTrace {
public:
    void After(QCEngine3& game) {
        // The boards belong to the loading thread until the main thread took its end over.
        if (!game.loadingHandled) {
            return;
        }
        const QCBoard_Game3* board = game.gameBoard;
        std::ostringstream line;
        if (board != nullptr && board->IsLoading()) {
            // The level belongs to the level-loading thread until the main thread takes it over.
            line << "loading";
        } else if (board != nullptr) {
            line << "level " << board->loadedLevel << (board->survival ? " survival" : "")
                 << (board->playing ? " playing" : "") << " money " << board->money << " lives "
                 << board->lives << " stage " << board->stageCounter
                 << (board->CanPlay() ? " can play" : "") << (game.appActive ? " active" : "");
        }
        if (line.str() != last_ || game.updatesRun % 25 == 0) {
            last_ = line.str();
            text_ << game.updatesRun << ": " << last_ << "\n";
        }
    }
    // The run's end: its last update and the next draw of each random generator of the main
    // thread, which every draw of the run has moved on.
    std::string Ended(QCEngine3& game) {
        text_ << "ended at " << game.updatesRun << " rand " << win32::rand() << " mt "
              << Dovra::gMersenneTwister.Next() << "\n";
        return text_.str();
    }

private:
    std::ostringstream text_;
    std::string last_;
};

// The game as a player starts it to watch a demo: a window on the host's default desktop, its
// player data in a folder of its own. Every tenth update is drawn, as in the kit.
class PlaybackGame : public QCEngine3 {
public:
    PlaybackGame() { windowedMode = true; }
    void RunUpdate() override {
        QCEngine3::RunUpdate();
        trace.After(*this);
    }
    bool DrawFrame() override {
        if (updatesRun - drawnAt_ >= 10) {
            drawnAt_ = updatesRun;
            for (Dovra::Widget* board : widgetManager->children) {
                board->dirty = true;
            }
            const bool drawn = QCEngine3::DrawFrame();
            host::Frame frame;
            if (noteFrames && host::Headless()->ReadScreen(frame)) {
                // FNV-1a over the picture shown.
                uint64_t hash = 14695981039346656037ull;
                for (uint32_t pixel : frame.pixels) {
                    hash = (hash ^ pixel) * 1099511628211ull;
                }
                frames << updatesRun << " " << frame.width << "x" << frame.height << " " << hash
                       << "\n";
            }
            return drawn;
        }
        updatedSinceDraw = false;
        return true;
    }
    RunTrace trace;
    // With `noteFrames`, each picture shown, by its update.
    bool noteFrames = false;
    std::ostringstream frames;

private:
    int drawnAt_ = -10;
};

std::string FileBytes(const std::string& path) { return tovina::test::ReadFile(path); }

// The first line where two traces part, with the line the other has there; empty when equal.
std::string FirstDifference(const std::string& played, const std::string& recorded) {
    std::istringstream a(played);
    std::istringstream b(recorded);
    std::string lineA;
    std::string lineB;
    while (true) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB) {
            return "";
        }
        if (!moreA || !moreB || lineA != lineB) {
            return "played \"" + (moreA ? lineA : "(end)") + "\" where the recording had \"" +
                   (moreB ? lineB : "(end)") + "\"";
        }
    }
}

// The recorded session: a first profile, the survival café, some clients served, then none, so
// the run ends and its score goes into pref.dat, and the window is closed after it.
void PlaySession(WholeGameKit& k) {
    QCEngine3& game = k.Game();
    QCBoard_Game3& board = *game.gameBoard;
    // Full screen on the wide desktop: the application's 800 x 600 letterboxed at 960 x 720.
    const Dovra::IntRect& shown = game.widgetManager->windowRect;
    EXPECT_FALSE(game.windowedMode);
    EXPECT_EQ(shown.width, 960);
    EXPECT_EQ(shown.height, 720);
    EXPECT_EQ(shown.x, 160);

    ASSERT_TRUE(k.CreateFirstProfile(u"Demi"));
    ASSERT_TRUE(k.Click("main_menu/survival"));
    ASSERT_TRUE(k.UpdateUntil([&] { return !game.mainMenuBoard->visible; }, 300));
    ASSERT_TRUE(k.Click("survival_menu/play_button"));
    ASSERT_NO_FATAL_FAILURE(wholetest::StartFromTheBriefing(k));

    SurvivalPlayer player(k);
    ASSERT_TRUE(player.PlayUntil([&] { return board.money >= 40; }, 6000))
            << "money " << board.money;
    player.serving = false;
    ASSERT_TRUE(player.PlayUntil([&] { return !board.playing; }, 20000)) << board.lives;
    // The run's end goes on to the score tables or the café choice, where the window is closed.
    ASSERT_TRUE(k.UpdateUntil([&] { return !board.visible; }, 600));
    ASSERT_TRUE(k.Updates(50));
    host::Headless()->PushSimple(host::EventType::Close);
    EXPECT_FALSE(k.Updates(20)) << "the game did not quit";
}

struct Playback {
    std::string folder;
    pid_t child = -1;
    std::string trace;
    std::string pref;
};

// Starts the demo's playback in a fresh process, in the folder `name`, in the child role `role`.
Playback StartPlaybackAs(const std::string& dir, const std::string& demo, const std::string& name,
                         const std::string& role) {
    Playback played;
    played.folder = dir + "/" + name;
    std::filesystem::create_directories(played.folder);
    played.child = tovina::test::StartTestChild(
            "ChildProcess.DemoReplayRole",
            {std::string(RoleVariable) + "=" + role,
             std::string(OutVariable) + "=" + played.folder + "/trace.txt",
             std::string(FolderVariable) + "=" + played.folder,
             std::string(Dovra::DeveloperDiagnostics::OptionsVariable) + "=-play -demofile " +
                     demo},
            played.folder + "/child.log");
    EXPECT_GT(played.child, 0);
    return played;
}

// Starts the demo's playback; `fastForward` types M (run to the end) at the start.
Playback StartPlayback(const std::string& dir, const std::string& demo, bool fastForward) {
    const std::string name = fastForward ? "fast" : "plain";
    return StartPlaybackAs(dir, demo, name, name);
}

// Starts the demo's playback in a window grown to a wide shape, with the real pointer held at
// (`x`, `y`) of the window's client area; it notes every picture it shows.
Playback StartPointerPlayback(const std::string& dir, const std::string& demo,
                              const std::string& name, int x, int y) {
    return StartPlaybackAs(dir, demo, name,
                           "pointer " + std::to_string(x) + " " + std::to_string(y));
}

// Waits for the playback's end and reads its trace and pref.dat.
void FinishPlayback(Playback& played) {
    if (played.child <= 0) {
        return;
    }
    EXPECT_EQ(tovina::test::WaitForChild(played.child, 600), 0)
            << tovina::test::ReadFile(played.folder + "/child.log");
    played.trace = tovina::test::ReadFile(played.folder + "/trace.txt");
    played.pref = FileBytes(played.folder + "/pref.dat");
}

} // namespace

TEST(ChildProcess, DemoReplayRole) {
    const char* role = std::getenv(RoleVariable);
    if (role == nullptr) {
        GTEST_SKIP() << "runs only as a child process of the demo replay test";
    }
    host::HeadlessHost* h = host::Headless();
    h->Reset();
    if (std::string(role) == "fast") {
        h->PushChar(u'm'); // the playback key: run to the end
    }
    int pointerX = 0;
    int pointerY = 0;
    const bool pointer = std::sscanf(role, "pointer %d %d", &pointerX, &pointerY) == 2;
    if (pointer) {
        h->SetDesktop(host::DesktopMode{1280, 720, 32, 60}, false);
    }
    auto* game = new PlaybackGame();
    game->noteFrames = pointer;
    if (pointer) {
        // A demo plays in a window; this one grows to the desktop's shape, so black bars stand
        // left and right of the picture, as around a full-screen picture on a wide desktop.
        game->correctAspect = true;
        game->aspectRatio = Dovra::Fraction(16, 9);
    }
    EngineGameInstance = game;
    game->prefs.SetFilePath(std::string(std::getenv(FolderVariable)) + "/pref.dat");
    game->Initialize();
    const int pictureX = game->display != nullptr ? game->display->presentationRect.x : -1;
    if (pointer) {
        // The real pointer, at its place in the window's client area.
        int windowX = 0;
        int windowY = 0;
        h->GetWindowPosition(windowX, windowY);
        h->SetCursorPosition(windowX + pointerX, windowY + pointerY);
    }
    game->Run();
    if (pointer) {
        tovina::test::WriteFile(std::getenv(OutVariable), "picture at " + std::to_string(pictureX) +
                                                                  "\n" + game->frames.str());
    } else {
        tovina::test::WriteFile(std::getenv(OutVariable), game->trace.Ended(*game));
    }
    std::_Exit(0);
}

TEST(DemoReplay, AFullScreenSurvivalSessionReplaysWindowedPlainAndFastForwardedToTheSameEnd) {
    const std::string dir = tovina::test::ScratchDir() + "/demo-replay";
    std::filesystem::create_directories(dir);
    const std::string demo = dir + "/session.dmo";

    std::string recorded;
    std::string recordedPref;
    {
        WholeGameKit kit;
        host::HeadlessHost* h = host::Headless();
        h->SetDesktop(host::DesktopMode{1280, 720, 32, 60}, false);
        // A start time no fresh process shares, so the run's seed is one only the demo holds.
        h->AdvanceMs(48611);
        kit.StartFullScreen();
        kit.KeepTheGamesOwnSeeds();
        RunTrace trace;
        kit.AfterEveryUpdate([&trace](QCEngine3& game) { trace.After(game); });
        setenv(Dovra::DeveloperDiagnostics::OptionsVariable, ("-record -demofile " + demo).c_str(),
               1);
        kit.Play(PlaySession);
        unsetenv(Dovra::DeveloperDiagnostics::OptionsVariable);
        recorded = trace.Ended(kit.Game());
        recordedPref = FileBytes(kit.PrefPath());
    }
    ASSERT_FALSE(HasFailure()) << recorded;
    ASSERT_TRUE(std::filesystem::exists(demo));
    ASSERT_FALSE(recordedPref.empty()) << "no pref.dat";

    // The two playbacks are processes of their own, and run side by side.
    Playback playbacks[] = {StartPlayback(dir, demo, false), StartPlayback(dir, demo, true)};
    for (Playback& played : playbacks) {
        SCOPED_TRACE(played.folder);
        FinishPlayback(played);
        EXPECT_EQ(FirstDifference(played.trace, recorded), "");
        EXPECT_TRUE(played.pref == recordedPref) << "pref.dat differs from the recording's";
    }
}

// A demo recorded full screen on a wide desktop, its pointer over the menu's buttons, plays back
// the same pictures wherever the real pointer lies: on the picture or on a black bar, where the
// game's own cursor would be left out for a player's pointer.
TEST(DemoReplay, APlaybacksPicturesDoNotDependOnWhereTheRealPointerLies) {
    const std::string dir = tovina::test::ScratchDir() + "/demo-pointer";
    std::filesystem::create_directories(dir);
    const std::string demo = dir + "/menu.dmo";
    {
        WholeGameKit kit;
        kit.FullScreenOn(1280, 720);
        setenv(Dovra::DeveloperDiagnostics::OptionsVariable, ("-record -demofile " + demo).c_str(),
               1);
        kit.Play([](WholeGameKit& k) {
            ASSERT_TRUE(k.CreateFirstProfile(u"Demi"));
            QCCandyWidget* career = k.Find("main_menu/main_menu_dlg/career");
            ASSERT_NE(career, nullptr);
            const Dovra::IntRect r = career->GetScreenRect();
            for (int i = 0; i < 8; ++i) {
                k.MoveTo(r.x + 10 + 20 * i, r.y + r.height / 2);
                ASSERT_TRUE(k.Updates(15));
            }
            k.MoveTo(400, 500);
            ASSERT_TRUE(k.Updates(30));
            host::Headless()->PushSimple(host::EventType::Close);
            EXPECT_FALSE(k.Updates(20)) << "the game did not quit";
        });
        unsetenv(Dovra::DeveloperDiagnostics::OptionsVariable);
    }
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(std::filesystem::exists(demo));

    // The window's client area is 1066 x 600: the picture lies from x 133 to 933, the bars left
    // and right of it.
    Playback onPicture = StartPointerPlayback(dir, demo, "picture", 533, 300);
    Playback onBar = StartPointerPlayback(dir, demo, "bar", 40, 300);
    FinishPlayback(onPicture);
    FinishPlayback(onBar);
    EXPECT_EQ(onPicture.trace.rfind("picture at 133\n", 0), 0u) << onPicture.trace.substr(0, 80);
    EXPECT_GT(std::count(onPicture.trace.begin(), onPicture.trace.end(), '\n'), 20)
            << "too few pictures noted";
    EXPECT_EQ(FirstDifference(onBar.trace, onPicture.trace), "");
}
