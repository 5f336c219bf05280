// The survival café choice (cafés opening with the career, the fallback after a reset, the level
// started), the help pages' buttons and their close in and out of play, and the score tables'
// rows of the current player.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCText.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_Help.h"
#include "game/screens/QCBoard_HiScores.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Survival.h"
#include "tests/game/screens/MenuTestKit.h"

namespace gametest {
namespace {

using SurvivalChoice = MenuTest;

// Tries the days on both sides of each limit: 15 and 16 for café 2, 35 and 36 for café 3. Café 1
// is open throughout and is the one selected on showing.
TEST_F(SurvivalChoice, CafesOpenAfterDays15And35) {
    struct Case {
        int careerDay;
        std::vector<bool> open; // café buttons 2 and 3 and their small photos
    };
    const Case cases[] = {
            {15, {false, false}},
            {16, {true, false}},
            {35, {true, false}},
            {36, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.careerDay);
        StartGame();
        AddProfile(u"Ann", c.careerDay);
        survival->Show();
        // The café number counts from 1, the widget arrays from 0 and the expected flags from café
        // 2. So café 3 reads open[1], cafeButtons[2] and smallPhotos[2].
        for (int cafe = 2; cafe <= 3; ++cafe) {
            const bool open = c.open[cafe - 2];
            // A closed café's button is checked as disabled, while its small photo has to be both
            // hidden and disabled.
            EXPECT_EQ(!survival->cafeButtons[cafe - 1]->disabled, open) << cafe;
            EXPECT_EQ(survival->smallPhotos[cafe - 1]->visible, open) << cafe;
            EXPECT_EQ(!survival->smallPhotos[cafe - 1]->disabled, open) << cafe;
        }
        EXPECT_EQ(survival->SelectedCafe(), 1);
        EXPECT_FALSE(survival->cafeButtons[0]->visible) << "the chosen café's own button hides";
        EXPECT_TRUE(survival->cafePhotos[0]->visible);
        EXPECT_FALSE(survival->cafePhotos[1]->visible);
    }
}

TEST_F(SurvivalChoice, AChosenCafeFallsBackTo1WhenTheCareerIsReset) {
    StartGame();
    // Day 40 is past 35, so café 3 is open and can be chosen.
    AddProfile(u"Ann", 40);
    // The play button hands its request to the play board, which the checks at the end read
    // through Game3Instance.
    AddPlayBoard();
    survival->Show();
    Click(survival->smallPhotos[2]);
    EXPECT_EQ(survival->SelectedCafe(), 3);
    EXPECT_TRUE(survival->cafeHeads[2]->visible);

    // The reset closes café 3 while it is still the selected one. Showing the board again must
    // check the old choice against the new progress, or a closed café could be started.
    game->prefs.ResetProgress();
    survival->Show();
    EXPECT_EQ(survival->SelectedCafe(), 1);
    EXPECT_TRUE(survival->cafeHeads[0]->visible);
    EXPECT_FALSE(survival->cafeHeads[2]->visible);

    // Starting the game after the fallback shows that the request follows the corrected choice,
    // not just the picture: level 1, in survival.
    Click(survival->playButton);
    EXPECT_EQ(Game3Instance->requestedLevel, 1);
    EXPECT_TRUE(Game3Instance->requestedSurvival);
    EXPECT_FALSE(survival->visible);
}

using HelpPages = MenuTest;

// Walks the three pages forward to the last and back to the first. The previous button is off on
// page 0 and the next button on page 2.
TEST_F(HelpPages, PreviousAndNextAreEnabledByThePage) {
    StartGame();
    help->Show();
    struct Step {
        QCButton* click;
        int page;
        bool previous, next;
    };
    // The steps build on one another, each starting from the page the one before reached, so their
    // order matters. The first has no click and checks the state right after Show().
    const Step steps[] = {
            {nullptr, 0, false, true},
            {help->nextButton, 1, true, true},
            {help->nextButton, 2, true, false},
            {help->previousButton, 1, true, true},
            {help->previousButton, 0, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.page);
        if (s.click != nullptr) Click(s.click);
        // The page number and the buttons' enabled state change with the click, before the turn
        // has run.
        EXPECT_EQ(help->CurrentPage(), s.page);
        EXPECT_EQ(!help->previousButton->disabled, s.previous);
        EXPECT_EQ(!help->nextButton->disabled, s.next);
        // Lets the turn finish, so the next click doesn't fall into a running one.
        Tick(71);
        EXPECT_TRUE(help->Pages()[static_cast<size_t>(s.page)]->visible);
        EXPECT_TRUE(help->visible);
        EXPECT_TRUE(help->nextButton->visible) << "shown again when the turn ends";
    }
}

TEST_F(HelpPages, APreviousPageTurnsBackward) {
    StartGame();
    help->Show();
    Click(help->nextButton);
    Tick(71);
    Click(help->previousButton);
    // Stops in the middle of the turn, since the halves of a finished page look the same in both
    // directions.
    Tick(10);
    // A backward turn grows the new spread from the left edge.
    EXPECT_EQ(help->Pages()[0]->FindChild("left_page")->x, 0);
    // The right half is still narrower than its full 366, which proves that the turn is running.
    // Without this, a finished page, whose left half also lies at x 0, would pass.
    EXPECT_LT(help->Pages()[0]->FindChild("right_page")->width, 366);
}

// The close button looks at the play board's playing flag. In play the escape menu's page comes
// back and the main menu stays hidden, otherwise the reverse.
TEST_F(HelpPages, CloseReturnsToTheEscapeMenuDuringPlayAndToTheMainMenuOtherwise) {
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        StartGame();
        AddPlayBoard();
        Game3Instance->playing = playing;
        help->Show();
        // The opening turn has to end before the close is clicked, and the closing turn gets its
        // own 71 updates before the boards are checked.
        Tick(71);
        Click(help->closeButton);
        Tick(71);
        QCCandyWidget* escapePage = escapeMenu->FindChild("escape_dlg");
        ASSERT_NE(escapePage, nullptr);
        EXPECT_FALSE(help->visible);
        EXPECT_EQ(escapePage->visible, playing);
        EXPECT_EQ(menu->visible, !playing);
        // Clears the flag before the next round starts a new game or the test ends, so nothing
        // after it finds a game in play.
        Game3Instance->playing = false;
    }
}

// An empty page list must not be indexed. Show() then leaves the turn alone and the previous
// button disabled.
TEST_F(HelpPages, ADocumentWithoutPagesShowsNoPageAndStartsNoTurn) {
    StartGame(true, MenuUiDocument(0));
    help->Show();
    EXPECT_FALSE(menu->IsTurning());
    EXPECT_TRUE(help->previousButton->disabled);
}

// Adds direct access to the stored score rows and to the labels that show them.
class ScoreTables : public MenuTest {
protected:
    // Writes straight into a row, without the ordering of InsertScore. Tests can so build tables
    // that play would not give, such as a score of 50 below one of 0.
    void Put(bool survivalTable, int row, const std::u16string& name, int score) {
        HiScoreEntry& e = game->prefs.GetScoreTable(survivalTable).entries[row];
        // Clears the entry first, so the characters after a short name are zero and nothing of a
        // longer old name remains.
        e = HiScoreEntry{};
        // Copies two bytes for each UTF-16 unit and no terminator. There is no length check, so
        // the name must be shorter than the entry's array.
        std::memcpy(e.name, name.data(), name.size() * 2);
        e.score = score;
    }
    // Label names are the prefix, the table and the row: "line", 0 and 3 give "line03". Table 0 is
    // on the left page, table 1, the survival table, on the right. The result is null if the child
    // is missing or not a QCText.
    QCText* Label(const char* prefix, int table, int row) {
        QCCandyWidget* page = table == 0 ? scores->leftPage : scores->rightPage;
        return dynamic_cast<QCText*>(
                page->FindChild(prefix + std::to_string(table) + std::to_string(row)));
    }
};

// A row is enabled when its name equals the current player's exactly, in either table. "ann"
// differs from "Ann" by case alone and stays disabled.
TEST_F(ScoreTables, OnlyTheRowsOfTheExactPlayerNameAreEnabled) {
    StartGame();
    AddProfile(u"Ann");
    Put(false, 0, u"Ann", 900);
    Put(false, 1, u"ann", 800);
    // Rows 2 and 3 part two cases: a named row with score 0 shows "0", while a row without a name
    // shows no score even though 50 is stored.
    Put(false, 2, u"Bob", 0);
    Put(false, 3, u"", 50);
    Put(true, 4, u"Ann", 300);
    scores->Show();
    struct Row {
        int table, row;
        bool enabled;
        std::u16string name, score;
    };
    const Row rows[] = {
            {0, 0, true, u"Ann", u"900"}, {0, 1, false, u"ann", u"800"},
            {0, 2, false, u"Bob", u"0"},  {0, 3, false, u"", u""},
            {1, 4, true, u"Ann", u"300"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.table << "/" << r.row);
        EXPECT_EQ(!Label("line", r.table, r.row)->disabled, r.enabled);
        EXPECT_EQ(Label("line", r.table, r.row)->TextTemplate(), r.name);
        EXPECT_EQ(Label("score", r.table, r.row)->TextTemplate(), r.score);
    }
    // Showing the scores also starts the page turn that brings them in.
    EXPECT_TRUE(menu->IsTurning());

    // Showing again reads the tables as they are then.
    game->prefs.InsertScore(true, u"Ann", 5000);
    scores->Show();
    // 5000 beats the 300 put in row 4, so the new entry is expected at the top, in row 0, and
    // enabled as the player's own.
    EXPECT_EQ(Label("line", 1, 0)->TextTemplate(), u"Ann");
    EXPECT_EQ(Label("score", 1, 0)->TextTemplate(), u"5000");
    EXPECT_FALSE(Label("line", 1, 0)->disabled);
}

} // namespace
} // namespace gametest
