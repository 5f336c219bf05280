// A survival session of the real game recorded into a demo full screen, letterboxed on a wide
// desktop, with the game's own random seeds and its levels loaded on the level-loading thread,
// then played back windowed in fresh processes, at plain speed and fast-forwarded from the start:
// every update sees the same state, the run ends at the same update in the same state, and
// pref.dat is byte for byte the recording's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "framework/base/MersenneTwister.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/DeveloperDiagnostics.h"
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
            return QCEngine3::DrawFrame();
        }
        updatedSinceDraw = false;
        return true;
    }
    RunTrace trace;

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
    ASSERT_NO_FATAL_FAILURE(wholetest::StartSurvivalFromTheBriefing(k));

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

// Starts the demo's playback in a fresh process; `fastForward` types M (run to the end) at the
// start.
Playback StartPlayback(const std::string& dir, const std::string& demo, bool fastForward) {
    const std::string name = fastForward ? "fast" : "plain";
    Playback played;
    played.folder = dir + "/" + name;
    std::filesystem::create_directories(played.folder);
    played.child = tovina::test::StartTestChild(
            "ChildProcess.DemoReplayRole",
            {std::string(RoleVariable) + "=" + name,
             std::string(OutVariable) + "=" + played.folder + "/trace.txt",
             std::string(FolderVariable) + "=" + played.folder,
             std::string(Dovra::DeveloperDiagnostics::OptionsVariable) + "=-play -demofile " +
                     demo},
            played.folder + "/child.log");
    EXPECT_GT(played.child, 0);
    return played;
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
    auto* game = new PlaybackGame();
    EngineGameInstance = game;
    game->prefs.SetFilePath(std::string(std::getenv(FolderVariable)) + "/pref.dat");
    game->Initialize();
    game->Run();
    tovina::test::WriteFile(std::getenv(OutVariable), game->trace.Ended(*game));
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
