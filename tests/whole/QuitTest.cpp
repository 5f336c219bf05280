// How the game ends in the middle of things: the player closes the window while a career day or a
// survival run is in play (popups rising, particles alive), while the escape menu or its
// confirmation box is up, or while a level loads; and a fatal display failure in play ends the
// process through ExitNow. Every ending leaves nothing of the level behind: no item, pick item,
// particle system, level event or countdown outlives the game, and the process's static objects
// are destroyed without a fault.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/board/LevelEvent.h"
#include "engine/effects/GameClock.h"
#include "engine/effects/ParticleRegistry.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItem.h"
#include "engine/scene/QCItemPart.h"
#include "engine/scene/QCPickItem.h"
#include "framework/render/DDInterface.h"
#include "game/app/QCEngine3.h"
#include "game/cafe/GameTables.h"
#include "game/cafe/QCItemBonus.h"
#include "game/clients/QCClient.h"
#include "game/effects/ParticleEffectFuncs.h"
#include "game/play/QCBoard_Game3.h"
#include "game/player/QCPref.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_EscapeMenu.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::WholeGameKit;

// The day's briefing, once it has popped up, closed by its button: the day is in play.
void CloseTheBriefing(WholeGameKit& k) {
    QCBoard_Game3& board = *k.Game().gameBoard;
    ASSERT_TRUE(k.UpdateUntil(
            [&] { return board.playing && board.briefing != nullptr && board.briefing->visible; },
            2000))
            << "level " << board.loadedLevel << " playing " << board.playing << " visible "
            << board.visible << " loading " << board.IsLoading();
    ASSERT_TRUE(k.Updates(50));
    ASSERT_TRUE(k.Click(board.briefing->FindChild("start")));
    ASSERT_TRUE(k.UpdateUntil([&] { return board.CanPlay(); }, 100));
}

// A first player on the survival page, café 1 chosen.
void OpenSurvivalPage(WholeGameKit& k) {
    ASSERT_TRUE(k.CreateFirstProfile(u"Nell"));
    ASSERT_TRUE(k.Click("main_menu/survival"));
    ASSERT_TRUE(k.UpdateUntil([&] { return !k.Game().mainMenuBoard->visible; }, 300));
}

// The survival page's play button and the run's briefing closed: the run is in play.
void StartSurvivalRun(WholeGameKit& k) {
    ASSERT_TRUE(k.Click("survival_menu/play_button"));
    ASSERT_NO_FATAL_FAILURE(CloseTheBriefing(k));
    ASSERT_TRUE(k.Game().gameBoard->survival);
}

// The survival page's play button: the level loads on its thread while the game goes on.
void StartSurvivalLoad(WholeGameKit& k) {
    QCEngine3& game = k.Game();
    ASSERT_TRUE(k.Click("survival_menu/play_button"));
    for (int i = 0; i < 20 && !game.loadingInProgress; ++i) {
        ASSERT_TRUE(k.UpdatesWhileLoading(1));
    }
    ASSERT_TRUE(game.loadingInProgress);
}

// A player whose current day is day 2: the career book opened at it, the day started and its
// briefing closed.
void StartCareerDay(WholeGameKit& k) {
    QCEngine3& game = k.Game();
    QCBoard_Game3& board = *game.gameBoard;
    ASSERT_TRUE(k.CreateFirstProfile(u"Nell"));
    game.prefs.GetProfile().careerDay = 2;
    ASSERT_TRUE(k.Click("main_menu/career"));
    // The book's play button, once the page has turned to the day.
    ASSERT_TRUE(k.UpdateUntil(
            [&] { return game.careerBoard->visible && !game.mainMenuBoard->IsTurning(); }, 300));
    ASSERT_TRUE(k.Click("career_menu/play_button"));
    ASSERT_NO_FATAL_FAILURE(CloseTheBriefing(k));
    ASSERT_FALSE(board.survival);
}

// Clients in the café, a money popup rising over one and a particle system on an item's effect,
// as the café looks while a player serves.
void FillTheCafe(WholeGameKit& k) {
    QCClient* client = nullptr;
    ASSERT_TRUE(k.UpdateUntil(
            [&] {
                for (auto& item : Items().items) {
                    auto* found = dynamic_cast<QCClient*>(item.get());
                    if (found != nullptr && found->state != ClientState::Away) {
                        client = found;
                        return true;
                    }
                }
                return false;
            },
            3000));
    auto* popups = dynamic_cast<QCItemBonus*>(BonusItemInstance);
    ASSERT_NE(popups, nullptr);
    popups->ShowPopup(PopupKind::Money, client, 25, MoneyPopupText(25));
    QCEffect* effect = nullptr;
    for (auto& item : Items().items) {
        for (auto& part : item->parts) {
            if (effect == nullptr && part->Effect() != nullptr) {
                effect = part->Effect();
            }
        }
    }
    ASSERT_NE(effect, nullptr);
    const ParticleSystemDesc smoke = WorkSmokeDesc(400, 300, "tr", false);
    ASSERT_NE(k.Game().particleSystems->Create(&smoke, effect), nullptr);
    ASSERT_TRUE(k.Updates(60));
    ASSERT_GT(ParticleSystem::LiveCount(), 0);
}

// The escape menu shown over the day, as the HUD's menu button shows it.
void EscapeMenuUp(WholeGameKit& k) {
    k.Game().gameBoard->escapeMenu->Show();
    ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("escape_menu/quit"); }, 200));
    ASSERT_TRUE(k.Updates(30));
}

// The host's close button: the game quits at once (a load under way or not), so the next updates
// never come.
bool CloseTheWindow(WholeGameKit& k) {
    host::Headless()->PushSimple(host::EventType::Close);
    return !k.UpdatesWhileLoading(20) && k.Game().quitting;
}

// What a level leaves in the process while it lives; all of it goes with the game.
void ExpectNothingOfTheLevelLeft() {
    EXPECT_TRUE(Items().items.empty());
    EXPECT_TRUE(Items().byName.empty());
    EXPECT_TRUE(PickItems().empty());
    EXPECT_EQ(ParticleSystem::LiveCount(), 0);
    EXPECT_EQ(LevelEvent::LiveCount(), 0u);
    EXPECT_EQ(Countdown::LiveCount(), 0u);
}

struct Ending {
    const char* name; // the test's name
    // The level's items exist when the window is closed (a load under way fills them).
    bool levelLoaded;
    // The steps that bring the game to the state the window is closed in.
    std::vector<void (*)(WholeGameKit&)> steps;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

// The box runs the game's loop nested inside the escape menu's button.
void ConfirmQuitBoxUp(WholeGameKit& k) {
    ASSERT_TRUE(k.Click("escape_menu/quit"));
    ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("dialogbox_2button/btn_yes"); }, 200));
}

const Ending kEndings[] = {
        {"SurvivalRunWithPopupsAndParticles",
         true,
         {OpenSurvivalPage, StartSurvivalRun, FillTheCafe}},
        {"SurvivalLevelLoading", false, {OpenSurvivalPage, StartSurvivalLoad}},
        {"CareerDayWithPopupsAndParticles", true, {StartCareerDay, FillTheCafe}},
        {"EscapeMenuOverTheCareerDay", true, {StartCareerDay, EscapeMenuUp}},
        {"EscapeMenusQuitConfirmation", true, {StartCareerDay, EscapeMenuUp, ConfirmQuitBoxUp}},
};

class QuitWhole : public ::testing::TestWithParam<Ending> {};

TEST_P(QuitWhole, ClosingTheWindowEndsTheGameAndItsLevel) {
    const Ending& ending = GetParam();
    {
        WholeGameKit kit;
        kit.Play([&](WholeGameKit& k) {
            for (auto step : ending.steps) {
                ASSERT_NO_FATAL_FAILURE(step(k));
            }
            if (ending.levelLoaded) {
                EXPECT_FALSE(Items().items.empty());
            }
            EXPECT_TRUE(CloseTheWindow(k));
        });
    }
    ExpectNothingOfTheLevelLeft();
}

INSTANTIATE_TEST_SUITE_P(Endings, QuitWhole, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.name);
                         });

// The marker the child writes from its exit handler, registered before the game made any static
// object: it runs after every one of them was destroyed.
char gEndMarker[512];

void WriteEndMarker() {
    const int fd = open(gEndMarker, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        (void)!write(fd, "ended", 5);
        close(fd);
    }
}

// Runs only as a child of the test below (the role comes in the environment): the survival run in
// play with popups and particles, then hardware 3D switched off with the developer keys while the
// display cannot be made again; the display failure ends the process through ExitNow(1), with
// the level's items still alive.
TEST(ChildProcess, DisplayFailureInPlayRole) {
    const char* marker = std::getenv("TOVINA_QUIT_MARKER");
    if (marker == nullptr) {
        GTEST_SKIP() << "runs only as a child process of QuitWholeExit tests";
    }
    std::strncpy(gEndMarker, marker, sizeof gEndMarker - 1);
    host::Headless(); // made before the exit handler, so it is there when that runs
    std::atexit(WriteEndMarker);
    WholeGameKit kit;
    kit.Play([&](WholeGameKit& k) {
        ASSERT_NO_FATAL_FAILURE(OpenSurvivalPage(k));
        ASSERT_NO_FATAL_FAILURE(StartSurvivalRun(k));
        ASSERT_NO_FATAL_FAILURE(FillTheCafe(k));
        ASSERT_TRUE(k.Game().display->is3D);
        host::Headless()->FailOperation("CreateClipper");
        k.PressWith({win32::VK_CONTROL, win32::VK_MENU}, 'D');
        k.PressWith({win32::VK_SHIFT}, win32::VK_F8);
        k.Updates(20);
        ADD_FAILURE() << "the display failure did not end the process";
    });
}

TEST(QuitWholeExit, AFatalDisplayFailureInPlayEndsWithCodeOneAfterTheStaticObjectsWentCleanly) {
    const std::string marker = tovina::test::ScratchDir() + "/display-failure-ended";
    const std::string output = tovina::test::ScratchDir() + "/display-failure.txt";
    const pid_t child = tovina::test::StartTestChild("ChildProcess.DisplayFailureInPlayRole",
                                                     {"TOVINA_QUIT_MARKER=" + marker}, output);
    ASSERT_GT(child, 0);
    EXPECT_EQ(tovina::test::WaitForChild(child, 600), 1);
    const std::string text = tovina::test::ReadFile(output);
    EXPECT_NE(text.find("Failed to initialize DirectDraw"), std::string::npos) << text;
    EXPECT_EQ(tovina::test::ReadFile(marker), "ended") << text;
}

} // namespace
