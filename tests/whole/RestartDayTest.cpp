// Restart from the escape menu, as a player gives it through the host: Escape, the menu's
// restart, the box's yes and the briefing's start. The restarted day answers as a fresh start of
// it does (the hand cursor over a waiting guest, a click there sends the boss), and after the day
// is left the main menu answers too (its career button opens the book). Played on career day 1
// with its tutorial, on a later career day and on a survival run, each restarted once, twice in a
// row, and while the boss carries something or a worker works.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "game/app/QCEngine3.h"
#include "game/clients/QCClient.h"
#include "game/play/QCBoard_Game3.h"
#include "game/play/TutorialScript.h"
#include "game/player/QCPref.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/staff/QCBoss.h"
#include "game/staff/QCWorker.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/whole/CafePlayer.h"
#include "tests/whole/CareerRoute.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::CafePlayer;
using wholetest::WholeGameKit;

enum class Day { DayOneTutorial, LaterDay, Survival };
enum class Restart { Once, TwiceInARow, WhileBusy };

struct Case {
    const char* name;
    Day day;
    Restart restart;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
        {"DayOneOnce", Day::DayOneTutorial, Restart::Once},
        {"DayOneTwice", Day::DayOneTutorial, Restart::TwiceInARow},
        {"DayOneWhileBusy", Day::DayOneTutorial, Restart::WhileBusy},
        {"DayThreeOnce", Day::LaterDay, Restart::Once},
        {"DayThreeTwice", Day::LaterDay, Restart::TwiceInARow},
        {"DayThreeWhileBusy", Day::LaterDay, Restart::WhileBusy},
        {"SurvivalOnce", Day::Survival, Restart::Once},
        {"SurvivalTwice", Day::Survival, Restart::TwiceInARow},
        {"SurvivalWhileBusy", Day::Survival, Restart::WhileBusy},
};

// A guest waiting at its place (thinking or telling its wish), or null.
QCClient* WaitingGuest() {
    for (QCClient* client : wholetest::PresentClients()) {
        if (client->visible && client->state == ClientState::Waiting &&
            client->GetPlace() != nullptr) {
            return client;
        }
    }
    return nullptr;
}

// The day starts from the main menu as a player starts it.
void StartTheDay(WholeGameKit& k, Day day) {
    if (day == Day::Survival) {
        wholetest::StartSurvivalCafe(k, 1);
        return;
    }
    if (day == Day::LaterDay) {
        k.Game().prefs.GetProfile().careerDay = 3;
        ASSERT_TRUE(k.Game().prefs.Save());
    }
    ASSERT_NO_FATAL_FAILURE(wholetest::OpenCareerBookAtCurrentDay(k));
    ASSERT_NO_FATAL_FAILURE(wholetest::StartDayFromTheBook(k, "play_button"));
}

// Escape, the escape menu's restart, the box's yes, and the restarted day's briefing started.
void RestartTheDay(WholeGameKit& k) {
    // The menu opens over a day in play only, once the briefing has faded out.
    QCBoard_Game3& board = *k.Game().gameBoard;
    ASSERT_TRUE(k.UpdateUntil([&] { return !board.briefing->visible; }, 200));
    k.Press(win32::VK_ESCAPE);
    ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("escape_menu/restart"); }, 200));
    ASSERT_TRUE(k.Updates(30));
    ASSERT_TRUE(k.Click("escape_menu/restart"));
    ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("dialogbox_2button/btn_yes"); }, 200));
    ASSERT_TRUE(k.Updates(20));
    ASSERT_TRUE(k.Click("dialogbox_2button/btn_yes"));
    ASSERT_NO_FATAL_FAILURE(wholetest::StartFromTheBriefing(k));
}

// The first waiting guest's order taken, then its product under way: the boss carries the
// machine's coffee, or the worker that makes it works (`worker` names it).
void BusyTheBoss(WholeGameKit& k, std::string& worker) {
    CafePlayer player(k);
    ASSERT_TRUE(k.UpdateUntil([] { return WaitingGuest() != nullptr; }, 3000));
    QCClient& guest = *WaitingGuest();
    ASSERT_TRUE(player.ClickUntil(
            guest.GetPlace()->name, [&] { return !guest.held.empty(); }, 1500))
            << guest.name << " never told its wish";
    const std::string wish = guest.held;
    if (wish == "0100") {
        ASSERT_TRUE(player.ClickUntil(
                "coffeemachine", [&] { return player.Holds(wish); }, 1500));
        EXPECT_FALSE(SceneBoss()->GetFirstItem().empty());
        return;
    }
    QCWorker* maker = wholetest::MakerOf(wish);
    ASSERT_NE(maker, nullptr) << "no worker makes " << wish;
    ASSERT_TRUE(player.ClickUntil(
            maker->table->name, [&] { return maker->state == WorkerState::Working; }, 1500))
            << maker->name << " never started";
    worker = maker->name;
}

// The restarted day starts as a fresh start of it does: no money, the boss's hands empty, the
// worker that worked idle, and on day 1 the tutorial at its first step that awaits the player.
void ExpectAFreshStart(WholeGameKit& k, Day day, const std::string& worker) {
    QCBoard_Game3& board = *k.Game().gameBoard;
    EXPECT_EQ(board.money, 0);
    const QCBoss* boss = SceneBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->GetFirstItem() + "+" + boss->GetSecondItem(), "+");
    if (!worker.empty()) {
        ASSERT_NE(FindWorker(worker), nullptr);
        EXPECT_EQ(FindWorker(worker)->state, WorkerState::Idle) << worker;
    }
    EXPECT_EQ(board.tutorial->HasScript(), day == Day::DayOneTutorial);
    if (day == Day::DayOneTutorial) {
        EXPECT_EQ(board.tutorial->NextStep(), 1);
    }
}

// A waiting guest shows the hand cursor, and a click on it sends the boss there.
void ExpectAGuestClickSendsTheBoss(WholeGameKit& k) {
    QCEngine3& game = k.Game();
    ASSERT_TRUE(k.UpdateUntil([] { return WaitingGuest() != nullptr; }, 3000))
            << "no guest came to wait";
    const std::string place = WaitingGuest()->GetPlace()->name;
    QCBoss* boss = SceneBoss();
    ASSERT_NE(boss, nullptr);
    ASSERT_TRUE(k.MoveToItem(place));
    ASSERT_TRUE(k.Updates(3));
    EXPECT_TRUE(wholetest::HandCursorShows(game))
            << "the pointer over " << place << " stays an arrow";
    ASSERT_TRUE(k.ClickItem(place));
    EXPECT_TRUE(k.UpdateUntil([&] { return boss->IsBusy() || !boss->targets.empty(); }, 20))
            << "a click on " << place << " did not send the boss; can play "
            << game.gameBoard->CanPlay() << ", pauses " << game.gameBoard->pauseCount;
}

class RestartDay : public ::testing::TestWithParam<Case> {};

TEST_P(RestartDay, TheRestartedDayAndTheMainMenuAfterItAnswerThePlayer) {
    const Case& c = GetParam();
    WholeGameKit kit;
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        ASSERT_TRUE(k.CreateFirstProfile(u"Rita"));
        ASSERT_NO_FATAL_FAILURE(StartTheDay(k, c.day));
        std::string worker;
        if (c.restart == Restart::WhileBusy) {
            ASSERT_NO_FATAL_FAILURE(BusyTheBoss(k, worker));
        }
        ASSERT_NO_FATAL_FAILURE(RestartTheDay(k));
        if (c.restart == Restart::TwiceInARow) {
            ASSERT_NO_FATAL_FAILURE(RestartTheDay(k));
        }
        ASSERT_NO_FATAL_FAILURE(ExpectAFreshStart(k, c.day, worker));
        ASSERT_NO_FATAL_FAILURE(ExpectAGuestClickSendsTheBoss(k));

        ASSERT_NO_FATAL_FAILURE(wholetest::LeaveDayToMainMenu(k));
        ASSERT_TRUE(k.Click("main_menu/career"));
        EXPECT_TRUE(k.UpdateUntil(
                [&] { return game.careerBoard->visible && !game.mainMenuBoard->IsTurning(); }, 400))
                << "the main menu's career button did not open the book";
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartDay, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
