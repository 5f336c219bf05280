// The game's application starting headless from the archives next to this test program: title,
// version and key, the texts before the window, the boards built on the loading thread and joined
// on the main thread in their order, the loading screen around a level load, and a quit while the
// boards are still being built.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/LocTable.h"
#include "engine/board/QCBoard_Game.h"
#include "framework/core/WidgetManager.h"
#include "game/app/QCEngine3.h"
#include "game/base/MessageBoxes.h"
#include "game/base/QCBoard_Confirm1.h"
#include "game/base/QCBoard_Confirm2.h"
#include "game/play/LevelBonusSettings.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_Help.h"
#include "game/screens/QCBoard_HiScores.h"
#include "game/screens/QCBoard_LoadScreen.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Menu.h"
#include "game/screens/QCBoard_Options.h"
#include "game/screens/QCBoard_Splash.h"
#include "game/screens/QCBoard_Survival.h"
#include "tests/support/WaitUntil.h"

namespace {

class TestGame : public QCEngine3 {
public:
    TestGame() { windowedMode = true; }

    void RunUpdate() override {
        QCEngine3::RunUpdate();
        // Updates after the loading is handled: how many come before it is the loading
        // thread's affair.
        if (loadingHandled) {
            ++updates;
        }
        if (onUpdate) {
            onUpdate(*this);
        }
    }
    void LoadInBackground() override {
        if (holdLoadingUntilQuit) {
            // The boards are built only after the quit, while the loop waits for them.
            tovina::test::WaitUntil([this] { return quitting.load(); }, 30);
        }
        QCEngine3::LoadInBackground();
        boardsBuilt = gameBoard != nullptr;
        boardsInTreeWhileLoading = widgetManager->HasChild(splashBoard);
    }

    std::function<void(TestGame&)> onUpdate;
    int updates = 0; // since the loading was handled
    bool holdLoadingUntilQuit = false;
    std::atomic<bool> boardsBuilt{false};
    bool boardsInTreeWhileLoading = true;
};

// Runs the game until loading has been handled and a few updates ran.
void RunUntilLoaded(TestGame& game) {
    game.Initialize();
    ASSERT_FALSE(game.quitting);
    game.onUpdate = [](TestGame& g) {
        if (g.loadingHandled && g.updates > 5) {
            g.Quit();
        }
    };
    game.Run();
    ASSERT_TRUE(game.loadingHandled);
}

TEST(GameStart, TheGameNamesItselfAndTakesItsTitleFromTheTexts) {
    TestGame game;
    EXPECT_EQ(game.productName, "Tovina Cafe");
    EXPECT_EQ(game.productVersion, "1.0");
    EXPECT_EQ(game.registryKey, "Qeldar Games\\Tovina Cafe");
    EXPECT_TRUE(game.windowTitle.empty());
    EXPECT_EQ(game.gameBoard, nullptr);
    EXPECT_EQ(game.splashBoard, nullptr);

    game.Initialize();
    EXPECT_TRUE(game.refreshPacedUpdates);
    EXPECT_TRUE(game.adopt3DWhenAdvised);
    // The first of the two "app_title" texts, read before the window was made.
    EXPECT_EQ(game.windowTitle, u"Tovina Caf\u00e9");
    EXPECT_EQ(game.locTable->Get("db01_text1_upgrade"), u"New upgrades are waiting.");
    // The player data was read after the engine's start-up: a fresh file of header and tables.
    EXPECT_EQ(std::filesystem::file_size(game.prefs.FilePath()), 5240u);
    EXPECT_FALSE(game.prefs.profileLoaded);
}

TEST(GameStart, BoardsJoinTheWidgetTreeOnTheMainThreadInTheirOrder) {
    TestGame game;
    RunUntilLoaded(game);
    EXPECT_TRUE(game.boardsBuilt);
    EXPECT_FALSE(game.boardsInTreeWhileLoading);

    std::vector<Dovra::Widget*> expected = {
            InputBlocker,   ConfirmBox2Instance,        ConfirmBox1Instance, InputBlockerDialog,
            game.menuBoard, game.loadScreenBoard,       game.mainMenuBoard,  game.optionsBoard,
            game.helpBoard, game.hiScoresBoard,         game.careerBoard,    game.survivalBoard,
            game.gameBoard, game.gameBoard->escapeMenu, game.splashBoard};
    std::vector<Dovra::Widget*> children(game.widgetManager->children.begin(),
                                         game.widgetManager->children.end());
    EXPECT_EQ(children, expected);
    for (Dovra::Widget* widget : expected) {
        EXPECT_NE(widget, nullptr);
    }
    EXPECT_EQ(GameBoardInstance, game.gameBoard);
    EXPECT_EQ(Game3Instance, game.gameBoard);

    // The splash is shown on top; every other board waits hidden.
    EXPECT_TRUE(game.splashBoard->visible);
    for (Dovra::Widget* widget : {static_cast<Dovra::Widget*>(game.menuBoard),
                                  static_cast<Dovra::Widget*>(game.mainMenuBoard),
                                  static_cast<Dovra::Widget*>(game.gameBoard)}) {
        EXPECT_FALSE(widget->visible);
    }
}

TEST(GameStart, ThePlayBoardReadsTheGameConfigurationWhileTheBoardsAreBuilt) {
    BonusSettings = LevelBonusSettings{};
    TestGame game;
    RunUntilLoaded(game);
    // "level" of the archives' "cfg\cfg.xml": without it no level would find its persons,
    // workers or clients.
    EXPECT_EQ(BonusSettings.bonusCash, 17);
}

TEST(GameStart, EachBoardLoadsItsOwnDialogOfTheUiDocument) {
    TestGame game;
    RunUntilLoaded(game);
    struct Case {
        QCDialog* board;
        const char* name;
        int x, y, width, height;
    };
    const Case cases[] = {
            {ConfirmBox2Instance, "dialogbox_2button", 200, 200, 400, 200},
            {ConfirmBox1Instance, "dialogbox_1button", 210, 210, 380, 180},
            {game.mainMenuBoard, "main_menu", 10, 20, 300, 400},
            // The dialog, not the button of the same name before it.
            {game.optionsBoard, "options", 11, 21, 301, 401},
            {game.helpBoard, "help", 12, 22, 302, 402},
            {game.hiScoresBoard, "hiscores", 13, 23, 303, 403},
            {game.careerBoard, "career_menu", 14, 24, 304, 404},
            {game.survivalBoard, "survival_menu", 15, 25, 305, 405},
            // Two dialogs on one board: the second's attributes last, an absent one as 0.
            {game.menuBoard, "menu_bg", 5, 0, 790, 0},
            {game.gameBoard, "", 0, 0, 800, 600},
            {InputBlockerDialog, "", 0, 0, 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.board, nullptr);
        EXPECT_EQ(c.board->name, c.name);
        EXPECT_EQ(c.board->x, c.x);
        EXPECT_EQ(c.board->y, c.y);
        EXPECT_EQ(c.board->width, c.width);
        EXPECT_EQ(c.board->height, c.height);
    }
}

TEST(GameStart, TheLoadingScreenRisesWithTheFocusWhileALevelLoads) {
    TestGame game;
    RunUntilLoaded(game);
    game.OnLevelLoadingStarted();
    EXPECT_EQ(game.widgetManager->children.back(), game.loadScreenBoard);
    EXPECT_EQ(game.widgetManager->focusWidget, game.loadScreenBoard);
    EXPECT_TRUE(game.loadScreenBoard->visible);
    game.OnLevelLoadingFinished();
    EXPECT_FALSE(game.loadScreenBoard->visible);
}

TEST(GameStart, QuittingWhileTheBoardsAreBuiltWaitsAndDeletesThem) {
    auto game = std::make_unique<TestGame>();
    game->Initialize();
    game->holdLoadingUntilQuit = true;
    game->onUpdate = [](TestGame& g) { g.Quit(); };
    game->Run();
    EXPECT_FALSE(game->loadingHandled);
    EXPECT_FALSE(game->loadingThread.joinable());
    game.reset();
    // The play board was built, never joined, and deleted with the game.
    EXPECT_EQ(GameBoardInstance, nullptr);
    EXPECT_EQ(Game3Instance, nullptr);
    EXPECT_EQ(GetEngine(), nullptr);
}

} // namespace
