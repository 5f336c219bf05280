// The escape menu over the play board: every way of closing it ends the one pause it began, its
// buttons (restart and quit only after a yes), and the focus going to it and back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/board/QCBoard_Game.h"
#include "game/base/CurrentProfile.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_EscapeMenu.h"
#include "game/screens/QCBoard_Help.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Options.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/game/screens/ScreenTestGame.h"

namespace gametest {
namespace {

// The five buttons sit two levels down, inside the right page of the inner dialog, which is where
// the menu has to look for them. The left page is empty.
const char16_t* const kEscapeUi =
        u"<root><element type=\"qcdialog\" name=\"escape_menu\" width=\"800\" height=\"600\">"
        u"<element type=\"qcdialog\" name=\"escape_dlg\" width=\"800\" height=\"600\">"
        u"<element type=\"qcdialog\" name=\"left_page\" width=\"400\" height=\"600\"/>"
        u"<element type=\"qcdialog\" name=\"right_page\" x=\"400\" width=\"400\" height=\"600\">"
        u"<element type=\"qcbutton\" name=\"restart\" y=\"0\" width=\"100\" height=\"20\"/>"
        u"<element type=\"qcbutton\" name=\"resume\" y=\"30\" width=\"100\" height=\"20\"/>"
        u"<element type=\"qcbutton\" name=\"settings\" y=\"60\" width=\"100\" height=\"20\"/>"
        u"<element type=\"qcbutton\" name=\"help\" y=\"90\" width=\"100\" height=\"20\"/>"
        u"<element type=\"qcbutton\" name=\"quit\" y=\"120\" width=\"100\" height=\"20\"/>"
        u"</element></element></element></root>";

// The menu joined on top of the widget tree, over a board that is playing.
QCBoard_EscapeMenu* OpenMenu(ScreenTestGame& g) {
    auto* menu = new QCBoard_EscapeMenu(&g, g.LoadUi(kEscapeUi));
    g.widgetManager->AddChild(menu);
    // The board is playing and visible before the menu is shown, so there is a running day to
    // pause. Show comes last because it takes the pause and the focus that the tests check.
    g.gameBoard->playing = true;
    g.gameBoard->SetVisible(true);
    menu->Show();
    return menu;
}

// A click is reported with the address of the button as its id, so tests can name a button to
// OnButtonClicked without sending mouse events.
intptr_t Id(QCButton* button) { return reinterpret_cast<intptr_t>(button); }

TEST(EscapeMenu, TheButtonsComeFromTheRightPageOfTheEscapePage) {
    ScreenTestGame game;
    game.script = [](ScreenTestGame& g) {
        QCBoard_EscapeMenu* menu = OpenMenu(g);
        // A failed ASSERT leaves only this script, not the whole test, but it does keep the lines
        // below from using a null page.
        ASSERT_NE(menu->escapePage, nullptr);
        EXPECT_EQ(menu->escapePage, menu->FindChild("escape_dlg"));
        QCCandyWidget* page = menu->escapePage->FindChild("right_page");
        const std::vector<std::pair<QCButton*, const char*>> buttons = {
                {menu->restartButton, "restart"},
                {menu->resumeButton, "resume"},
                {menu->settingsButton, "settings"},
                {menu->helpButton, "help"},
                {menu->quitButton, "quit"}};
        for (const auto& [button, name] : buttons) {
            // Checked apart from the comparison below, since a button missing on both sides would
            // give two null pointers that compare equal.
            EXPECT_NE(button, nullptr) << name;
            EXPECT_EQ(button, page->FindChild(name)) << name;
        }
    };
    Play(game);
}

// Each case opens the menu in a fresh game, closes it in one way, and expects the board's pause
// count to go from 1 back to 0. A way of closing that forgot the pause would leave the day
// standing still.
TEST(EscapeMenu, EveryWayOfClosingEndsThePauseItBegan) {
    struct Case {
        const char* what;
        std::function<void(ScreenTestGame&, QCBoard_EscapeMenu*)> close;
        // Set for the cases whose button first asks the player. The others close the menu without
        // a question.
        bool answerYes;
        // Restart hands the focus on to the load screen.
        bool focusOnBoard;
    };
    const std::vector<Case> cases = {
            {"resume",
             [](ScreenTestGame&, QCBoard_EscapeMenu* m) {
                 m->OnButtonClicked(Id(m->resumeButton));
             },
             false, true},
            {"Escape released while the menu has the focus",
             [](ScreenTestGame& g, QCBoard_EscapeMenu*) {
                 // Both halves of the key stroke are sent through the widget manager, so the key
                 // reaches the menu by way of the focus and not by a direct call.
                 g.widgetManager->HandleKeyDown(win32::VK_ESCAPE);
                 g.widgetManager->HandleKeyUp(win32::VK_ESCAPE);
             },
             false, true},
            {"restart, yes",
             [](ScreenTestGame&, QCBoard_EscapeMenu* m) {
                 m->OnButtonClicked(Id(m->restartButton));
             },
             true, false},
            {"quit, yes",
             [](ScreenTestGame&, QCBoard_EscapeMenu* m) { m->OnButtonClicked(Id(m->quitButton)); },
             true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenTestGame game;
        // The script holds the case by reference. That works because Play is called inside the
        // same turn of the loop, while the case still exists.
        game.script = [&](ScreenTestGame& g) {
            QCBoard_EscapeMenu* menu = OpenMenu(g);
            EXPECT_TRUE(menu->visible);
            EXPECT_EQ(g.gameBoard->pauseCount, 1);
            // The menu must have the focus as well as be visible, or the Escape case below would
            // send its key elsewhere.
            EXPECT_EQ(g.widgetManager->focusWidget, menu);
            // Shown, it rises above every other top-level widget.
            EXPECT_EQ(g.widgetManager->children.back(), menu);
            if (c.answerYes) {
                // The answer has to be ready before the button is clicked, because the question is
                // asked during the click.
                g.AnswerNextBox(true);
            }
            c.close(g, menu);
            EXPECT_FALSE(menu->visible);
            // Both sides are checked: the menu must know that it has given its pause back, and the
            // board must have none left.
            EXPECT_FALSE(menu->HoldsPause());
            EXPECT_EQ(g.gameBoard->pauseCount, 0);
            if (c.focusOnBoard) {
                EXPECT_EQ(g.widgetManager->focusWidget, g.gameBoard);
            }
        };
        Play(game);
    }
}

// The board counts pauses, so a menu that paused on every Show would need as many hides to let the
// day go on. The menu therefore remembers whether it holds a pause and takes or returns it once.
TEST(EscapeMenu, TheMenuHoldsOnePauseHoweverOftenItIsShownOrHidden) {
    ScreenTestGame game;
    game.script = [](ScreenTestGame& g) {
        QCBoard_EscapeMenu* menu = OpenMenu(g);
        // The menu is already open from OpenMenu, so this second Show must leave the count at 1.
        menu->Show();
        EXPECT_EQ(g.gameBoard->pauseCount, 1);
        menu->Hide();
        EXPECT_EQ(g.gameBoard->pauseCount, 0);
        // A pause of someone else survives a stray hide of the hidden menu.
        g.gameBoard->PauseGame();
        menu->Hide();
        // The remaining pause belongs to the caller above. A hide that lowered the count without
        // holding a pause would end it too early.
        EXPECT_EQ(g.gameBoard->pauseCount, 1);
        g.gameBoard->ResumeGame();
    };
    Play(game);
}

// A no must leave everything as it was, with the menu open and its pause held. A yes closes the
// menu, and then the two buttons part: restart loads the day again, while quit stops play and
// shows the main menu.
TEST(EscapeMenu, RestartAndQuitActOnlyAfterAYes) {
    struct Case {
        const char* what;
        bool quit;
        bool yes;
    };
    const std::vector<Case> cases = {
            {"restart, no", false, false},
            {"restart, yes", false, true},
            {"quit, no", true, false},
            {"quit, yes", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenTestGame game;
        game.script = [&](ScreenTestGame& g) {
            QCBoard_EscapeMenu* menu = OpenMenu(g);
            g.AnswerNextBox(c.yes);
            menu->OnButtonClicked(Id(c.quit ? menu->quitButton : menu->restartButton));
            EXPECT_EQ(menu->visible, !c.yes);
            // After a no the count stays at 1, because the menu is still open over the day.
            EXPECT_EQ(g.gameBoard->pauseCount, c.yes ? 0 : 1);
            if (c.quit) {
                EXPECT_EQ(g.gameBoard->playing, !c.yes);
                EXPECT_EQ(g.gameBoard->visible, !c.yes);
                EXPECT_EQ(g.mainMenuBoard->visible, c.yes);
                // Quitting must not start a load, which is the one effect that belongs to restart.
                EXPECT_FALSE(g.gameBoard->IsLoading());
            } else {
                // Restart stays in the game, so the board is loading after a yes and the main menu
                // remains hidden either way.
                EXPECT_EQ(g.gameBoard->IsLoading(), c.yes);
                EXPECT_FALSE(g.mainMenuBoard->visible);
            }
        };
        Play(game);
    }
}

TEST(EscapeMenu, SettingsAndHelpOpenTheirBoardsOverTheMenu) {
    for (bool help : {false, true}) {
        SCOPED_TRACE(help ? "help" : "settings");
        ScreenTestGame game;
        game.script = [&](ScreenTestGame& g) {
            QCBoard_EscapeMenu* menu = OpenMenu(g);
            menu->OnButtonClicked(Id(help ? menu->helpButton : menu->settingsButton));
            // The two boards are of different classes, so both are cast to their common base to
            // let the conditional yield one type.
            QCCandyWidget* board = help ? static_cast<QCCandyWidget*>(g.helpBoard)
                                        : static_cast<QCCandyWidget*>(g.optionsBoard);
            EXPECT_TRUE(board->visible);
            EXPECT_TRUE(menu->visible);
            // The menu stays open beneath the new board and keeps its single pause, so the day
            // does not run on while the player reads or changes settings.
            EXPECT_EQ(g.gameBoard->pauseCount, 1);
        };
        Play(game);
    }
}

TEST(EscapeMenu, AClickThatIsNoneOfItsButtonsDoesNothing) {
    ScreenTestGame game;
    game.script = [](ScreenTestGame& g) {
        QCBoard_EscapeMenu* menu = OpenMenu(g);
        menu->OnButtonClicked(0);
        // One past a real button's address matches no button. Ids must be compared as a whole and
        // never taken for a button unchecked.
        menu->OnButtonClicked(Id(menu->restartButton) + 1);
        EXPECT_TRUE(menu->visible);
        EXPECT_EQ(g.gameBoard->pauseCount, 1);
    };
    Play(game);
}

TEST(CurrentProfile, IsTheProfileOfTheGamesPlayerData) {
    // Has to run before the game is made, since it checks that there is no profile without a game.
    // Callers must be ready for null.
    EXPECT_EQ(GetCurrentProfile(), nullptr);
    ScreenTestGame game;
    // Compares addresses, so the function must hand out the game's own record and not a copy, or
    // changes made through it would be lost.
    game.script = [](ScreenTestGame& g) { EXPECT_EQ(GetCurrentProfile(), &g.prefs.GetProfile()); };
    Play(game);
}

} // namespace
} // namespace gametest
