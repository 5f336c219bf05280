// The keyed message boxes running inside the game's main loop: answers by click, the texts and
// labels built from the key, the blocker under the box, the focus given back, and a quit while a
// box waits.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCText.h"
#include "framework/core/WidgetManager.h"
#include "game/app/QCEngine3.h"
#include "game/base/MessageBoxes.h"
#include "game/base/QCBoard_Confirm1.h"
#include "game/base/QCBoard_Confirm2.h"
#include "game/screens/QCBoard_Splash.h"

namespace {

class BoxGame : public QCEngine3 {
public:
    BoxGame() { windowedMode = true; }
    void RunUpdate() override {
        QCEngine3::RunUpdate();
        // Updates after the loading is handled: how many come before it is the loading
        // thread's affair.
        if (loadingHandled) {
            ++updates;
        }
        if (!loadingHandled || updates < 3) {
            return;
        }
        if (!asked) {
            asked = true;
            ask(*this);
            Quit();
        } else if (inBox) {
            inBox(*this);
        }
    }
    // Clicks the middle of a widget through the widget manager.
    void Click(Dovra::Widget* widget) {
        int x = 0;
        int y = 0;
        widget->GetScreenPosition(x, y);
        x += widget->width / 2;
        y += widget->height / 2;
        widgetManager->HandleMouseMove(x, y);
        widgetManager->HandleMouseDown(x, y, 1);
        widgetManager->HandleMouseUp(x, y, 1);
    }

    int updates = 0; // since the loading was handled
    bool asked = false;
    std::function<void(BoxGame&)> ask;   // runs once, on the main loop
    std::function<void(BoxGame&)> inBox; // runs on every update of the nested loop
};

void Play(BoxGame& game) {
    game.Initialize();
    ASSERT_FALSE(game.quitting);
    game.Run();
}

TEST(MessageBoxes, YesAndNoAnswerAndTheTextsComeFromTheKey) {
    for (int expected : {0, 1}) {
        BoxGame game;
        int answer = -1;
        game.ask = [&](BoxGame&) { answer = RunConfirmBox("delprof"); };
        game.inBox = [&](BoxGame& g) {
            QCBoard_Confirm2* box = ConfirmBox2Instance;
            EXPECT_TRUE(box->visible);
            EXPECT_TRUE(InputBlockerDialog->visible);
            EXPECT_EQ(box->firstLine->TextTemplate(), u"Delete this profile?");
            EXPECT_EQ(box->secondLine->TextTemplate(), u"It cannot be undone.");
            EXPECT_EQ(box->yesButton->Label(), u"Yes");
            EXPECT_EQ(box->noButton->Label(), u"No");
            g.Click(expected == 1 ? static_cast<Dovra::Widget*>(box->yesButton)
                                  : static_cast<Dovra::Widget*>(box->noButton));
            g.inBox = nullptr;
        };
        Play(game);
        EXPECT_EQ(answer, expected);
        EXPECT_FALSE(ConfirmBox2Instance->visible);
        EXPECT_FALSE(InputBlockerDialog->visible);
    }
}

TEST(MessageBoxes, ClicksBesideTheBoxReachNothingAndTheFocusComesBack) {
    BoxGame game;
    int answer = -1;
    Dovra::Widget* focusAfter = nullptr;
    int splashClicks = -1;
    game.ask = [&](BoxGame& g) {
        g.widgetManager->MoveFocusTo(g.splashBoard);
        answer = RunConfirmBox("delprof");
        focusAfter = g.widgetManager->focusWidget;
    };
    int round = 0;
    game.inBox = [&](BoxGame& g) {
        if (round++ == 0) {
            EXPECT_EQ(g.widgetManager->focusWidget, ConfirmBox2Instance);
            g.splashBoard->clicksTaken = 0;
            g.widgetManager->HandleMouseMove(20, 20);
            g.widgetManager->HandleMouseDown(20, 20, 1);
            g.widgetManager->HandleMouseUp(20, 20, 1);
            splashClicks = g.splashBoard->clicksTaken;
        } else {
            g.Click(ConfirmBox2Instance->yesButton);
            g.inBox = nullptr;
        }
    };
    Play(game);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(splashClicks, 0);
    EXPECT_EQ(focusAfter, game.splashBoard);
}

// The answer comes back once the box has gone and its modal layer with it (the whole game's
// restart shows the fade): a box that does not go after its answer (here shown again at once) is
// hidden two seconds later, so the run still returns and leaves no layer behind.
TEST(MessageBoxes, ABoxThatStaysAfterItsAnswerIsHiddenTwoSecondsLater) {
    BoxGame game;
    int answer = -1;
    bool boxShows = true;
    size_t layers = 99;
    int answeredAt = -1;
    int returnedAt = -1;
    game.ask = [&](BoxGame& g) {
        answer = RunConfirmBox("restlvl");
        returnedAt = g.updates;
        boxShows = ConfirmBox2Instance->visible;
        layers = g.widgetManager->modalStack.size();
    };
    game.inBox = [&](BoxGame& g) {
        g.Click(ConfirmBox2Instance->yesButton);
        ConfirmBox2Instance->Show();
        answeredAt = g.updates;
        g.inBox = nullptr;
    };
    Play(game);
    EXPECT_EQ(answer, 1);
    EXPECT_FALSE(boxShows);
    EXPECT_EQ(layers, 0u);
    // Two seconds of updates (the answer's own counted); a busy machine may run more of them.
    EXPECT_GE(returnedAt - answeredAt, 199);
}

TEST(MessageBoxes, AQuitWhileABoxWaitsEndsItUnanswered) {
    BoxGame game;
    int answer = -1;
    game.ask = [&](BoxGame&) { answer = RunConfirmBox("restlvl"); };
    game.inBox = [&](BoxGame& g) {
        g.Quit();
        g.inBox = nullptr;
    };
    Play(game);
    EXPECT_EQ(answer, AnswerPending);
}

TEST(MessageBoxes, TheOneButtonBoxAnswersOneAndAKeyWithoutTextsStillWorks) {
    BoxGame game;
    int answer = -1;
    game.ask = [&](BoxGame&) { answer = RunMessageBox("nosuchkey"); };
    game.inBox = [&](BoxGame& g) {
        EXPECT_TRUE(ConfirmBox1Instance->firstLine->TextTemplate().empty());
        g.Click(ConfirmBox1Instance->yesButton);
        g.inBox = nullptr;
    };
    Play(game);
    EXPECT_EQ(answer, 1);
}

// The unsaved-progress box names the folder once: a reason that begins with a path (the folder
// or one it lies in) already names it; another follows the folder; without a folder the reason
// stands alone.
TEST(MessageBoxes, TheUnsavedProgressReasonNamesTheFolderOnce) {
    const std::string folder = "/home/ines/.local/share/Qeldar Games/Tovina";
    struct Case {
        const char* name;
        std::string folder;
        std::string reason;
        std::string shown;
    };
    const Case cases[] = {
            {"the folder's own check", folder, folder + " can be written by other users",
             folder + " can be written by other users"},
            {"a folder it lies in", folder,
             "/home/ines/.local/share/Qeldar Games belongs to another user",
             "/home/ines/.local/share/Qeldar Games belongs to another user"},
            {"a system error", folder, "access denied", folder + ": access denied"},
            {"no reason", folder, "", folder},
            {"no folder at all", "", "the application-data folder cannot be had",
             "the application-data folder cannot be had"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveProblemText(c.folder, c.reason), c.shown);
    }
}

} // namespace
