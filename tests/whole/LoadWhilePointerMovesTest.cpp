// A level loads on its thread while the player moves the pointer over the café: the main thread
// goes on updating, drawing and hit-testing the widget tree (the load screen over the hidden
// board, its HUD and the mini-game row) and the pointer's moves come through the host as a
// player's. What the loading thread builds joins the tree only at the hand-over on the main
// thread: no widget of the live tree is moved, shown, hidden, enabled or reordered by the loading
// thread (every test process makes such a change end the process), and the thread checker sees no
// race. Each café look is loaded twice: from the career book (or the survival choice), and again
// by the escape menu's restart while the mini-game row of the day before still holds items.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/widgets/QCCandyWidget.h"
#include "framework/base/IntPoint.h"
#include "framework/core/WidgetManager.h"
#include "game/app/QCEngine3.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "game/play/QCMiniGame.h"
#include "game/player/QCPref.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/whole/CareerRoute.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::WholeGameKit;

struct Look {
    const char* name;
    int level;
    bool survival;
};

void PrintTo(const Look& look, std::ostream* out) { *out << look.name; }

// The three cafés' looks as a career day shows them, and a survival café (whose HUD shows lives
// and the stage clock instead of the day's).
const Look kLooks[] = {
        {"CafeOneDay", 3, false},
        {"CafeTwoDay", 17, false},
        {"CafeThreeDay", 37, false},
        {"SurvivalCafeTwo", 2, true},
};

// Where the pointer goes while a level loads: the mini-game row's items and the HUD's corners
// first, then a walk over the whole screen.
std::vector<Dovra::IntPoint> PointerWalk(QCBoard_Game3& board) {
    std::vector<Dovra::IntPoint> points;
    if (board.miniGame != nullptr) {
        for (Dovra::Widget* child : board.miniGame->children) {
            int sx = 0;
            int sy = 0;
            child->GetScreenPosition(sx, sy);
            points.push_back({sx + child->width / 2, sy + child->height / 2});
        }
    }
    if (board.hud != nullptr) {
        int sx = 0;
        int sy = 0;
        board.hud->GetScreenPosition(sx, sy);
        points.push_back({sx + 5, sy + 5});
        points.push_back({sx + board.hud->width - 5, sy + 5});
        points.push_back({sx + 5, sy + board.hud->height - 5});
        points.push_back({sx + board.hud->width - 5, sy + board.hud->height - 5});
    }
    for (int i = 0; i < 64; ++i) {
        points.push_back({(i * 97 + 13) % 800, (i * 61 + 7) % 600});
    }
    return points;
}

// Runs updates one at a time without waiting for a load, until `done` holds (at most `limit`).
// While a level loads, the pointer moves to the next point of the walk before every update, and
// after it the hover is what lies under the pointer. `loadUpdates` counts the updates that ran
// before the loading thread had finished.
bool UpdatesMovingThePointer(WholeGameKit& k, const std::vector<Dovra::IntPoint>& walk,
                             size_t& next, int& loadUpdates, const std::function<bool()>& done,
                             int limit) {
    QCEngine3& game = k.Game();
    QCBoard_Game3& board = *game.gameBoard;
    Dovra::WidgetManager& manager = *game.widgetManager;
    for (int i = 0; i < limit; ++i) {
        if (done()) {
            return true;
        }
        const bool loading = board.IsLoading();
        if (loading) {
            const Dovra::IntPoint& point = walk[next++ % walk.size()];
            k.MoveTo(point.x, point.y);
            if (!game.loadingDone) {
                ++loadUpdates;
            }
        }
        if (!k.UpdatesWhileLoading(1)) {
            return false;
        }
        // While the loading thread still works, the tree the pointer moved over is the main
        // thread's alone: the move set the hover to what lies under it.
        if (loading && !game.loadingDone && manager.pressedWidget == nullptr &&
            manager.mouseInside) {
            EXPECT_EQ(manager.overWidget,
                      manager.EnabledWidgetAt(manager.lastMouseX, manager.lastMouseY, nullptr,
                                              nullptr))
                    << "the hover is what lies under the pointer at (" << manager.lastMouseX << ", "
                    << manager.lastMouseY << ") ";
        }
    }
    return done();
}

// After a click that starts a level: the comic pages a day may have are turned on, the level loads
// while the pointer moves, and the briefing of the day comes.
void LoadMovingThePointer(WholeGameKit& k, const std::vector<Dovra::IntPoint>& walk, size_t& next,
                          int& loadUpdates) {
    QCEngine3& game = k.Game();
    QCBoard_Game3& board = *game.gameBoard;
    for (int page = 0; page < 4; ++page) {
        ASSERT_TRUE(UpdatesMovingThePointer(
                k, walk, next, loadUpdates,
                [&] {
                    return (board.playing && board.briefing->visible) ||
                           (k.Shows("career_menu/comix/next_button") &&
                            !game.mainMenuBoard->IsTurning());
                },
                400000))
                << "neither a comic page nor the day's briefing came: playing " << board.playing
                << ", briefing " << board.briefing->visible << ", loading " << board.IsLoading()
                << ", level " << board.loadedLevel << ", book " << game.careerBoard->visible;
        if (board.playing) {
            break;
        }
        ASSERT_TRUE(k.Updates(5));
        ASSERT_TRUE(k.Click("career_menu/comix/next_button"));
    }
    ASSERT_TRUE(board.playing);
}

// The briefing's start: the day is in play.
void CloseTheBriefing(WholeGameKit& k) {
    QCBoard_Game3& board = *k.Game().gameBoard;
    ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("game/briefingdlg/start"); }, 1500));
    ASSERT_TRUE(k.Updates(50));
    ASSERT_TRUE(k.Click("game/briefingdlg/start"));
    ASSERT_TRUE(k.UpdateUntil([&] { return board.CanPlay(); }, 100));
}

class LoadWhilePointerMoves : public ::testing::TestWithParam<Look> {};

TEST_P(LoadWhilePointerMoves, TheTreeChangesOnlyOnTheMainThread) {
    const Look& look = GetParam();
    WholeGameKit kit;
    // Items for the mini-game row, as the day's chain bonus adds them: on the main thread, after
    // the update in which the script asks for them (the script runs beside the game, which only
    // stands still meanwhile).
    int itemsWanted = 0;
    kit.AfterEveryUpdate([&](QCEngine3& game) {
        for (; itemsWanted > 0; --itemsWanted) {
            game.gameBoard->miniGame->AddItem(itemsWanted % QCMiniGame::TYPE_COUNT, true, false);
        }
    });
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        QCBoard_Game3& board = *game.gameBoard;
        ASSERT_NE(board.miniGame, nullptr);
        ASSERT_NE(board.hud, nullptr);
        const std::vector<Dovra::IntPoint> walk = PointerWalk(board);
        size_t next = 0;
        int loadUpdates = 0;
        ASSERT_TRUE(k.CreateFirstProfile(u"Tove"));

        // The first load, from the game's own screens.
        if (look.survival) {
            game.prefs.GetProfile().careerDay = 36;
            ASSERT_TRUE(game.prefs.Save());
            ASSERT_TRUE(k.Click("main_menu/survival"));
            const std::string photo =
                    "survival_menu/cafe" + std::to_string(look.level) + "_small_photo";
            ASSERT_TRUE(k.UpdateUntil(
                    [&] { return k.Shows(photo) && !game.mainMenuBoard->IsTurning(); }, 400));
            ASSERT_TRUE(k.Updates(20));
            ASSERT_TRUE(k.Click(photo));
            const std::string chosen = "survival_menu/cafe" + std::to_string(look.level) + "_photo";
            ASSERT_TRUE(k.UpdateUntil(
                    [&] { return k.Shows(chosen) && !game.mainMenuBoard->IsTurning(); }, 400));
            ASSERT_TRUE(k.Updates(10));
            ASSERT_TRUE(k.Click("survival_menu/play_button"));
        } else {
            game.prefs.GetProfile().careerDay = look.level;
            ASSERT_TRUE(game.prefs.Save());
            ASSERT_NO_FATAL_FAILURE(wholetest::OpenCareerBookAtCurrentDay(k));
            ASSERT_TRUE(k.Click("career_menu/right_page/play_button"));
        }
        ASSERT_NO_FATAL_FAILURE(LoadMovingThePointer(k, walk, next, loadUpdates));
        EXPECT_EQ(board.loadedLevel, look.level);
        EXPECT_EQ(board.survival, look.survival);
        ASSERT_NO_FATAL_FAILURE(CloseTheBriefing(k));

        // The day in play with items in the mini-game row, one of them under the pointer.
        itemsWanted = 4;
        ASSERT_TRUE(k.Updates(200));
        ASSERT_FALSE(board.miniGame->Row().empty());
        QCCandyWidget* resting = board.miniGame->Row().front().widget;
        ASSERT_TRUE(resting->visible);
        k.MoveTo(resting->GetScreenRect().x + 2, resting->GetScreenRect().y + 2);
        ASSERT_TRUE(k.Updates(5));

        // The second load: the escape menu's restart, confirmed, while the row still shows.
        k.Press(win32::VK_ESCAPE);
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("escape_menu/restart"); }, 200));
        ASSERT_TRUE(k.Updates(30));
        ASSERT_TRUE(k.Click("escape_menu/restart"));
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("dialogbox_2button/btn_yes"); }, 200));
        ASSERT_TRUE(k.Updates(20));
        ASSERT_TRUE(k.Click("dialogbox_2button/btn_yes"));
        ASSERT_NO_FATAL_FAILURE(LoadMovingThePointer(k, walk, next, loadUpdates));
        EXPECT_EQ(board.loadedLevel, look.level);

        // The new day's row starts empty, every item widget of the last one hidden.
        EXPECT_TRUE(board.miniGame->Row().empty());
        for (const auto& [name, widget] : board.miniGame->NamedChildren()) {
            if (name.rfind("tray", 0) == 0 || name.rfind("effect_ele", 0) == 0) {
                EXPECT_FALSE(widget->visible) << name;
            }
        }
        ASSERT_NO_FATAL_FAILURE(CloseTheBriefing(k));
        EXPECT_TRUE(board.hud->visible);
        // Reported, not required: how many updates ran beside the loading thread depends on
        // the machine's pace.
        RecordProperty("UpdatesBesideTheLoadingThread", loadUpdates);
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, LoadWhilePointerMoves, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
